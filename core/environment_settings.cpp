/*
 * Reads the program's environment variables through a lookup function and turns them into one
 * EnvironmentSettings. Each parser's fault is passed to refuse, which keeps only the first. The
 * reported fault therefore names the earliest bad variable in this order, while every later
 * variable is still parsed and stored. The Machine overload only binds the lookup to
 * machine.environment.
 */
#include "core/environment_settings.h"

#include <string_view>

#include "common/alert.h"
#include "screen/idle_limit.h"
#include "screen/strip.h"
#include "sensors/sensor_timeout.h"

namespace vx {

EnvironmentSettings readEnvironmentSettings(
    const std::function<std::optional<std::string>(const std::string&)>& variable) {
  EnvironmentSettings s;
  const auto value = [&](const char* name) { return variable(name); };
  const auto view = [](const std::optional<std::string>& v) {
    return v ? std::optional<std::string_view>(*v) : std::nullopt;
  };
  const auto refuse = [&](const std::string& fault) {
    if (s.fault.empty()) s.fault = fault;
  };

  const std::optional<std::string> timeout = value(kSensorTimeoutVariable);
  const SensorTimeout limit = parseSensorTimeout(view(timeout));
  refuse(limit.fault);
  s.sensorTimeLimitMs = limit.limit_ms;

  const std::optional<std::string> idle = value(kIdleVariable);
  const IdleLimit idleLimit = parseIdleLimit(view(idle));
  refuse(idleLimit.fault);
  s.idleLimitMs = idleLimit.limit_ms;

  s.strips = value(kStripsVariable);
  const std::optional<std::string> noColour = value(kNoColourVariable);
  // A variable set to an empty value counts as unset, so noColour stays false.
  s.noColour = noColour && !noColour->empty();
  // The look itself needs the display; here only whether the value reads.
  refuse(chooseStrips(s.strips, std::nullopt, true).fault);

  const std::optional<std::string> gap = value(kAlertGapVariable);
  const AlertSeconds gapSeconds = parseAlertGap(view(gap));
  refuse(gapSeconds.fault);
  // Whole seconds become milliseconds here: a gap of 30 gives 30000.
  s.alertGapMs = gapSeconds.seconds * 1000;
  const std::optional<std::string> repeat = value(kAlertRepeatVariable);
  const AlertSeconds repeatSeconds = parseAlertRepeat(view(repeat));
  refuse(repeatSeconds.fault);
  s.alertRepeatMs = repeatSeconds.seconds * 1000;
  // Taken as given, with no parsing and no fault.
  s.alertCommand = value("VANTORIX_ALERT");

  const std::optional<std::string> sound = value(kSoundVariable);
  const SoundSetting soundSetting = parseSoundSetting(view(sound));
  refuse(soundSetting.fault);
  s.sound = soundSetting.mode;
  return s;
}

EnvironmentSettings readEnvironmentSettings(Machine& machine) {
  return readEnvironmentSettings([&](const std::string& name) { return machine.environment(name); });
}

AlertSettings alertSettingsOf(const EnvironmentSettings& settings) {
  // An unset alert command becomes an empty string.
  return AlertSettings{settings.alertCommand.value_or(""), settings.alertGapMs, settings.alertRepeatMs};
}

}  // namespace vx
