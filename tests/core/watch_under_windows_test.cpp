// The watch goes on while a window waits for its key and while the command shell runs: the passes, the
// recording and the alert command keep their times, nothing is drawn under a window, and the newest figures are
// drawn as soon as the last window closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/network/netware_shell.h"
#include "core/environment_settings.h"
#include "tests/core/monitor_harness.h"
#include "tests/menus/dialog_fixture.h"

namespace vx {
namespace {

using dialogtest::kEnter;
using dialogtest::sc;

constexpr std::int64_t kMinute = 60'000;
constexpr PcKey kEsc = PcKey{27, false};

// One server whose utilization readings are 4, 8, 12, ... 100, one a pass: after k readings its average is 2k + 2.
std::string rising(bool down) {
  std::string readings;
  for (int r = 4; r <= 100; r += 4) readings += (readings.empty() ? "" : ", ") + std::to_string(r);
  return "[[connection]]\nnumber = 1\nserver = \"ACCOUNTS\"\nversion = 2\nconnections_in_use = 4\n"
         "utilization = [" + readings + "]\n" + (down ? "down = true\n" : "") +
         "  [[connection.volume]]\n  number = 0\n  name = \"SYS\"\n  total_blocks = 1000\n  free_blocks = 500\n"
         "  total_dir_entries = 1000\n  free_dir_entries = 500\n";
}

// A live server, the standard menu, recording on, a pass and a sample every 30 seconds, windows never closed
// for want of a key.
class WatchUnderWindows : public dialogtest::DialogTest {
 protected:
  WatchUnderWindows() {
    dialogtest::fillStandardMenu(p.menu);
    p.status.recordingOn = true;
    p.status.sensorRow = 23;
    p.status.maxServers = 4;
    p.store.settings = testing::defaultSettings();
    p.store.settings.refreshSeconds = 30;
    p.store.settings.sampleSeconds = 30;
    p.windows.setIdleLimit(0);
  }
  void loadNetwork(bool down) {
    dialogtest::writeBytes(home.path() / "network.toml", bytesOf(rising(down)));
    ASSERT_EQ(loadShellFromFile(m, (home.path() / "network.toml").string()), "");
  }
  static std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

  // The day's utilization lines: time and average of the one server.
  struct Line {
    std::string time;
    int average = 0;
  };
  std::vector<Line> recorded() const {
    const std::vector<std::uint8_t> bytes = dialogtest::readBytes(home.path() / "121292.CPU");
    std::vector<Line> lines;
    std::string text(bytes.begin(), bytes.end());
    std::size_t from = 0;
    for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
      const std::string line = text.substr(from, end - from);
      // "12-12-1992","10:00:30","ACCOUNTS", 15 , 4 ...
      const std::size_t name = line.find("\"ACCOUNTS\",");
      if (name == std::string::npos) continue;
      lines.push_back({line.substr(14, 8), std::stoi(line.substr(name + 11))});
    }
    return lines;
  }

