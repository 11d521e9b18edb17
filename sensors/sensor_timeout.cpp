/*
 * Turns the variable's value into a limit in milliseconds through readSecondsVariable, with 60 as
 * default and 0 allowed.
 */
#include "sensors/sensor_timeout.h"

#include "common/numbers.h"

namespace vx {

SensorTimeout parseSensorTimeout(const std::optional<std::string_view>& value) {
  const SecondsSetting read =
      readSecondsVariable(value, kSensorTimeoutVariable, 60, 0, "the time limit of a sensor command", "0");
  return SensorTimeout{read.seconds * 1000, read.fault};
}

}  // namespace vx
