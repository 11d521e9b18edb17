#include "screen/idle_limit.h"

#include "common/numbers.h"
#include "platform/visible_text.h"

namespace vx {

IdleLimit parseIdleLimit(const std::optional<std::string_view>& value) {
  IdleLimit result;
  if (!value || value->empty()) return result;
  const std::optional<std::int64_t> seconds = readWholeSeconds(*value);
  if (!seconds) {
    result.fault = std::string(kIdleVariable) + "=" + visibleText(*value) +
                   ": the time a window waits for a key must be a whole number of seconds from 0 (never "
                   "closed) to 2147483647";
    return result;
  }
  result.limit_ms = *seconds * 1000;
  return result;
}

}  // namespace vx