  std::vector<TextCell> cells() const {
    std::vector<TextCell> all;
    for (int r = 1; r <= m.page.rows(); ++r)
      for (int c = 1; c <= TextPage::kColumns; ++c) all.push_back(m.page.cell(r, c));
    return all;
  }
};

TEST_F(WatchUnderWindows, FileMenuOpenTenMinutesRecordsEverySampleAndDrawsNothingUnderIt) {
  loadNetwork(false);
  std::vector<TextCell> underMenu;
  bool changedUnderMenu = false;
  std::int64_t openedAt = -1;
  std::string avgRowAfterClose;
  m.onWait = [&](HeadlessMachine& hm) {
    if (p.windows.windowCount() > 0) {
      if (openedAt < 0) {
        openedAt = hm.nowMs();
        underMenu = cells();
        // The pull-down, then the bar.
        hm.typeAfter(10 * kMinute + 10'000, kEsc);
        hm.typeAfter(10 * kMinute + 10'000, kEsc);
      } else if (cells() != underMenu) {
        changedUnderMenu = true;
      }
    } else if (openedAt >= 0 && avgRowAfterClose.empty()) {
      avgRowAfterClose = hm.page.rowText(5);
      hm.type(testing::kAltX);
    }
  };
  m.typeAfter(1000, sc(scan::kAltF));
  const auto result = testing::runUntilEnd([&] { p.monitor.monitorLoop(); });
  ASSERT_TRUE(result.exit.has_value()) << "idle: " << result.idle;

  const std::vector<Line> lines = recorded();
  // The line of the first pass at 10:00:00, then one every 30 seconds while the menu was open: 10:00:30 to
  // 10:10:00, each with the average of the readings up to its time.
  ASSERT_EQ(lines.size(), 21U);
  EXPECT_EQ(lines.front().time, "10:00:00");
  EXPECT_EQ(lines[1].time, "10:00:30");
  EXPECT_EQ(lines.back().time, "10:10:00");
  for (std::size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(lines[k].average, 2 * static_cast<int>(k + 1) + 2) << k;
  EXPECT_FALSE(changedUnderMenu) << "something was drawn under the open menu";
  // The key's own pass read at 10:00:01, and the passes under the menu kept its rhythm; closed at 10:10:11, the
  // panel shows at once the average of the 22nd reading, taken at 10:10:01.
  EXPECT_NE(avgRowAfterClose.find("Avg: 46"), std::string::npos) << avgRowAfterClose;
}

TEST_F(WatchUnderWindows, AServerGoingDownUnderTheThresholdsDialogReachesTheAlertCommandWithinOneGap) {
  loadNetwork(false);
  m.env["VANTORIX_ALERT"] = "cat >> alerts.txt";
  p.alert.configure(alertSettingsOf(readEnvironmentSettings(m)));
  std::int64_t downAt = -1, closedAt = -1;
  int stripAfterClose = -1;
  m.onWait = [&](HeadlessMachine& hm) {
    if (p.windows.windowCount() > 0 && downAt < 0) {
      downAt = hm.nowMs() + 1000;
      hm.advanceMs(1000);
      dialogtest::writeBytes(home.path() / "network.toml", bytesOf(rising(true)));
      // The dialog, its pull-down, the bar.
      for (int i = 0; i < 3; ++i) hm.typeAfter(5 * kMinute, kEsc);
    } else if (p.windows.windowCount() == 0 && downAt >= 0 && closedAt < 0) {
      closedAt = hm.nowMs();
      stripAfterClose = hm.page.cell(6, 2).attr;
      hm.type(testing::kAltX);
    }
  };
  m.typeAfter(1000, sc(scan::kAltO));
  m.typeAfter(1001, kEnter);
  const auto result = testing::runUntilEnd([&] { p.monitor.monitorLoop(); });
  ASSERT_TRUE(result.exit.has_value()) << "idle: " << result.idle;

  const auto told = std::find_if(m.detachedStarts.begin(), m.detachedStarts.end(), [](const auto& start) {
    return start.command.input.find("ACCOUNTS not answering") != std::string::npos;
  });
  ASSERT_NE(told, m.detachedStarts.end());
  EXPECT_LE(told->atMs, downAt + kMinute);
  EXPECT_LT(told->atMs, closedAt) << "told only after the dialog closed";
  EXPECT_EQ(stripAfterClose, 0x40) << "the server's strip is red as soon as the dialog closes";
}

TEST_F(WatchUnderWindows, TheShellOpenFiveMinutesRecordsOnAndTheNewestFiguresAreBackWhenItEnds) {
  loadNetwork(false);
  m.interactiveRunsMs = 5 * kMinute;
  std::string avgRowAfterShell;
  bool shellRan = false;
  m.duringInteractive = [&](HeadlessMachine&) { shellRan = true; };
  m.onWait = [&](HeadlessMachine& hm) {
    if (shellRan && avgRowAfterShell.empty() && p.windows.windowCount() == 0) {
      avgRowAfterShell = hm.page.rowText(5);
      hm.type(testing::kAltX);
    }
  };
  m.typeAfter(1000, sc(scan::kAltD));
  const auto result = testing::runUntilEnd([&] { p.monitor.monitorLoop(); });
  ASSERT_TRUE(result.exit.has_value()) << "idle: " << result.idle;

  const std::vector<Line> lines = recorded();
  // 10:00:00, then 10:00:30 to 10:05:00 while the shell ran.
  ASSERT_EQ(lines.size(), 11U);
  EXPECT_EQ(lines.back().time, "10:05:00");
  EXPECT_EQ(lines.back().average, 24);
  // The shell ended at 10:05:01 with the 12th reading, taken then (the key's own pass read at 10:00:01).
  EXPECT_NE(avgRowAfterShell.find("Avg: 26"), std::string::npos) << avgRowAfterShell;
}

}  // namespace
}  // namespace vx
