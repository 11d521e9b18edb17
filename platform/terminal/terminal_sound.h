#pragma once
// The speaker on a terminal. The Linux console plays a tone at the pitch and for the length its own sequences
// set; other terminals have only their bell. The environment variable VANTORIX_SOUND chooses: "tones" plays
// every tone as written (console sequences), "bell" rings the terminal bell once per tune, "off" sends
// nothing; unset, or any other value, means tones on the Linux console (TERM=linux) and the bell elsewhere.
// Only what reaches the terminal changes: the tones still take their time.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sound_setting.h"

namespace vx {


SoundMode soundModeFor(const char* setting, std::string_view terminalType);

// ESC [ 10 ; hz ] and ESC [ 11 ; ms ]: the console's bell pitch and length; then the bell itself.
std::string consoleToneSequence(int hz, std::int64_t ms);

// The console's bell back at its own pitch and length (the sequences without a number).
inline constexpr std::string_view kConsoleBellReset = "\x1b[10]\x1b[11]";

}  // namespace vx
