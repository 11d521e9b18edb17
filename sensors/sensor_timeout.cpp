#include "sensors/sensor_timeout.h"

#include "common/numbers.h"
#include "platform/visible_text.h"

namespace vx {

SensorTimeout parseSensorTimeout(const std::optional<std::string_view>& value) {
  SensorTimeout result;
  if (!value || value->empty()) return result;
  const std::optional<std::int64_t> seconds = readWholeSeconds(*value);
  if (!seconds || *seconds < 1) {
    result.fault = std::string(kSensorTimeoutVariable) + "=" + visibleText(*value) +
                   ": the time limit of a sensor command must be a whole "
                   "number of seconds from 1 to 2147483647";
    return result;
  }
  result.limit_ms = *seconds * 1000;
  return result;
}

}  // namespace vx
