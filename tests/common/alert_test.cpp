// The alert command's two time variables as start-up reads them, and names written so each item stays one line.
#include "common/alert.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

// One value as the environment might give it (nullopt when unset), with the seconds each parser
// must return.
struct SecondsCase {
  std::optional<std::string> value;
  std::int64_t gap, repeat;  // the seconds taken when the value reads
  bool reads;
};

// Unset and empty give 60 for the gap and 0 for the repeat. Values up to 2147483647 read. One past
// that, a twenty-digit value, a sign, a fraction, a leading blank or a unit suffix are each
// refused.
TEST(AlertSeconds, WholeSecondsFromZeroOrOneLineThatSaysWhy) {
  const std::vector<SecondsCase> cases = {
      {std::nullopt, 60, 0, true}, {"", 60, 0, true},       {"0", 0, 0, true},       {"2", 2, 2, true},
      {"3600", 3600, 3600, true},  {"2147483647", 2147483647, 2147483647, true}, {"2147483648", 0, 0, false},
      {"99999999999999999999", 0, 0, false}, {"-5", 0, 0, false}, {"1.5", 0, 0, false}, {" 2", 0, 0, false},
      {"2s", 0, 0, false},
  };
  for (const SecondsCase& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    // The view points into the case's own string, which lives through the loop body.
    const std::optional<std::string_view> value = c.value ? std::optional<std::string_view>(*c.value) : std::nullopt;
    const AlertSeconds gap = parseAlertGap(value), repeat = parseAlertRepeat(value);
    if (c.reads) {
      EXPECT_EQ(gap.fault, "");
      EXPECT_EQ(repeat.fault, "");
      EXPECT_EQ(gap.seconds, c.gap);
      EXPECT_EQ(repeat.seconds, c.repeat);
    } else {
      // On refusal only the fault text is checked, and it names the variable with its value as
      // given.
      EXPECT_EQ(gap.fault, "VANTORIX_ALERT_GAP=" + *c.value +
                               ": the shortest time between two alert messages must be a whole number of seconds "
                               "from 0 to 2147483647");
      EXPECT_EQ(repeat.fault, "VANTORIX_ALERT_REPEAT=" + *c.value +
                                  ": the time after which an alarm is told again must be a whole number of "
                                  "seconds from 0 to 2147483647");
    }
  }
}

TEST(AlertName, ControlCharactersAndBytesBeyondAsciiAreWrittenAsHex) {
  EXPECT_EQ(alertName("ROOT DISK"), "ROOT DISK");
  // The length 12 is passed because the text holds no terminating zero of its own. Control bytes,
  // DEL, bytes above 7F and the backslash come out as uppercase \xHH, while printable ASCII such
  // as [ stays.
  EXPECT_EQ(alertName(std::string("A\nB\rC\x1b[2J\x7f\xe9\\", 12)), "A\\x0AB\\x0DC\\x1B[2J\\x7F\\xE9\\x5C");
  // A lone zero byte, kept by giving length 1, is written as \x00 rather than dropped.
  EXPECT_EQ(alertName(std::string("\0", 1)), "\\x00");
}

}  // namespace
}  // namespace vx
