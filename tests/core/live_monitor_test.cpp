// The monitor on live servers of the emulated NetWare shell, and on a shell that shows no server at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "core/server_panel.h"
#include "core/startup.h"
#include "platform/network/netware_shell.h"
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
  ASSERT_FALSE(p.status.demoMode);
  ASSERT_EQ(p.servers.count, 4);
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
  EXPECT_EQ(p.servers.slots[2].sampleCount, 0) << "a version 3 server's average is never formed";
  EXPECT_EQ(p.servers.slots[2].utilizationSum, 0);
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
  EXPECT_EQ(p.servers.count, 0);
  ASSERT_EQ(waits.size(), 3U);
  EXPECT_EQ(waits[1] - waits[0], 3000);
  EXPECT_EQ(waits[2] - waits[1], 3000);
  EXPECT_TRUE(m.tones.empty());
  EXPECT_EQ(clock, "12:00 AM ") << "the clock is drawn once per pass, past midnight too";
}

// Passes every call on to the shell of a description and, at each file server information request (INT 21h
// E3h, subfunction 11h: among them the version a panel asks for while it is drawn), calls `seen` first.
class WatchingShell : public NetWareShellService {
 public:
  WatchingShell(NetWareShellService* inner, std::function<void()> seen) : inner_(inner), seen_(std::move(seen)) {}
  bool handle(RegisterSet& regs, DataSegment& data) override {
    if (regs.ah() == 0xE3 && data.bytes[static_cast<std::uint16_t>(regs.si + 2)] == 0x11) seen_();
    return inner_->handle(regs, data);
  }

 private:
  NetWareShellService* inner_;
  std::function<void()> seen_;
};

TEST_F(LiveMonitorTest, NameRowIsYellowOnCyanWhileTheServerAnswersItsVersion) {
  HeadlessMachine described;  // holds the shell of the description; m gets the watch in front of it
  home.write("network.toml", fiveServers(true));
  ASSERT_EQ(loadShellFromFile(described, home.path("network.toml")), "");
  std::vector<std::string> busyRows;  // the turn's name row, each time it was wholly yellow on cyan
  std::optional<TextPage> afterPass;   // the page once the first pass is drawn
  int asked = 0;                       // file server information requests since the first pass
  m.int21.loadShell(std::make_unique<WatchingShell>(described.int21.shell(), [&] {
    if (afterPass) {
      ++asked;
      return;
    }
    for (const int row : {3, 8, 13, 18}) {  // the panels' name rows
      bool busy = true;
      for (int c = 2; c <= 14; ++c) busy = busy && m.page.cell(row, c).attr == 0x3E;
      if (busy) busyRows.push_back(m.page.rowText(row).substr(1, 13));
    }
  }));
  int waits = 0;
  int secondPass = -1;
  m.onWait = [&](HeadlessMachine& hm) {
    if (!afterPass && hm.page.rowText(1).starts_with("  VANTORIX")) afterPass = hm.page;
    if (afterPass && ++waits == 2) {
      secondPass = asked;
      hm.type(kAltX);
    }
  };
  const auto result = runUntilEnd([&] { startUp(p, ""); });
  ASSERT_TRUE(result.exit.has_value()) << "idle: " << result.idle;
  EXPECT_EQ(busyRows, (std::vector<std::string>{"ALPHASER   12", "BRAVO       3", "           -1", "DELTA       7"}));
  // Two file server information requests per server and pass: its connections in use and its version, asked
  // once; the panel, the volumes and the recording take that one answer. CHARLIE, down since start-up and so
  // without a name, is asked its name as well.
  EXPECT_EQ(secondPass, 9);
  // and at rest once drawn: blue on cyan
  ASSERT_TRUE(afterPass.has_value());
  for (int row : {3, 8, 13, 18}) {
    for (int c = 2; c <= 14; ++c) EXPECT_EQ(afterPass->cell(row, c).attr, 0x31) << row << ", " << c;
  }
}

