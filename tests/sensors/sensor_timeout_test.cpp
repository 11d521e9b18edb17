// The time limit of the sensor commands as VANTORIX_SENSOR_TIMEOUT gives it.
#include "sensors/sensor_timeout.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(SensorTimeout, SixtySecondsUnlessSetWholeSecondsOrZeroForNoLimit) {
  struct Case {
    std::optional<std::string_view> value;
    std::int64_t limit_ms;
    bool refused;
  };
  // A refused value falls back to the 60000 ms default. An accepted value is plain digits, leading
  // zeros allowed, times 1000, so "007" gives 7000. "2147483648" is one past the largest accepted
  // number.
  const Case cases[] = {
      {std::nullopt, 60000, false}, {"", 60000, false},       {"0", 0, false},
      {"1", 1000, false},           {"30", 30000, false},     {"007", 7000, false},
      {"2147483647", 2147483647000, false},
      {"-5", 60000, true},          {"1.5", 60000, true},     {" 5", 60000, true},
      {"5s", 60000, true},          {"+5", 60000, true},      {"abc", 60000, true},
      {"2147483648", 60000, true},  {"99999999999999999999999", 60000, true},
  };
  for (const Case& c : cases) {
    const SensorTimeout t = parseSensorTimeout(c.value);
    const std::string shown = c.value ? std::string(*c.value) : "(unset)";
    EXPECT_EQ(t.limit_ms, c.limit_ms) << shown;
    // The fault text is non-empty exactly for the refused values.
    EXPECT_EQ(!t.fault.empty(), c.refused) << shown;
  }
  // The fault names the variable with the value as given and the accepted range.
  EXPECT_EQ(parseSensorTimeout(std::string_view("-5")).fault,
            "VANTORIX_SENSOR_TIMEOUT=-5: the time limit of a sensor command "
            "must be a whole number of seconds "
            "from 0 to 2147483647");
}

}  // namespace
}  // namespace vx
