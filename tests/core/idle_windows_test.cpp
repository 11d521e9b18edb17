// Windows left without a key close as Esc would after the idle limit, and the monitor goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "screen/idle_limit.h"
#include "tests/core/monitor_harness.h"
#include "tests/menus/dialog_fixture.h"

namespace vx {
namespace {

using dialogtest::ch;
using dialogtest::kEnter;
using dialogtest::sc;

TEST(IdleLimit, WholeSecondsZeroForNeverDefaultFiveMinutes) {
  struct Case {
    std::optional<std::string_view> value;
    std::int64_t limit_ms;
    bool refused;
  };
  const Case cases[] = {
      {std::nullopt, 300000, false}, {"", 300000, false},     {"0", 0, false},
      {"3", 3000, false},            {"600", 600000, false},  {"2147483647", 2147483647000, false},
      {"-1", 0, true},               {"1.5", 0, true},        {" 3", 0, true},
      {"3s", 0, true},               {"never", 0, true},      {"2147483648", 0, true},
  };
  for (const Case& c : cases) {
    const IdleLimit limit = parseIdleLimit(c.value);
    const std::string shown = c.value ? std::string(*c.value) : "(unset)";
    EXPECT_EQ(!limit.fault.empty(), c.refused) << shown;
    if (!c.refused) {
      EXPECT_EQ(limit.limit_ms, c.limit_ms) << shown;
    }
  }
  EXPECT_EQ(parseIdleLimit(std::string_view("soon")).fault,
            "VANTORIX_IDLE=soon: the time a window waits for a key must be a whole number of seconds from 0 "
            "(never closed) to 2147483647");
}

// The demo monitor with the standard menu, recording every 5 seconds, a pass every 3 seconds, and thresholds
// no figure breaks (no alert tune moves the clock).
class IdleWindows : public dialogtest::DialogTest {
 protected:
  IdleWindows() {
    dialogtest::fillStandardMenu(p.menu);
    p.status.demoMode = true;
    p.status.recordingOn = true;
    p.status.sensorRow = 23;
    p.status.maxServers = 4;
    p.store.settings = SettingsRecord{0, 0, 0, 0, 1000, 1000, 3, 5};
  }

  struct Wait {
    std::int64_t atMs;
    int windows;
  };

  // Opens windows with the keys given a second into the run, types `restart` 9.999 s after the first wait with
  // a window open, and ends the program with Alt+X at the fourth refresh wait after the windows closed.
  std::vector<Wait> run(std::vector<PcKey> opening, PcKey restart) {
    std::vector<Wait> waits;
    bool restartTyped = false;
    int waitsAfterClose = 0;
    m.onWait = [&](HeadlessMachine& machine) {
      const int open = p.windows.windowCount();
      waits.push_back({machine.nowMs(), open});
      if (open > 0 && !restartTyped) {
        restartTyped = true;
        machine.typeAfter(9999, restart);
      }
      if (open == 0 && restartTyped && ++waitsAfterClose == 4) machine.type(testing::kAltX);
    };
    for (PcKey k : opening) m.typeAfter(1000, k);
    const auto result = testing::runUntilEnd([&] { p.monitor.monitorLoop(); });
    EXPECT_TRUE(result.exit.has_value()) << "the program waited for a key that never came";
    return waits;
  }

  std::size_t recordedLines() const {
    const std::vector<std::uint8_t> bytes = dialogtest::readBytes(home.path() / "121292.CPU");
    return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  }
};

TEST_F(IdleWindows, MenuDialogAndHelpCloseAfterTheLimitFromTheLastKeyAndThePassesGoOn) {
  dialogtest::writeHelpScreen(home, 0);
  struct Case {
    const char* what;
    std::vector<PcKey> opening;
    PcKey restart;  // a key the open window takes and stays open
  };
  const std::vector<Case> cases = {
      {"File menu", {sc(scan::kAltF)}, sc(scan::kDown)},
      {"thresholds dialog", {sc(scan::kAltO), kEnter}, sc(scan::kDown)},
      {"help screen over the menu", {sc(scan::kAltF), sc(scan::kF1)}, ch('x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p.windows.setIdleLimit(10'000);
    const std::int64_t start = m.nowMs();
    const std::vector<Wait> waits = run(c.opening, c.restart);
    const auto firstOpen = std::find_if(waits.begin(), waits.end(), [](const Wait& w) { return w.windows > 0; });
    ASSERT_NE(firstOpen, waits.end());
    EXPECT_GE(firstOpen->atMs, start + 1000);
    const auto closed = std::find_if(firstOpen, waits.end(), [](const Wait& w) { return w.windows == 0; });
    ASSERT_NE(closed, waits.end());
    const std::int64_t keyAt = firstOpen->atMs + 9999;
    // Still open after the key that came 9.999 s in (the watch went on meanwhile); closed 10 s after that key,
    // not a moment sooner or later.
    for (auto w = firstOpen; w != closed; ++w) EXPECT_GT(w->windows, 0);
    EXPECT_TRUE(std::any_of(firstOpen, closed, [&](const Wait& w) { return w.atMs >= keyAt; }));
    EXPECT_EQ(closed->atMs, keyAt + 10'000);
    // Then the monitor's own waits, with the windows gone.
    ASSERT_EQ(waits.end() - closed, 4);
    for (auto w = closed; w != waits.end(); ++w) EXPECT_EQ(w->windows, 0);
  }
}

TEST_F(IdleWindows, RecordingGoesOnOnceTheIdleMenuHasClosed) {
  p.store.settings.sampleSeconds = 3;  // a line at the end of every pass
  p.windows.setIdleLimit(30'000);
  std::size_t linesAtClose = 0;
  std::int64_t closedAt = 0;
  bool opened = false;
  m.onWait = [&](HeadlessMachine& machine) {
    if (p.windows.windowCount() > 0) {
      opened = true;
      return;
    }
    if (opened && closedAt == 0) {
      closedAt = machine.nowMs();
      linesAtClose = recordedLines();
      machine.typeAfter(20'000, testing::kAltX);
    }
  };
  m.typeAfter(1000, sc(scan::kAltF));
  const auto result = testing::runUntilEnd([&] { p.monitor.monitorLoop(); });
  ASSERT_TRUE(result.exit.has_value());
  ASSERT_TRUE(opened);
  // The passes of the 20 seconds after the menu closed, at 3, 6, ... 18 seconds: six more lines.
  EXPECT_EQ(recordedLines(), linesAtClose + 6);
}

TEST_F(IdleWindows, ZeroNeverClosesAWindow) {
  p.windows.setIdleLimit(0);
  constexpr std::int64_t kHour = 3'600'000;
  std::int64_t openedAt = -1, closedAt = -1;
  m.onWait = [&](HeadlessMachine& machine) {
    if (p.windows.windowCount() == 0) {
      if (openedAt >= 0 && closedAt < 0) {
        closedAt = machine.nowMs();
        machine.type(testing::kAltX);
      }
      return;
    }
    if (openedAt < 0) {
      openedAt = machine.nowMs();
      // The pull-down, then the bar.
      machine.typeAfter(kHour, ch(keychar::kEsc));
      machine.typeAfter(kHour, ch(keychar::kEsc));
    }
  };
  m.typeAfter(1000, sc(scan::kAltF));
  const auto result = testing::runUntilEnd([&] { p.monitor.monitorLoop(); });
  ASSERT_TRUE(result.exit.has_value());
  ASSERT_GE(openedAt, 0);
  EXPECT_EQ(closedAt, openedAt + kHour) << "the menu closed before its keys came";
}

}  // namespace
}  // namespace vx
