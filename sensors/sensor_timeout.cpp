#include "sensors/sensor_timeout.h"

#include "platform/visible_text.h"

namespace vx {

namespace {
// About 68 years: more than any command is waited for, and far from an overflow in milliseconds.
constexpr std::int64_t kMostSeconds = 2'147'483'647;
}  // namespace

SensorTimeout parseSensorTimeout(const std::optional<std::string_view>& value) {
  SensorTimeout result;
  if (!value || value->empty()) return result;
  std::int64_t seconds = 0;
  bool digits = true;
  for (char c : *value) {
    if (c < '0' || c > '9') {
      digits = false;
      break;
    }
    seconds = seconds * 10 + (c - '0');
    if (seconds > kMostSeconds) break;
  }
  if (!digits || seconds < 1 || seconds > kMostSeconds) {
    result.fault = std::string(kSensorTimeoutVariable) + "=" + visibleText(*value) +
                   ": the time limit of a sensor command must be a whole "
                   "number of seconds from 1 to 2147483647";
    return result;
  }
  result.limit_ms = seconds * 1000;
  return result;
}

}  // namespace vx
