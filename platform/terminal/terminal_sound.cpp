/*
 * Turns the sound setting and the terminal type into a sound mode, and builds the console's
 * sequence for one tone.
 */
#include "platform/terminal/terminal_sound.h"

#include <algorithm>
#include <cctype>

namespace vx {

SoundMode soundModeFor(const char* setting, std::string_view terminalType) {
  // A null setting reads as empty, which matches no choice and falls to the terminal's default;
  // case is ignored, so "Tones" picks tones.
  std::string value = setting != nullptr ? setting : "";
  std::transform(value.begin(), value.end(), value.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (value == "tones") return SoundMode::kTones;
  if (value == "bell") return SoundMode::kBell;
  if (value == "off") return SoundMode::kOff;
  return terminalType == "linux" ? SoundMode::kTones : SoundMode::kBell;
}

std::string consoleToneSequence(int hz, std::int64_t ms) {
  return "\x1b[10;" + std::to_string(hz) + "]\x1b[11;" + std::to_string(ms) + "]\a";
}

}  // namespace vx
