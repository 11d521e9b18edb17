// This machine's figures from recorded /proc samples.
#include "tools/collect_local.h"

#include <gtest/gtest.h>

namespace vx::collect {
namespace {

// /proc/stat as a two-processor machine writes it.
constexpr const char* kStatBefore =
    "cpu  4705 356 584 3699176 23060 0 277 0 0 0\n"
    "cpu0 1393280 32966 572056 13343292 6130 0 17875 0 0 0\n"
    "cpu1 1393280 32966 572056 13343292 6130 0 17875 0 0 0\n"
    "intr 114930548 113199788 3 0 5 263 0 4 [...]\n"
    "ctxt 1990473\n";
// 1000 ticks later: 250 idle, 750 busy among user, system, iowait and softirq.
constexpr const char* kStatAfter =
    "cpu  5105 356 784 3699426 23160 0 327 0 0 0\n"
    "cpu0 1393280 32966 572056 13343292 6130 0 17875 0 0 0\n";

// From the "cpu" line, user rises 400, system 200, iowait 100 and softirq 50, while idle rises
// 250. That is 750 busy of 1000 ticks, or 75. The per-processor lines do not enter into it.
TEST(CollectLocal, UtilizationIsTheBusyShareOfAllProcessorsBetweenTwoReadings) {
  const auto before = parseProcStat(kStatBefore);
  const auto after = parseProcStat(kStatAfter);
  ASSERT_TRUE(before && after);
  EXPECT_EQ(utilizationBetween(*before, *after), 75);
  EXPECT_EQ(utilizationBetween(*before, *before), 0) << "no time passed";
  // As these results show, CpuTimes gives idle ticks and then total ticks. Idle 1 of 200 is 99.5%
  // busy and rounds half up to 100; idle 3 of 200 is 98.5%, giving 99. With no ticks between the
  // readings, the result is 0.
  EXPECT_EQ(utilizationBetween(CpuTimes{0, 0}, CpuTimes{1, 200}), 100) << "99.5 rounds up";
  EXPECT_EQ(utilizationBetween(CpuTimes{0, 0}, CpuTimes{3, 200}), 99) << "98.5 rounds up";
  EXPECT_EQ(utilizationBetween(CpuTimes{0, 0}, CpuTimes{200, 200}), 0);
  // Only the aggregate "cpu" line is read. Without it, or with a field that is not a number,
  // parsing gives nothing.
  EXPECT_FALSE(parseProcStat("intr 1 2 3\ncpu0 1 2 3 4\n")) << "no line for all processors";
  EXPECT_FALSE(parseProcStat("cpu  1 2 x 4 5\n"));
}

TEST(CollectLocal, EstablishedConnectionsToTheGivenLocalPortsOnly) {
  // Local 445 (01BD) established twice, once in listen state (0A); local 2049 (0801) established; a client
  // connection from a high port to a remote 445 does not count.
  const std::string tcp =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 00000000:01BD 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1 1\n"
      "   1: 0A00020F:01BD 0A000201:D2F4 01 00000000:00000000 02:000A3B7C 00000000     0        0 2 1\n"
      "   2: 0A00020F:01BD 0A000202:C001 01 00000000:00000000 02:000A3B7C 00000000     0        0 3 1\n"
      "   3: 0A00020F:0801 0A000203:03FF 01 00000000:00000000 02:000A3B7C 00000000     0        0 4 1\n"
      "   4: 0A00020F:D2F5 0A000209:01BD 01 00000000:00000000 02:000A3B7C 00000000  1000        0 5 1\n";
  const std::string tcp6 =
      "  sl  local_address                         remote_address                        st tx_queue rx_queue\n"
      "   0: 0000000000000000FFFF00000F02000A:01BD 0000000000000000FFFF00000102000A:E2A0 01 00000000:00000000\n"
      "   1: 00000000000000000000000001000000:0016 00000000000000000000000001000000:9C40 01 00000000:00000000\n";
  // Rows 1, 2 and 3 count. Row 0 is listening, and row 4 has 445 only as its remote port.
  EXPECT_EQ(countEstablished(tcp, {445, 2049, 139}), 3);
  // IPv6 rows are matched the same way. 0016 is port 22, so that row counts only when 22 is asked
  // for.
  EXPECT_EQ(countEstablished(tcp6, {445, 2049, 139}), 1);
  EXPECT_EQ(countEstablished(tcp6, {22}), 1);
  EXPECT_EQ(countEstablished(tcp, {139}), 0);
}

}  // namespace
}  // namespace vx::collect
