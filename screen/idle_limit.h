#pragma once
// VANTORIX_IDLE: how long a window (menu, dialog, question, notice, help screen) waits for a key before it
// closes as Esc would, in whole seconds; 0 never closes one. Unset (or empty): 300 seconds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

inline constexpr const char* kIdleVariable = "VANTORIX_IDLE";

struct IdleLimit {
  std::int64_t limit_ms = 300'000;  // 0: never
  std::string fault;                // why the value was refused; empty when it was taken
};

// Reads the variable's value (nullopt: not set).
IdleLimit parseIdleLimit(const std::optional<std::string_view>& value);

}  // namespace vx