TEST_F(LiveMonitorTest, AlertSoundsOnlyWhenTheBreachCountRises) {
  // One server whose volume is in alarm on every pass (10% free space) and whose average passes the CPU
  // warning of 60 at the seventh pass: samples 10, 10, 10, 100, 100, 100, 100 give the averages 10, 10, 10,
  // 32, 46, 55, 61; the eighth (10 again) falls back to 55.
  loadNetwork("[[connection]]\nnumber = 1\nserver = \"FS1\"\nversion = 2\nconnections_in_use = 1\n"
              "utilization = [10, 10, 10, 100, 100, 100, 100]\n" +
              volumeToml("SYS"));
  p.store.settings = testing::defaultSettings();
  std::vector<int> breaches;
  std::vector<std::size_t> tones;
  m.onWait = [&](HeadlessMachine& hm) {
    breaches.push_back(p.monitor.alertCount);
    tones.push_back(hm.tones.size());
    if (breaches.size() == 8) hm.type(kAltX);
  };
  const auto result = runUntilEnd([&] { p.monitor.monitorLoop(); });
  ASSERT_TRUE(result.exit.has_value()) << "idle: " << result.idle;
  EXPECT_EQ(breaches, (std::vector<int>{1, 1, 1, 1, 1, 1, 2, 1}));
  // the first pass never sounds; equal counts sound nothing; the rise at the seventh pass sounds the alert
  EXPECT_EQ(tones, (std::vector<std::size_t>{0, 0, 0, 0, 0, 0, 3, 3}));
}

// The demo sequence as drawn by a turn, taken from a fresh generator: what the panel of that turn shows.
struct DemoTurn {
  std::string connections;  // "###"
  std::string sysFreeDirs;  // "#####"
  std::string utilization;  // "###"
};
std::string rightAligned(long value, int width) {
  std::string text = std::to_string(value);
  return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(text.size()))), ' ') + text;
}
// volumesFirst: the demo turn (ten volume draws, connections, utilization); otherwise the turn of a shell
// that stopped answering (connections, ten volume draws, utilization).
DemoTurn drawTurn(DemoRandom& r, bool volumesFirst) {
  double draws[12];
  for (double& d : draws) d = r.next();
  const double connections = volumesFirst ? draws[10] : draws[0];
  const double sysDirs = volumesFirst ? draws[0] : draws[1];
  return DemoTurn{rightAligned(std::lround(connections * 100), 3),
                  rightAligned(static_cast<long>(std::nearbyint(sysDirs * 7572)), 5),
                  rightAligned(static_cast<long>(std::nearbyint(draws[11] * 100)), 3)};  // halves to even
}
DemoTurn shownTurn(const TextPage& page, int slot) {
  const int r = 2 + 5 * (slot - 1);
  return DemoTurn{page.rowText(r + 1).substr(11, 3), page.rowText(r + 2).substr(15, 5),
                  page.rowText(r + 2).substr(7, 3)};
}

TEST_F(LiveMonitorTest, DemoTurnsDrawVolumesThenConnectionsThenTheRoundedUtilization) {
  p.status.demoMode = true;
  p.status.homeDir = home.dir();  // no help file: the introduction is passed over
  p.store.settings = testing::defaultSettings();
  std::vector<TextPage> afterPass;
  m.onWait = [&](HeadlessMachine& hm) {
    afterPass.push_back(hm.page);
    if (afterPass.size() == 3) hm.type(kAltX);
  };
  const auto result = runUntilEnd([&] { p.monitor.monitorLoop(); });
  ASSERT_TRUE(result.exit.has_value()) << "idle: " << result.idle;
  DemoRandom r;
  bool roundedUp = false;  // a utilization whose fraction is a half or more: truncating would show one less
  for (const TextPage& page : afterPass) {
    for (int slot = 1; slot <= 4; ++slot) {
      DemoRandom peek = r;
      for (int i = 0; i < 11; ++i) peek.next();
      const double u = peek.next() * 100;
      roundedUp = roundedUp || u - std::floor(u) > 0.5;
      const DemoTurn want = drawTurn(r, true), shown = shownTurn(page, slot);
      EXPECT_EQ(shown.connections, want.connections) << "slot " << slot;
      EXPECT_EQ(shown.sysFreeDirs, want.sysFreeDirs) << "slot " << slot;
      EXPECT_EQ(shown.utilization, want.utilization) << "slot " << slot;
    }
  }
  EXPECT_TRUE(roundedUp) << "the sequence should hold a utilization that rounds up";
}

