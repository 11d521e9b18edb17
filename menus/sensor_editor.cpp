// The sensor editor: title and command line of one sensor, edited in place in a dialog window; F10 saves,
// F9 deletes after asking, Esc discards everything typed here.
#include <algorithm>
#include <array>
#include <string>

#include "menus/dispatcher.h"
#include "platform/keys.h"

namespace vx {
namespace {

constexpr int kAttribute = 112;  // black on light grey
constexpr int kSelectedAttribute = 7;
constexpr int kSensorHelp = 7;
// The dialog window, and where its two fields sit on the screen.
constexpr int kTop = 9, kLeft = 9;
constexpr int kFieldRow = 11, kFieldColumn = 22;
constexpr int kFieldOffset = 13;  // window-relative column of both fields

template <std::size_t N>
void storeText(std::array<char, N>& field, const std::string& text) {
  field.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), N), field.begin());
}

}  // namespace

void Dispatcher::editSensor(int n) {
  if (n < 1 || n > 6) return;
  SensorRecord& sensor = store_.sensors[static_cast<std::size_t>(n)];
  WindowStack& windows = windows_;
  FieldEditor& fields = fields_;
  const char letter = static_cast<char>(n + 64);

  // A record never written holds zero bytes: they show as blank cells until the field editor turns them into
  // blanks.
  std::array<std::string, 2> texts{std::string(sensor.title.begin(), sensor.title.end()),
                                   std::string(sensor.command.begin(), sensor.command.end())};

  windows.openWindow(kTop, kLeft, 6, 65, kAttribute, 2, 1, 1);
  windows.frameLabel(2, std::string("[ Sensor ") + letter + " ]");
  windows.frameLabel(6, "[ Esc=Abort  F9=Delete  F10=Save ]");
  windows.writeInWindow(2, 3, "Title    [          ]");
  windows.writeInWindow(3, 3, "Command  [" + std::string(50, ' ') + "]");
  windows.writeInWindow(2, kFieldOffset, texts[0]);
  windows.writeInWindow(3, kFieldOffset, texts[1]);

  int field = 0;
  for (;;) {
    fields.fieldHelpIndex = kSensorHelp;
    int touched = 0;
    fields.inputBox(kFieldRow + field, kFieldColumn, "", texts[static_cast<std::size_t>(field)], touched, kAttribute,
                    0, 0, 0);
    fields.fieldHelpIndex = 0;
    fields.hideCursor();
    windows.writeInWindow(field + 2, kFieldOffset, texts[static_cast<std::size_t>(field)]);

    switch (status_.lastExitKey) {
      case scan::kUp:
        field = field == 0 ? 1 : 0;
        break;
      case 0:
      case scan::kDown:
        field = field == 1 ? 0 : 1;
        break;
      case keychar::kEsc:
        windows.closeWindow();
        return;
      case scan::kF10: {
        storeText(sensor.title, texts[0]);
        storeText(sensor.command, texts[1]);
        const files::FileStatus saved = store_.saveSensor(n);
        windows.closeWindow();
        reportFailedSave(saved, kSensorsFileName);
        return;
      }
      case scan::kF9: {
        const int choice = fields.choiceBox(17, 32, 0, std::string("Delete Sensor ") + letter + "?", 1, kAttribute,
                                            kSelectedAttribute, 2, 1);
        fields.hideCursor();
        if (status_.lastExitKey == 0 && choice != 0) {
          sensor.title.fill(' ');
          sensor.command.fill(' ');
          const files::FileStatus saved = store_.saveSensor(n);
          windows.closeWindow();
          reportFailedSave(saved, kSensorsFileName);
          return;
        }
        break;
      }
      default:
        // Another key that ends a field: edit the same field again.
        break;
    }
  }
}

}  // namespace vx
