// The command dispatcher: shows the menu bar, carries out the chosen command and shows the menu again at the
// same place, until the operator leaves it with Esc. The two rate boxes live here too.
#include "menus/dispatcher.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>

#include "common/numbers.h"
#include "menus/menu_codes.h"
#include "platform/program_exit.h"
#include "screen/dos_shell.h"

namespace vx {
namespace {

constexpr int kSampleRateHelp = 5;
constexpr int kRefreshRateHelp = 6;

// The failed-save notice: white on red, centred across the 80 columns from row 10.
constexpr int kScreenColumns = 80;
constexpr int kNoticeRow = 10;
constexpr int kNoticeAttribute = 0x4F;
constexpr std::size_t kNoticeText = 72;  // the longest line the 80 columns hold with frame and margins

// What a rate box shows of a setting: its whole number without the sign's blank, right-aligned in three
// characters as a short number always was ("  3", "300", "3600", "-100", "1.25").
std::string rateText(float setting) {
  std::string text = exactText(setting);
  if (text.front() == ' ') text.erase(0, 1);
  return text.size() < 3 ? std::string(3 - text.size(), ' ') + text : text;
}

}  // namespace

void Dispatcher::runMenu(std::int16_t position) {
  // Windows left idle close one after the other, the pull-down reopened after a dialog too, until the menu is
  // left; the next menu starts afresh.
  const IdleCloseScope idleClose(windows_);
  for (;;) {
    menuBar_.pullDownMenu(position, [this] { showFailedSave(); });
    const int code = position;
    if (code == 0) return;
    switch (code) {
      case menucode::kRecordingSwitch:
        switchRecording();
        break;
      case menucode::kDosShell:
        runDosShell(machine_, windows_);
        break;
      case menucode::kExit:
        machine_.console.setColours(7, 0);
        machine_.console.clear();
        endProgram(0);  // unwinds to main: the exit command never comes back here
        break;
      case menucode::kThresholds:
        editThresholds();
        break;
      case menucode::kSampleRate:
        editRate(store_.settings.sampleSeconds, "[ Data Recording Sample Rate ]", kSampleRateHelp);
        break;
      case menucode::kRefreshRate:
        editRate(store_.settings.refreshSeconds, "[ Screen Refresh Rate ]", kRefreshRateHelp);
        break;
      default:
        if (code >= menucode::kFirstSensor && code <= menucode::kLastSensor) {
          editSensor(menucode::sensorOf(code));
          // Saved or not, every sensor runs once now (after a sample still running), so a changed one shows its
          // result as soon as it is known.
          sensors_.work(true);
        }
        break;
    }
  }
}

void Dispatcher::switchRecording() {
  // The File menu's first item carries a check mark while recording is on.
  status_.recordingOn = !status_.recordingOn;
  menu_.setMenuItem(menucode::kFileMenu, menucode::kRecordingItem,
                    status_.recordingOn ? menucode::kCheckedItem : menucode::kPlainItem, "");
}

void Dispatcher::editRate(float& setting, std::string_view title, int helpIndex) {
  const std::string shown = rateText(setting);
  std::string text = shown;
  int touched = 0;
  FieldEditor& fields = fields_;
  fields.fieldHelpIndex = helpIndex;
  fields.inputBox(11, 25, title, text, touched, attributeOf(0, 7), 1, 1, 1);
  fields.fieldHelpIndex = 0;
  fields.hideCursor();
  if (status_.lastExitKey != 0) return;
  // Enter on the text as it was shown keeps the setting exactly. Text without a number, or a number single
  // precision cannot hold, is not taken: the setting keeps its value, nothing is written, and the bell says so.
  if (trimRight(text) != trimRight(shown)) {
    const std::optional<float> value = readSingle(text);
    if (!value) {
      machine_.bell();
      return;
    }
    setting = *value;
  }
  reportFailedSave(store_.saveSettings(), kSettingsFileName);
}

void Dispatcher::reportFailedSave(const files::FileStatus& saved, std::string_view file) {
  if (saved.ok()) return;
  std::string reason = saved.reason.empty() ? "error " + std::to_string(saved.dosError) : saved.reason;
  reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
  failedSave_ = {std::string(file) + " could not be written:", reason, "The change holds until the program ends."};
}

void Dispatcher::showFailedSave() {
  if (failedSave_.empty()) return;
  std::vector<std::string> lines = std::move(failedSave_);
  failedSave_.clear();
  std::size_t longest = 0;
  for (std::string& l : lines) {
    if (l.size() > kNoticeText) l.resize(kNoticeText);
    longest = std::max(longest, l.size());
  }
  const int width = static_cast<int>(longest) + 4;
  windows_.openWindow(kNoticeRow, (kScreenColumns - width) / 2 + 1, 5, width, kNoticeAttribute, 2, 1, 0);
  windows_.frameLabel(2, "[ Not Saved ]");
  windows_.frameLabel(6, "[ Press any key ]");
  for (std::size_t i = 0; i < lines.size(); ++i) windows_.writeInWindow(static_cast<int>(i) + 1, 2, lines[i]);
  windows_.waitKey();
  windows_.closeWindow();
}

}  // namespace vx
