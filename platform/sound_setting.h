#pragma once
// VANTORIX_SOUND: how an alert is heard. "tones" plays every tone as written (the Linux console's own
// sequences), "bell" rings the terminal bell once per tune, "off" sends nothing; in any case of letters. Unset
// (or empty): the terminal decides (tones on the Linux console, the bell elsewhere).
#include <optional>
#include <string>
#include <string_view>

namespace vx {

inline constexpr const char* kSoundVariable = "VANTORIX_SOUND";

enum class SoundMode { kTones, kBell, kOff };

struct SoundSetting {
  std::optional<SoundMode> mode;  // none: the terminal decides
  std::string fault;              // why the value was refused; empty when it was taken
};
// Reads the variable's value (nullopt: not set).
SoundSetting parseSoundSetting(const std::optional<std::string_view>& value);

}  // namespace vx
