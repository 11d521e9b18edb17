/*
 * Turns the sound variable's value into a mode, matching tones, bell or off in any case of
 * letters, or into a fault that quotes the value as given.
 */
#include "platform/sound_setting.h"

#include <algorithm>
#include <cctype>

#include "platform/visible_text.h"

namespace vx {

SoundSetting parseSoundSetting(const std::optional<std::string_view>& value) {
  // Unset and empty both give no mode and no fault, so the terminal decides.
  if (!value || value->empty()) return {};
  std::string lower(*value);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "tones") return {SoundMode::kTones, {}};
  if (lower == "bell") return {SoundMode::kBell, {}};
  if (lower == "off") return {SoundMode::kOff, {}};
  // Any other value gives no mode, with the original spelling, not the lowered one, shown in the
  // message.
  return {std::nullopt, std::string(kSoundVariable) + "=" + visibleText(*value) +
                            ": the alert sound must be tones, bell or off"};
}

}  // namespace vx