// A shell that shows connection 1 in use while the server list is built, then stops answering, as if it were
// unloaded under the running monitor.
class FadingShell : public NetWareShellService {
 public:
  bool handle(RegisterSet& regs, DataSegment&) override {
    if (gone_) return false;
    if (regs.ah() == 0xDC) {
      regs.ax = 0xDC01;
      return true;
    }
    if (regs.ah() == 0xF0) {
      if (regs.al() == 0x00) preferred_ = regs.dl();
      if (regs.al() == 0x01) {
        regs.setAl(preferred_ == 1 ? 1 : 0);
        gone_ = ++asked_ == 8;  // the list is built: connections 1 to 8 were asked for
      }
      return true;
    }
    return false;
  }

 private:
  bool gone_ = false;
  int preferred_ = 0;
  int asked_ = 0;
};

TEST_F(LiveMonitorTest, ShellThatStopsAnsweringShowsFailedRequestsNeverInventedFigures) {
  m.int21.loadShell(std::make_unique<FadingShell>());
  p.store.settings = testing::defaultSettings();
  p.status.homeDir = home.dir();
  p.status.recordingOn = true;
  std::vector<TextPage> afterPass;
  m.onWait = [&](HeadlessMachine& hm) {
    afterPass.push_back(hm.page);
    if (afterPass.size() == 4) hm.type(kAltX);
  };
  const auto result = runUntilEnd([&] { p.monitor.monitorLoop(); });
  ASSERT_TRUE(result.exit.has_value()) << "idle: " << result.idle;
  ASSERT_EQ(p.servers.count, 1);
  for (std::size_t pass = 0; pass < afterPass.size(); ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass + 1));
    const TextPage& page = afterPass[pass];
    EXPECT_EQ(page.rowText(3).substr(1, 13), "           -1");
    EXPECT_EQ(page.rowText(4).substr(1, 13), " Util:  -    ");
    EXPECT_EQ(page.rowText(5).substr(1, 13), "  Avg:  -    ");
    for (int r = 3; r <= 6; ++r) EXPECT_EQ(page.rowText(r).substr(15, 65), std::string(65, ' ')) << r;
  }
  EXPECT_EQ(p.servers.slots[1].sampleCount, 0);
  EXPECT_EQ(home.read("121292.CPU"), "\"12-12-1992\",\"10:00:00\",\"\", 0 ,-1 \r\n");
}

TEST_F(LiveMonitorTest, FailedUtilizationReadingAddsNoSampleAndShowsTheNoReadingMark) {
  const std::string healthy =
      "[[connection]]\nnumber = 1\nserver = \"BUSY\"\nversion = 2\nconnections_in_use = 4\nutilization = 90\n" +
      volumeToml("SYS") +
      "[[connection]]\nnumber = 2\nserver = \"MUTE\"\nversion = 2\nconnections_in_use = 2\nutilization = 40\n"
      "fail = [\"misc\"]\n" + volumeToml("SYS");
  std::string failing = healthy;
  failing.insert(failing.find("utilization = 90\n") + 17, "fail = [\"misc\"]\n");
  loadNetwork(healthy);
  p.store.settings = testing::defaultSettings();
  std::vector<TextPage> afterPass;
  m.onWait = [&](HeadlessMachine& hm) {
    afterPass.push_back(hm.page);
    if (afterPass.size() == 2) home.write("network.toml", failing);  // BUSY's misc request fails from now on
    if (afterPass.size() == 10) hm.type(kAltX);
  };
  const auto result = runUntilEnd([&] { p.monitor.monitorLoop(); });
  ASSERT_TRUE(result.exit.has_value()) << "idle: " << result.idle;
  EXPECT_EQ(afterPass[1].rowText(4).substr(1, 13), " Util: 90    ");
  EXPECT_EQ(afterPass[1].rowText(5).substr(1, 13), "  Avg: 90    ");
  const TextPage& last = afterPass.back();
  EXPECT_EQ(last.rowText(4).substr(1, 13), " Util:  -    ") << "no reading came back";
  EXPECT_EQ(last.rowText(5).substr(1, 13), "  Avg: 90    ") << "the average holds";
  EXPECT_EQ(last.cell(6, 2), (TextCell{' ', 0x40})) << "an average of 90 stays above the alarm of 85: red";
  // A server whose reading never came back has no average to show.
  EXPECT_EQ(last.rowText(9).substr(1, 13), " Util:  -    ");
  EXPECT_EQ(last.rowText(10).substr(1, 13), "  Avg:  -    ");
  EXPECT_EQ(p.servers.slots[2].sampleCount, 0);
  EXPECT_EQ(last.rowText(8).substr(1, 13), "MUTE        2") << "its other requests still answer";
}

