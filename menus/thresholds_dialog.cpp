// The alert thresholds dialog: the three warning thresholds under a yellow bar, the three alarm thresholds
// under a red one, each edited in place as four characters; F10 stores all six, Esc leaves them as they were.
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "common/numbers.h"
#include "menus/dispatcher.h"
#include "screen/strip.h"
#include "platform/keys.h"

namespace vx {
namespace {

constexpr int kAttribute = 112;  // black on light grey
constexpr int kThresholdsHelp = 4;
constexpr int kFields = 6;
constexpr std::size_t kFieldWidth = 4;
constexpr int kTop = 5, kLeft = 25;  // the dialog window on the screen
constexpr int kValueOffset = 23;     // window-relative column of the values

constexpr std::array<const char*, kFields> kLabels{
    "Disk Space (MB)    [    ]", "Directory Entries  [    ]", "CPU Utilization    [    ]",
    "Disk Space (MB)    [    ]", "Directory Entries  [    ]", "CPU Utilization    [    ]"};

// The settings behind fields 0-5: the warning group, then the alarm group.
std::array<float*, kFields> thresholdSettings(SettingsRecord& s) {
  return {&s.diskSpaceWarning, &s.dirEntriesWarning, &s.cpuWarning,
          &s.diskSpaceAlarm,   &s.dirEntriesAlarm,   &s.cpuAlarm};
}

// A text as its four-character field holds it: right-aligned, cut on the left when longer.
std::string inField(const std::string& text) {
  const std::string padded = std::string(kFieldWidth, ' ') + text;
  return padded.substr(padded.size() - kFieldWidth);
}

bool readsBackAs(const std::string& text, float value) {
  const std::optional<float> back = readSingle(text);
  return back && std::bit_cast<std::uint32_t>(*back) == std::bit_cast<std::uint32_t>(value);
}

// The value in exponent form written short, with the fewest digits that read back as it: "1E-5", "2.5E7".
std::string shortExponentText(float value) {
  char buf[32];
  for (int decimals = 0; decimals <= 8; ++decimals) {
    std::snprintf(buf, sizeof buf, "%.*E", decimals, static_cast<double>(value));
    if (readsBackAs(buf, value)) break;
  }
  std::string text(buf);
  const std::size_t e = text.find('E');
  if (e == std::string::npos) return text;
  std::string exponent = text.substr(e + 2);
  while (exponent.size() > 1 && exponent.front() == '0') exponent.erase(0, 1);
  return text.substr(0, e + 1) + (text[e + 1] == '-' ? "-" : "") + exponent;
}

// What a field shows of a setting: its number text when that fits the four characters, else the number without
// the sign's blank or in exponent form written short (.00001 as "1E-5") when one of these fits, else four
// asterisks; never a number other than the setting itself.
std::string fieldText(float value) {
  const std::string text = exactText(value);
  if (text.size() <= kFieldWidth) return text;
  for (const std::string& form : {text.front() == ' ' ? text.substr(1) : text, shortExponentText(value)})
    if (form.size() <= kFieldWidth && readsBackAs(form, value)) return form;
  return std::string(kFieldWidth, '*');
}

// Window-relative row of a field: rows 2-4 for the warnings, 7-9 for the alarms.
int fieldOffset(int field) { return field < 3 ? field + 2 : field + 4; }
// Where a field is edited on the screen: its window-relative place from the window's corner, rows 7-9 and 12-14,
// column 48.
int fieldRow(int field) { return kTop + fieldOffset(field); }
constexpr int kFieldColumn = kLeft + kValueOffset;

// The dialog window with its bars, labels and the fields' first texts.
void drawDialog(WindowStack& windows, const std::array<std::string, kFields>& texts) {
  windows.openWindow(kTop, kLeft, 12, 30, kAttribute, 2, 1, 1);
  windows.frameLabel(2, "[ Alert Thresholds ]");
  windows.frameLabel(6, "[ Esc=Abort  F10=Save ]");
  // The warning group under a warning strip, the alarm group under an alarm strip, as the monitor draws them.
  const WindowRecord& frame = windows.top();
  drawStrip(windows.screen(), frame.row + 1, frame.column + 1, 28, StripState::kWarning);
  drawStrip(windows.screen(), frame.row + 6, frame.column + 1, 28, StripState::kAlarm);
  for (int f = 0; f < kFields; ++f) {
    const auto i = static_cast<std::size_t>(f);
    windows.writeInWindow(fieldOffset(f), 3, kLabels[i]);
    windows.writeInWindow(fieldOffset(f), kValueOffset, texts[i]);
  }
}

// The largest value a field takes: the volume thresholds are fractions of the total, the CPU ones percentages.
float largestOf(std::size_t field) { return field % 3 == 2 ? 100.0f : 1.0f; }

// Stores the typed fields. A field not retyped keeps its setting exactly; so does one whose text holds no number,
// a number single precision cannot hold, or a number outside its range. Returns whether any typed field was
// refused so.
bool storeTyped(const std::array<std::string, kFields>& texts, const std::array<std::string, kFields>& shown,
                const std::array<float*, kFields>& settings) {
  bool refused = false;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (inField(texts[i]) == inField(shown[i])) continue;
    const std::optional<float> value = readSingle(texts[i]);
    if (value && *value >= 0.0f && *value <= largestOf(i)) {
      *settings[i] = *value;
    } else {
      refused = true;
    }
  }
  return refused;
}

}  // namespace

void Dispatcher::editThresholds() {
  WindowStack& windows = windows_;
  FieldEditor& fields = fields_;
  const std::array<float*, kFields> settings = thresholdSettings(store_.settings);

  // What each field showed at first: a field whose text is still that was not retyped.
  std::array<std::string, kFields> shown;
  for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = fieldText(*settings[i]);
  std::array<std::string, kFields> texts = shown;
  drawDialog(windows, texts);

  int field = 0;
  for (;;) {
    std::string& text = texts[static_cast<std::size_t>(field)];
    fields.fieldHelpIndex = kThresholdsHelp;
    text = inField(text);
    int touched = 0;
    fields.inputBox(fieldRow(field), kFieldColumn, "", text, touched, kAttribute, 0, 0, 0);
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
      case keychar::kEsc:
        windows.closeWindow();
        return;
      case scan::kF10: {
        // The bell rings once for all the typed fields that were not taken.
        if (storeTyped(texts, shown, settings)) machine_.bell();
        const files::FileStatus saved = store_.saveSettings();
        windows.closeWindow();
        reportFailedSave(saved, kSettingsFileName);
        return;
      }
      default:
        // Another key that ends a field, F9 included: edit the same field again.
        break;
    }
  }
}

}  // namespace vx
