#pragma once
// VANTORIX_SENSOR_TIMEOUT: the longest a sensor command may run, in whole seconds. Unset (or empty) means 60 seconds,
// as check-based monitors usually allow; 0 means no limit: the runner waits for each command until it ends.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

inline constexpr const char* kSensorTimeoutVariable = "VANTORIX_SENSOR_TIMEOUT";

struct SensorTimeout {
  std::int64_t limit_ms = 60'000;  // 0: no limit
  std::string fault;          // why the value was refused; empty when it was taken
};

// Reads the variable's value (nullopt: not set).
SensorTimeout parseSensorTimeout(const std::optional<std::string_view>& value);

}  // namespace vx
