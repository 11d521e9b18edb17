/*
 * Turns the VANTORIX_IDLE value into milliseconds, keeping the fault text the seconds reader gives
 * back.
 */
#include "screen/idle_limit.h"

#include "common/numbers.h"

namespace vx {

IdleLimit parseIdleLimit(const std::optional<std::string_view>& value) {
  const SecondsSetting read =
      readSecondsVariable(value, kIdleVariable, 300, 0, "the time a window waits for a key", "0 (never closed)");
  return IdleLimit{read.seconds * 1000, read.fault};
}

}  // namespace vx
