// The alert thresholds dialog: the three warning thresholds under a yellow bar, the three alarm thresholds
// under a red one, each edited in place as four characters; F10 stores all six, Esc leaves them as they were.
#include <array>
#include <optional>
#include <string>

#include "common/numbers.h"
#include "menus/dispatcher.h"
#include "platform/keys.h"

namespace vx {
namespace {

constexpr int kAttribute = 112;  // black on light grey
constexpr int kThresholdsHelp = 4;
constexpr int kFields = 6;
constexpr std::size_t kFieldWidth = 4;
constexpr int kFieldColumn = 48;   // on the screen
constexpr int kValueOffset = 23;   // window-relative
constexpr std::uint8_t kFullBlock = 219;

constexpr std::array<const char*, kFields> kLabels{
    "Disk Space (MB)    [    ]", "Directory Entries  [    ]", "CPU Utilization    [    ]",
    "Disk Space (MB)    [    ]", "Directory Entries  [    ]", "CPU Utilization    [    ]"};

// The settings behind fields 0-5: the warning group, then the alarm group.
std::array<float*, kFields> thresholdSettings(SettingsRecord& s) {
  return {&s.diskSpaceWarning, &s.dirEntriesWarning, &s.cpuWarning,
          &s.diskSpaceAlarm,   &s.dirEntriesAlarm,   &s.cpuAlarm};
}

// A value as its four-character field holds it: right-aligned, cut on the left when longer (" 1E+30" shows as
// "E+30", as it does once the field is entered).
std::string inField(const std::string& text) {
  const std::string padded = std::string(kFieldWidth, ' ') + text;
  return padded.substr(padded.size() - kFieldWidth);
}

// Window-relative row of a field: rows 2-4 for the warnings, 7-9 for the alarms.
int fieldOffset(int field) { return field < 3 ? field + 2 : field + 4; }

}  // namespace

void Dispatcher::editThresholds() {
  WindowStack& windows = windows_;
  FieldEditor& fields = fields_;
  const std::array<float*, kFields> settings = thresholdSettings(store_.settings);

  windows.openWindow(5, 25, 12, 30, kAttribute, 2, 1, 1);
  windows.frameLabel(2, "[ Alert Thresholds ]");
  windows.frameLabel(6, "[ Esc=Abort  F10=Save ]");
  windows.printInWindow(1, 1, attributeOf(14, 0), std::string(28, static_cast<char>(kFullBlock)));
  windows.printInWindow(6, 1, attributeOf(0, 4), std::string(28, ' '));
  std::array<std::string, kFields> texts;
  for (int f = 0; f < kFields; ++f) {
    const auto i = static_cast<std::size_t>(f);
    windows.writeInWindow(fieldOffset(f), 3, kLabels[i]);
    texts[i] = numberText(*settings[i], Precision::Single);
    // A value wider than its field shows as the field will hold it, inside the brackets.
    windows.writeInWindow(fieldOffset(f), kValueOffset, texts[i].size() > kFieldWidth ? inField(texts[i]) : texts[i]);
  }

  int field = 0;
  for (;;) {
    std::string& text = texts[static_cast<std::size_t>(field)];
    fields.fieldHelpIndex = kThresholdsHelp;
    text = inField(text);
    int touched = 0;
    fields.inputBox(fieldOffset(field) + 5, kFieldColumn, "", text, touched, kAttribute, 0, 0, 0);
    fields.fieldHelpIndex = 0;
    fields.hideCursor();
    windows.writeInWindow(fieldOffset(field), kValueOffset, text);

    switch (status_.lastExitKey) {
      case scan::kUp:
        field = field == 0 ? kFields - 1 : field - 1;
        break;
      case 0:
      case scan::kDown:
        field = field == kFields - 1 ? 0 : field + 1;
        break;
      case 27:
        windows.closeWindow();
        return;
      case scan::kF10:
        // A number single precision cannot hold keeps its setting's value; the others are stored.
        for (int f = 0; f < kFields; ++f)
          if (const std::optional<float> value = readSingle(texts[static_cast<std::size_t>(f)]))
            *settings[static_cast<std::size_t>(f)] = *value;
        store_.saveSettings();
        windows.closeWindow();
        return;
      default:
        // Another key that ends a field, F9 included: edit the same field again.
        break;
    }
  }
}

}  // namespace vx
