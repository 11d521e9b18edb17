#pragma once
// VANTORIX_SENSOR_TIMEOUT: the longest a sensor command may run, in whole seconds greater than 0. Unset (or empty)
// means no limit: the runner waits for each command until it ends.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

inline constexpr const char* kSensorTimeoutVariable = "VANTORIX_SENSOR_TIMEOUT";

struct SensorTimeout {
  std::int64_t limit_ms = 0;  // 0: no limit
  std::string fault;          // why the value was refused; empty when it was taken
};

// Reads the variable's value (nullopt: not set).
SensorTimeout parseSensorTimeout(const std::optional<std::string_view>& value);

}  // namespace vx
