// The command dispatcher: shows the menu bar, carries out the chosen command and shows the menu again at the
// same place, until the operator leaves it with Esc. The two rate boxes live here too.
#include "menus/dispatcher.h"

#include <optional>
#include <string>

#include "common/numbers.h"
#include "platform/program_exit.h"
#include "screen/dos_shell.h"

namespace vx {
namespace {

// Menu codes: 100 x menu + item.
constexpr int kRecordingSwitch = 201;
constexpr int kDosShell = 203;
constexpr int kExit = 204;
constexpr int kThresholds = 301;
constexpr int kSampleRate = 302;
constexpr int kRefreshRate = 303;
constexpr int kFirstSensor = 401;
constexpr int kLastSensor = 406;

constexpr int kSampleRateHelp = 5;
constexpr int kRefreshRateHelp = 6;

}  // namespace

void Dispatcher::runMenu(std::int16_t position) {
  for (;;) {
    menuBar_.pullDownMenu(position);
    const int code = position;
    if (code == 0) return;
    switch (code) {
      case kRecordingSwitch:
        switchRecording();
        break;
      case kDosShell:
        runDosShell(machine_, windows_);
        break;
      case kExit:
        machine_.console.setColours(7, 0);
        machine_.console.clear();
        endProgram(0);  // unwinds to main: the exit command never comes back here
        break;
      case kThresholds:
        editThresholds();
        break;
      case kSampleRate:
        editRate(store_.settings.sampleSeconds, "[ Data Recording Sample Rate ]", kSampleRateHelp);
        break;
      case kRefreshRate:
        editRate(store_.settings.refreshSeconds, "[ Screen Refresh Rate ]", kRefreshRateHelp);
        break;
      default:
        if (code >= kFirstSensor && code <= kLastSensor) {
          editSensor(code - 400);
          // Saved or not, every sensor runs once now, so a changed one shows its result at once.
          sensors_.runSensors(true);
        }
        break;
    }
  }
}

void Dispatcher::switchRecording() {
  // The File menu's first item carries a check mark while recording is on.
  status_.recordingOn = !status_.recordingOn;
  menu_.setMenuItem(2, 1, status_.recordingOn ? 2 : 1, "");
}

void Dispatcher::editRate(float& setting, std::string_view title, int helpIndex) {
  // The last three characters of the number text: 1000 shows as "000".
  const std::string full = "   " + numberText(setting, Precision::Single);
  std::string text = full.substr(full.size() - 3);
  int touched = 0;
  FieldEditor& fields = fields_;
  fields.fieldHelpIndex = helpIndex;
  fields.inputBox(11, 25, title, text, touched, attributeOf(0, 7), 1, 1, 1);
  fields.fieldHelpIndex = 0;
  fields.hideCursor();
  if (status_.lastExitKey != 0) return;
  // A number single precision cannot hold is a conversion that fails: the setting keeps its value.
  if (const std::optional<float> value = readSingle(text)) setting = *value;
  store_.saveSettings();
}

}  // namespace vx
