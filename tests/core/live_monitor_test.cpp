// The monitor on live servers of the emulated NetWare shell, and on a shell that shows no server at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/server_panel.h"
#include "core/startup.h"
#include "platform/netware_shell.h"
#include "tests/core/monitor_harness.h"
#include "tests/core/temp_home.h"

namespace vx {
namespace {

using testing::kAltX;
using testing::runUntilEnd;

std::string volumeToml(const char* name) {
  return std::string("  [[connection.volume]]\n  number = 0\n  name = \"") + name +
         "\"\n  total_blocks = 1000\n  free_blocks = 100\n  total_dir_entries = 1000\n  free_dir_entries = 500\n";
}

// Five connections for four places: the lowest four connection numbers are shown.
std::string fiveServers(bool rights) {
  std::string t;
  t += "[[connection]]\nnumber = 2\nserver = \"ALPHASERVER\"\nversion = 2\nconnections_in_use = 12\n"
       "utilization = [30, 50]\nconsole_rights = " + std::string(rights ? "true" : "false") + "\n" + volumeToml("SYS");
  t += "[[connection]]\nnumber = 3\nserver = \"BRAVO\"\nversion = 3\nconnections_in_use = 3\nutilization = 44\n" +
       volumeToml("DATA");
  t += "[[connection]]\nnumber = 5\nserver = \"CHARLIE\"\nversion = 2\nconnections_in_use = 5\nutilization = 10\n"
       "down = true\n" + volumeToml("SYS");
  t += "[[connection]]\nnumber = 7\nserver = \"DELTA\"\nversion = 2\nconnections_in_use = 7\nutilization = 250\n" +
       volumeToml("SYS");
  t += "[[connection]]\nnumber = 8\nserver = \"ECHO\"\nversion = 2\nconnections_in_use = 8\nutilization = 1\n" +
       volumeToml("SYS");
  return t;
}

class LiveMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home.write("vantorix", "");
    const std::filesystem::path menu = std::filesystem::path(VANTORIX_HOME_DIR) / "VANTORIX.MNU";
    std::error_code ec;
    if (std::filesystem::exists(menu)) std::filesystem::copy_file(menu, home.path("VANTORIX.MNU"), ec);
    m.exePath = home.path("vantorix");
  }
  void loadNetwork(const std::string& description) {
    home.write("network.toml", description);
    ASSERT_EQ(loadShellFromFile(m, home.path("network.toml")), "");
  }

  testing::TempHome home;
  HeadlessMachine m;
  Program p{m};
};

TEST_F(LiveMonitorTest, LowestFourConnectionsWithTheirOwnFigures) {
  loadNetwork(fiveServers(true));
  std::vector<TextPage> afterPass;
  m.onWait = [&](HeadlessMachine& hm) {
    if (hm.page.rowText(1).starts_with("  VANTORIX")) afterPass.push_back(hm.page);
    if (afterPass.size() == 2) hm.type(kAltX);
  };
  const auto result = runUntilEnd([&] { startUp(p, ""); });
  ASSERT_TRUE(result.exit.has_value()) << "idle: " << result.idle;
  ASSERT_FALSE(p.demoMode);
  ASSERT_EQ(p.monitor.serverCount, 4);
  ASSERT_EQ(afterPass.size(), 2U);
  const TextPage& page = afterPass[1];
  EXPECT_EQ(page.rowText(3).substr(1, 13), "ALPHASER   12");
  EXPECT_EQ(page.rowText(8).substr(1, 13), "BRAVO       3");
  EXPECT_EQ(page.rowText(13).substr(1, 13), "           -1") << "a server that is down keeps its place, without a name";
  EXPECT_EQ(page.rowText(18).substr(1, 13), "DELTA       7");
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(page.rowText(r).find("ECHO"), std::string::npos) << r;

  EXPECT_EQ(page.rowText(4).substr(1, 9), " Util: 50");
  EXPECT_EQ(page.rowText(5).substr(1, 9), "  Avg: 40");
  EXPECT_EQ(page.rowText(9).substr(1, 9), " Util:  -");
  EXPECT_EQ(page.rowText(10).substr(1, 9), "  Avg:  -");
  EXPECT_EQ(p.monitor.servers[2].sampleCount, 0) << "a version 3 server's average is never formed";
  EXPECT_EQ(p.monitor.servers[2].utilizationSum, 0);
  EXPECT_EQ(page.rowText(19).substr(1, 9), " Util:  0") << "a reading above 100 counts as 0";

  EXPECT_EQ(page.rowText(8).substr(15, 12), "    DATA    ");
  EXPECT_EQ(page.rowText(9).substr(15, 12), " --     0.41") << "version 3 blocks hold 8 sectors";
  EXPECT_EQ(page.rowText(13).substr(15, 12), std::string(12, ' ')) << "no volumes from a server that is down";
  EXPECT_EQ(page.cell(13, 20).attr, 0x17);
  EXPECT_EQ(page.rowText(4).substr(15, 12), "  500   0.41");
}

TEST_F(LiveMonitorTest, NoConsoleRightsStopsBeforeTheBannerEvenWithDemoOption) {
  loadNetwork(fiveServers(false));
  const auto result = runUntilEnd([&] { startUp(p, "/D"); });
  ASSERT_TRUE(result.exit.has_value());
  EXPECT_NE(result.exit->status, 0);
  EXPECT_TRUE(result.exit->keepScreen);
  EXPECT_EQ(trimRight(m.page.rowText(1)), "You must have console rights to run VANTORIX.");
  EXPECT_EQ(trimRight(m.page.rowText(2)), "") << "nothing else was drawn";
  EXPECT_EQ(m.page.cell(1, 1).attr, 0x07);
  EXPECT_FALSE(std::filesystem::exists(home.path("VANTORIX.CFG")));
}

// A shell that answers but shows no connection in use.
class EmptyShell : public NetWareShellService {
 public:
  bool handle(RegisterSet& regs, DataSegment&) override {
    if (regs.ah() == 0xDC) {
      regs.ax = 0xDC01;
      return true;
    }
    if (regs.ah() == 0xF0) {
      if (regs.al() != 0) regs.setAl(0);
      return true;
    }
    return false;
  }
};

TEST_F(LiveMonitorTest, WithoutAnyServerTheLoopStillReadsKeysDrawsTheClockAndWaits) {
  m.int21.loadShell(std::make_unique<EmptyShell>());
  p.store.settings = testing::defaultSettings();
  std::vector<std::int64_t> waits;
  std::string clock;
  m.onWait = [&](HeadlessMachine& hm) {
    waits.push_back(hm.nowMs());
    clock = hm.page.rowText(1).substr(71);
    if (waits.size() == 3) hm.type(kAltX);
  };
  m.setTime(1992, 12, 12, 23, 59, 58);
  const auto result = runUntilEnd([&] { p.monitor.monitorLoop(); });
  ASSERT_TRUE(result.exit.has_value()) << "Alt+X must still end the program";
  EXPECT_EQ(p.monitor.serverCount, 0);
  ASSERT_EQ(waits.size(), 3U);
  EXPECT_EQ(waits[1] - waits[0], 3000);
  EXPECT_EQ(waits[2] - waits[1], 3000);
  EXPECT_TRUE(m.tones.empty());
  EXPECT_EQ(clock, "12:00 AM ") << "the clock is drawn once per pass, past midnight too";
}

}  // namespace
}  // namespace vx