// A server down when the list is built has no name yet: it is asked at each of its turns, and once it answers its
// panel and the recording name it.
TEST_F(LiveMonitorTest, AServerDownAtStartUpIsNamedOnceItAnswers) {
  const std::string alpha =
      "[[connection]]\nnumber = 1\nserver = \"ALPHA\"\nversion = 2\nconnections_in_use = 4\nutilization = 9\n" +
      volumeToml("SYS");
  const std::string late = "[[connection]]\nnumber = 2\nserver = \"LATECOMER\"\nversion = 2\nconnections_in_use = 2\n"
                           "utilization = 40\n";
  loadNetwork(alpha + late + "down = true\n");
  p.store.settings = testing::defaultSettings();
  p.store.settings.sampleSeconds = 3;
  p.status.homeDir = home.dir();
  p.status.recordingOn = true;
  std::vector<TextPage> afterPass;
  m.onWait = [&](HeadlessMachine& hm) {
    afterPass.push_back(hm.page);
    if (afterPass.size() == 2) home.write("network.toml", alpha + late);
    if (afterPass.size() == 6) hm.type(kAltX);
  };
  const auto result = runUntilEnd([&] { p.monitor.monitorLoop(); });
  ASSERT_TRUE(result.exit.has_value()) << "idle: " << result.idle;
  ASSERT_EQ(afterPass.size(), 6U);
  EXPECT_EQ(afterPass[1].rowText(8).substr(1, 13), "           -1");
  EXPECT_EQ(afterPass[5].rowText(8).substr(1, 13), "LATECOME    2");
  const std::string cpu = home.read("121292.CPU");
  EXPECT_TRUE(cpu.ends_with("\"10:00:15\",\"ALPHA\", 9 , 4 ,\"LATECOME\", 40 , 2 \r\n")) << cpu;
  EXPECT_NE(cpu.find("\"ALPHA\", 9 , 4 ,\"\", 0 ,-1 \r\n"), std::string::npos) << "nameless while down: " << cpu;
}

TEST(RefusedDescriptionLine, SinceWhenAndTheFaultCutToEightyColumns) {
  EXPECT_EQ(refusedDescriptionLine({"net.toml:7: free_blocks: not a number", 10, 42}),
            "network description refused since 10:42: net.toml:7: free_blocks: not a number");
  EXPECT_EQ(refusedDescriptionLine({"n.toml:1: x", 0, 5}), "network description refused since 00:05: n.toml:1: x");
  const std::string longFault = "/srv/a/very/long/folder/name/network.toml:123: free_blocks: not a number";
  EXPECT_EQ(refusedDescriptionLine({longFault, 23, 59}),
            "network description refused since 23:59: /srv/a/very/long/folder/name/network.to");
  // Letters the code page has are drawn as themselves (\x82 is its é), others byte by byte as \xNN: never one
  // glyph per byte of a UTF-8 character.
  EXPECT_EQ(refusedDescriptionLine({"r\xC3\xA9seau.toml:7: x", 9, 5}),
            "network description refused since 09:05: r\x82seau.toml:7: x");
  EXPECT_EQ(refusedDescriptionLine({"\xE7\xBD\x91.toml:7: x", 9, 5}),
            "network description refused since 09:05: \\xE7\\xBD\\x91.toml:7: x");
}

