#pragma once
// The program's environment variables, read and checked once at start-up into one value that start-up hands to
// the components using them. A value that does not read is refused with one line (the first such variable's).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/alert.h"
#include "platform/machine.h"
#include "platform/sound_setting.h"

namespace vx {

struct EnvironmentSettings {
  std::int64_t sensorTimeLimitMs = 60'000; // VANTORIX_SENSOR_TIMEOUT; 0: no limit
  std::int64_t idleLimitMs = 300'000;      // VANTORIX_IDLE; 0: windows never close for want of a key
  std::optional<std::string> alertCommand; // VANTORIX_ALERT
  std::int64_t alertGapMs = 0;             // VANTORIX_ALERT_GAP
  std::int64_t alertRepeatMs = 0;          // VANTORIX_ALERT_REPEAT; 0: no reminders
  std::optional<std::string> strips;       // VANTORIX_STRIPS as set (checked here, decided with the display)
  bool noColour = false;                   // NO_COLOR set and not empty
  std::optional<SoundMode> sound;          // VANTORIX_SOUND; none: the terminal decides
  std::string fault;                       // the line that refuses a value; empty when all were taken
};

// `variable` gives a variable's value, nullopt when it is not set.
EnvironmentSettings readEnvironmentSettings(
    const std::function<std::optional<std::string>(const std::string&)>& variable);
// The same from a machine's environment.
EnvironmentSettings readEnvironmentSettings(Machine& machine);

// What the alert component takes of them.
AlertSettings alertSettingsOf(const EnvironmentSettings& settings);

}  // namespace vx