// While the last change of the description is refused, row 2 says so in white on red; the pass after a change is
// taken clears it.
TEST_F(LiveMonitorTest, RowTwoTellsARefusedDescriptionUntilAChangeIsTaken) {
  const std::string healthy =
      "[[connection]]\nnumber = 1\nserver = \"FS1\"\nversion = 2\nconnections_in_use = 4\nutilization = 9\n" +
      volumeToml("SYS");
  std::string broken = healthy;
  broken.replace(broken.find("free_blocks = 100"), 17, "free_blocks = 500x");
  loadNetwork(healthy);
  p.store.settings = testing::defaultSettings();
  std::vector<TextPage> afterPass;
  m.onWait = [&](HeadlessMachine& hm) {
    afterPass.push_back(hm.page);
    if (afterPass.size() == 2) home.write("network.toml", broken);
    if (afterPass.size() == 6) home.write("network.toml", healthy + "\n");
    if (afterPass.size() == 10) hm.type(kAltX);
  };
  const auto result = runUntilEnd([&] { p.monitor.monitorLoop(); });
  ASSERT_TRUE(result.exit.has_value()) << "idle: " << result.idle;
  ASSERT_EQ(afterPass.size(), 10U);
  const std::string blank(80, ' ');
  std::vector<bool> shown;
  for (const TextPage& page : afterPass) {
    const std::string row = page.rowText(2);
    shown.push_back(row != blank);
    if (row == blank) {
      // Cleared in the screen's own light grey on blue once it was shown.
      if (std::count(shown.begin(), shown.end(), true) > 0) {
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(page.cell(2, c).attr, 0x17) << "column " << c;
      }
      continue;
    }
    // The description is named by its file name: the fault fits the row however deep its folder.
    const std::string want = "network description refused since 10:00: network.toml:11: ";
    EXPECT_EQ(row.substr(0, std::min<std::size_t>(want.size(), 80)), want.substr(0, 80));
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(page.cell(2, c).attr, 0x4F) << "column " << c;
  }
  // Written after pass 2, seen changed at pass 3 and read at pass 4; mended after pass 6, taken at pass 8.
  EXPECT_EQ(shown, (std::vector<bool>{false, false, false, true, true, true, true, false, false, false}));
}

// A description whose file name is not ASCII, deep in a long folder: row 2 names the file alone, its letters as
// the screen's character set has them (\x82 is é), so the fault itself still fits the row.
TEST_F(LiveMonitorTest, RowTwoNamesTheFileInTheScreensOwnLetters) {
  const std::string folder = home.path(std::string(60, 'd'));
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/r\xC3\xA9seau.toml";
  const std::string healthy =
      "[[connection]]\nnumber = 1\nserver = \"FS1\"\nversion = 2\nconnections_in_use = 4\nutilization = 9\n" +
      volumeToml("SYS");
  std::ofstream(path) << healthy;
  ASSERT_EQ(loadShellFromFile(m, path), "");
  p.store.settings = testing::defaultSettings();
  std::string row;
  int passes = 0;
  m.onWait = [&](HeadlessMachine& hm) {
    if (++passes == 2) {
      std::string impossible = healthy;
      impossible.replace(impossible.find("free_blocks = 100"), 17, "free_blocks = 2000");
      std::ofstream(path) << impossible;
    }
    if (passes == 5) {
      row = hm.page.rowText(2);
      hm.type(kAltX);
    }
  };
  const auto result = runUntilEnd([&] { p.monitor.monitorLoop(); });
  ASSERT_TRUE(result.exit.has_value()) << "idle: " << result.idle;
  EXPECT_EQ(trimRight(row),
            "network description refused since 10:00: r\x82seau.toml:11: \"free_blocks\" is 2000,");
}

}  // namespace
}  // namespace vx
