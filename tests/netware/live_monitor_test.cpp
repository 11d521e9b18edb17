// The whole program in live mode, headless, on the emulated shell: start-up, the server list, the panels
// with live figures, a server going down or removed, a description emptied or half-written while it runs,
// and the console rights check.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/program.h"
#include "core/server_panel.h"
#include "core/startup.h"
#include "platform/headless/headless_machine.h"
#include "platform/network/netware_shell.h"
#include "tests/netware/netware_test_support.h"

namespace vx {
namespace {

constexpr PcKey kAltX{45, true};

std::string volumeText(int number, const std::string& name, int total, int free, int totalDirs, int freeDirs) {
  return "  [[connection.volume]]\n  number = " + std::to_string(number) + "\n  name = \"" + name +
         "\"\n  total_blocks = " + std::to_string(total) + "\n  free_blocks = " + std::to_string(free) +
         "\n  total_dir_entries = " + std::to_string(totalDirs) + "\n  free_dir_entries = " +
         std::to_string(freeDirs) + "\n";
}

std::string connectionText(int number, const std::string& server, int version, int connections,
                           const std::string& utilization, const std::string& extra = "") {
  return "[[connection]]\nnumber = " + std::to_string(number) + "\nserver = \"" + server +
         "\"\nversion = " + std::to_string(version) + "\nconnections_in_use = " + std::to_string(connections) +
         "\nutilization = " + utilization + "\n" + extra;
}

// A program folder in a fresh temporary directory with the build's menu file when it has one, and the shell
// loaded from a description there.
struct LiveProgram {
  testing::TempDir dir;
  HeadlessMachine m;
  Program p{m};
  std::string network;
  std::string loadFault;
  std::vector<TextPage> pages;  // the page at every wait for input

  explicit LiveProgram(const std::string& description) {
    m.exePath = dir.write("vantorix", "");
    const std::filesystem::path menu = std::filesystem::path(VANTORIX_HOME_DIR) / "VANTORIX.MNU";
    std::error_code ec;
    if (std::filesystem::exists(menu)) std::filesystem::copy_file(menu, dir.file("VANTORIX.MNU"), ec);
    network = dir.write("network.toml", description);
    loadFault = loadShellFromFile(m, network);
  }

  // Runs start-up; at each wait, after noting the page, `atWait` gets the wait's number (1: the banner).
  std::optional<ProgramExit> run(const char* tail, std::function<void(int)> atWait) {
    m.onWait = [this, atWait](HeadlessMachine&) {
      pages.push_back(m.page);
      atWait(static_cast<int>(pages.size()));
    };
    try {
      startUp(p, tail);
    } catch (const ProgramExit& e) {
      return e;
    } catch (const HeadlessIdle&) {
    }
    return std::nullopt;
  }
};

std::string textAt(const TextPage& page, int row, int column, int length) {
  return page.rowText(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length));
}

TEST(LiveMonitor, FiveConnectionsShowTheFourLowestWithLiveFigures) {
  LiveProgram live(connectionText(8, "EIGHTH", 2, 8, "8", volumeText(0, "NEVER", 10, 5, 10, 5)) +
                   connectionText(5, "FIFTH", 4, 5, "150", volumeText(0, "SYS", 1000, 500, 100, 50)) +
                   connectionText(2, "SECOND", 2, 17, "42",
                                  volumeText(0, "SYS", 1000, 500, 100, 50) +
                                      volumeText(1, "VOL1", 1000, 50, 65535, 65534)) +
                   connectionText(7, "SEVENTH", 2, 7, "[10, 30]") +
                   connectionText(3, "THIRD_SERVER", 3, 300, "99",
                                  "  [[connection.volume]]\n  number = 0\n  name = \"DATA\"\n"
                                  "  total_blocks = 2000000\n  free_blocks = 900000\n  purgeable_blocks = 100000\n"
                                  "  total_dir_entries = 100\n  free_dir_entries = 50\n"));
  ASSERT_EQ(live.loadFault, "");
  const auto exit = live.run("", [&](int wait) {
    if (wait == 3) live.m.type(kAltX);
  });
  ASSERT_TRUE(exit.has_value()) << "the program waited for a key that never came";
  EXPECT_EQ(exit->status, 0);
  EXPECT_FALSE(live.p.status.demoMode);
  ASSERT_EQ(live.p.servers.count, 4);
  const int ids[] = {2, 3, 5, 7};
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(live.p.servers.slots[i].connectionId, ids[i - 1]);

  ASSERT_EQ(live.pages.size(), 3u);
  const TextPage& first = live.pages[1];
  const TextPage& second = live.pages[2];
  // Slot 1, connection 2: a NetWare 2 server.
  EXPECT_EQ(textAt(second, 3, 2, 13), "SECOND     17");
  EXPECT_EQ(textAt(second, 4, 2, 9), " Util: 42");
  EXPECT_EQ(textAt(second, 5, 2, 9), "  Avg: 42");
  EXPECT_EQ(textAt(second, 3, 16, 12), "    SYS     ");
  EXPECT_EQ(textAt(second, 4, 16, 12), "   50   2.05");
  EXPECT_EQ(textAt(second, 5, 16, 12), "  100   4.10");
  EXPECT_EQ(textAt(second, 3, 29, 12), "    VOL1    ");
  EXPECT_EQ(textAt(second, 4, 29, 12), "65534   0.20");
  EXPECT_EQ(textAt(second, 5, 29, 12), "65535   4.10");
  EXPECT_EQ(second.cell(6, 29), (TextCell{' ', 0x20})) << "directory entries plentiful";
  EXPECT_EQ(second.cell(6, 35), (TextCell{' ', 0x40})) << "5 % free space";
  EXPECT_EQ(second.cell(3, 42), (TextCell{' ', 0x17})) << "no third volume";
  // Slot 2, connection 3: NetWare 3, name cut to eight characters, no utilization.
  EXPECT_EQ(textAt(second, 8, 2, 13), "THIRD_SE  300");
  EXPECT_EQ(textAt(second, 9, 2, 9), " Util:  -");
  EXPECT_EQ(textAt(second, 10, 2, 9), "  Avg:  -");
  EXPECT_EQ(textAt(second, 8, 16, 12), "    DATA    ");
  EXPECT_EQ(textAt(second, 9, 16, 12), " -- 4,096.00");
  EXPECT_EQ(textAt(second, 10, 16, 12), " -- 8,192.00");
  EXPECT_EQ(live.p.servers.slots[2].sampleCount, 0);
  // Slot 3, connection 5: version 4 is not NetWare 3; 150 % shows as 0.
  EXPECT_EQ(textAt(second, 13, 2, 13), "FIFTH       5");
  EXPECT_EQ(textAt(second, 14, 2, 9), " Util:  0");
  EXPECT_EQ(textAt(second, 14, 16, 12), "   50   2.05");
  // Slot 4, connection 7: the utilization list in turn, averaged.
  EXPECT_EQ(textAt(first, 19, 2, 9), " Util: 10");
  EXPECT_EQ(textAt(second, 19, 2, 9), " Util: 30");
  EXPECT_EQ(textAt(second, 20, 2, 9), "  Avg: 20");
  // Connection 8 is never shown.
  for (int row = 22; row <= 25; ++row) EXPECT_EQ(second.rowText(row).find("EIGHTH"), std::string::npos);
  for (const TextPage& page : live.pages)
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(page.rowText(row).find("NEVER"), std::string::npos);
}

TEST(LiveMonitor, AServerOfTodayShowsItsUtilizationDirectoryEntriesAndLargeVolumesInShortForm) {
  LiveProgram live(connectionText(1, "TODAY", 5, 12, "37",
                                  "  [[connection.volume]]\n  number = 0\n  name = \"ROOT\"\n"
                                  "  total_blocks = 2000000\n  free_blocks = 900000\n  sectors_per_block = 8\n"
                                  "  total_dir_entries = 120000000\n  free_dir_entries = 98200000\n" +
                                      volumeText(1, "SMALL", 1000, 500, 100, 50)));
  ASSERT_EQ(live.loadFault, "");
  const auto exit = live.run("", [&](int wait) {
    if (wait == 2) live.m.type(kAltX);
  });
  ASSERT_TRUE(exit.has_value());
  ASSERT_EQ(live.pages.size(), 2u);
  const TextPage& page = live.pages[1];
  EXPECT_EQ(textAt(page, 3, 2, 13), "TODAY      12");
  EXPECT_EQ(textAt(page, 4, 2, 9), " Util: 37");
  EXPECT_EQ(textAt(page, 5, 2, 9), "  Avg: 37");
  EXPECT_EQ(textAt(page, 3, 16, 12), "    ROOT    ");
  EXPECT_EQ(textAt(page, 4, 16, 12), "98.2M  3.69G");
  EXPECT_EQ(textAt(page, 5, 16, 12), " 120M  8.19G");
  EXPECT_EQ(textAt(page, 4, 29, 12), "   50   2.05") << "a volume that fits keeps its exact figures";
  EXPECT_EQ(textAt(page, 5, 29, 12), "  100   4.10");
}

// A change of the description is read once the file has held still across one check (a second apart): a
// change made at one wait shows on the page noted two waits later.
TEST(LiveMonitor, AServerGoingDownKeepsItsSlot) {
  const std::string alpha = connectionText(1, "ALPHA", 2, 11, "20", volumeText(0, "SYS", 1000, 500, 100, 50));
  const std::string betaVolumes = volumeText(0, "SYS", 1000, 500, 100, 50) + volumeText(1, "VOL1", 1000, 500, 100, 50);
  const std::string beta = connectionText(2, "BETA", 2, 22, "30", betaVolumes);
  const std::string betaDown = connectionText(2, "BETA", 2, 22, "30", "down = true\n" + betaVolumes);
  LiveProgram live(alpha + beta);
  ASSERT_EQ(live.loadFault, "");
  const auto exit = live.run("", [&](int wait) {
    if (wait == 2) live.dir.write("network.toml", alpha + betaDown);
    if (wait == 3) {
      // BETA's volume blocks and the column between them are painted over, so what is redrawn shows.
      for (int row = 8; row <= 11; ++row)
        for (int c = 16; c <= 40; ++c) live.m.page.setCell(row, c, TextCell{'X', 0x07});
    }
    if (wait == 4) live.m.type(kAltX);
  });
  ASSERT_TRUE(exit.has_value());
  ASSERT_EQ(live.pages.size(), 4u);
  EXPECT_EQ(textAt(live.pages[2], 8, 2, 13), "BETA       22") << "not read before it held still";
  const TextPage& down = live.pages[3];
  EXPECT_EQ(textAt(down, 8, 2, 13), "BETA       -1") << "the slot stays; connections show -1";
  EXPECT_EQ(textAt(down, 9, 2, 9), " Util:  -") << "no reading came back";
  EXPECT_EQ(textAt(down, 10, 2, 9), "  Avg: 30") << "the average holds";
  // Its volumes are gone from the table: their blocks are blank background, not the old figures and strips.
  for (int row = 8; row <= 11; ++row) {
    for (int c : {16, 17, 27, 29, 40}) ASSERT_EQ(down.cell(row, c), (TextCell{' ', 0x17})) << row << "," << c;
    // The column between the blocks is not a block: on the name row it is cleared (a long name may have taken
    // it), below it keeps what it had.
    ASSERT_EQ(down.cell(row, 28), (row == 8 ? TextCell{' ', 0x17} : TextCell{'X', 0x07})) << row;
  }
  EXPECT_EQ(textAt(down, 3, 2, 13), "ALPHA      11") << "the other server is still live";
  EXPECT_EQ(textAt(down, 3, 16, 12), "    SYS     ");
  EXPECT_EQ(live.p.servers.count, 2);
}

TEST(LiveMonitor, AnEmptiedOrHalfWrittenDescriptionChangesNothingOnThePanels) {
  const std::string alpha = connectionText(1, "ALPHA", 2, 11, "20", volumeText(0, "SYS", 1000, 500, 100, 50));
  const std::string beta = connectionText(2, "BETA", 3, 22, "30", volumeText(0, "DATA", 1000, 500, 100, 50));
  const std::string alphaLater = connectionText(1, "ALPHA", 2, 99, "20", volumeText(0, "SYS", 1000, 500, 100, 50));
  LiveProgram live(alpha + beta);
  ASSERT_EQ(live.loadFault, "");
  const auto exit = live.run("", [&](int wait) {
    if (wait == 3) live.dir.write("network.toml", "");
    if (wait == 5) live.dir.write("network.toml", alpha + beta.substr(0, beta.size() / 2));
    if (wait == 7) live.dir.write("network.toml", alphaLater + beta);
    if (wait == 10) live.m.type(kAltX);
  });
  ASSERT_TRUE(exit.has_value());
  ASSERT_EQ(live.pages.size(), 10u);
  // Row 1 holds the clock and row 2 says the description is refused; every other row stays as it was while the
  // file was empty or half-written.
  const TextPage& before = live.pages[2];
  EXPECT_EQ(textAt(before, 3, 2, 13), "ALPHA      11");
  EXPECT_EQ(textAt(before, 8, 16, 12), "    DATA    ");
  for (std::size_t i = 3; i <= 7; ++i)
    for (int row = 3; row <= 25; ++row)
      EXPECT_EQ(live.pages[i].rowText(row), before.rowText(row)) << "page " << i << ", row " << row;
  EXPECT_TRUE(live.pages[5].rowText(2).starts_with("network description refused since 10:00: "));
  for (std::size_t i = 3; i <= 7; ++i)
    for (int row = 3; row <= 25; ++row)
      for (int c = 1; c <= 80; ++c) ASSERT_EQ(live.pages[i].cell(row, c), before.cell(row, c)) << i << " " << row;
  // Ten passes (the tenth ends at the Alt+X after its first server), every sample ALPHA's own 20.
  EXPECT_EQ(live.p.servers.slots[1].sampleCount, 10);
  EXPECT_EQ(live.p.servers.slots[1].utilizationSum, 200) << "no invented samples in the average";
  // The good text afterwards is taken.
  EXPECT_EQ(textAt(live.pages[9], 3, 2, 13), "ALPHA      99");
  EXPECT_EQ(textAt(live.pages[9], 8, 2, 13), "BETA       22");
}

TEST(LiveMonitor, AConnectionRemovedWhileRunningShowsFailedNeverAnotherServer) {
  const std::string alpha = connectionText(1, "ALPHA", 2, 11, "20", volumeText(0, "APPS", 1000, 700, 100, 70));
  const std::string beta = connectionText(2, "BETA", 2, 22, "30",
                                          volumeText(0, "SYS", 1000, 500, 100, 50) + volumeText(1, "VOL1", 10, 5, 10, 5));
  LiveProgram live(alpha + beta);
  ASSERT_EQ(live.loadFault, "");
  const auto exit = live.run("", [&](int wait) {
    if (wait == 2) live.dir.write("network.toml", alpha);
    if (wait == 4) live.dir.write("network.toml", alpha + beta);
    if (wait == 6) live.m.type(kAltX);
  });
  ASSERT_TRUE(exit.has_value());
  ASSERT_EQ(live.pages.size(), 6u);
  for (std::size_t i = 1; i < live.pages.size(); ++i)
    for (int row = 8; row <= 11; ++row) {
      EXPECT_EQ(live.pages[i].rowText(row).find("APPS"), std::string::npos) << "page " << i << ", row " << row;
      EXPECT_EQ(live.pages[i].rowText(row).find("700"), std::string::npos) << "page " << i << ", row " << row;
    }
  const TextPage& removed = live.pages[3];
  EXPECT_EQ(textAt(removed, 8, 2, 13), "BETA       -1");
  EXPECT_EQ(textAt(removed, 9, 2, 9), " Util:  -");
  EXPECT_EQ(textAt(removed, 10, 2, 9), "  Avg: 30");
  for (int row = 8; row <= 11; ++row) EXPECT_EQ(textAt(removed, row, 16, 25), std::string(25, ' ')) << row;
  EXPECT_EQ(removed.cell(11, 35), (TextCell{' ', 0x17})) << "VOL1's red half-strip is gone";
  EXPECT_EQ(textAt(removed, 3, 2, 13), "ALPHA      11");
  const TextPage& back = live.pages[5];
  EXPECT_EQ(textAt(back, 8, 2, 13), "BETA       22");
  EXPECT_EQ(textAt(back, 9, 2, 9), " Util: 30");
  EXPECT_EQ(textAt(back, 8, 16, 25), "    SYS          VOL1    ");
}

TEST(LiveMonitor, ConsoleRightsRefusedEndsTheProgramEvenInDemoMode) {
  const std::string volume = volumeText(0, "SYS", 1000, 500, 100, 50);
  const std::vector<std::string> refusing = {
      connectionText(2, "LOWEST", 2, 1, "1", "console_rights = false\n") + connectionText(4, "OTHER", 2, 1, "1"),
      connectionText(1, "LOWEST", 3, 1, "1", "fail = [\"rights\"]\n" + volume),
      connectionText(1, "LOWEST", 2, 1, "1", "down = true\n") +
          connectionText(3, "OTHER", 2, 1, "1", "console_rights = false\n"),
  };
  for (const std::string& description : refusing) {
    for (const char* tail : {"", "/D"}) {
      SCOPED_TRACE(description + tail);
      LiveProgram live(description);
      ASSERT_EQ(live.loadFault, "");
      const auto exit = live.run(tail, [&](int) { live.m.type(kAltX); });
      ASSERT_TRUE(exit.has_value());
      EXPECT_NE(exit->status, 0);
      EXPECT_TRUE(exit->keepScreen);
      EXPECT_EQ(trimRight(live.m.page.rowText(1)), "You must have console rights to run VANTORIX.");
      EXPECT_EQ(trimRight(live.m.page.rowText(2)), "") << "nothing else drawn";
      EXPECT_TRUE(live.pages.empty()) << "no banner wait";
    }
  }
  // Only the server the shell addresses at start-up is asked: a refusal elsewhere does not matter.
  LiveProgram live(connectionText(1, "LOWEST", 2, 1, "1") +
                   connectionText(2, "OTHER", 2, 1, "1", "console_rights = false\n"));
  const auto exit = live.run("", [&](int wait) {
    if (wait == 2) live.m.type(kAltX);
  });
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->status, 0);
  EXPECT_EQ(live.p.servers.count, 2);
}

// When the server the shell addresses does not answer at all, the next connection that answers decides; with
// none answering the rights cannot be checked, and the one line says so.
TEST(LiveMonitor, ConsoleRightsFromTheFirstServerThatAnswers) {
  const std::string down = connectionText(1, "LOWEST", 2, 1, "1", "down = true\n");
  LiveProgram live(down + connectionText(2, "ALSODOWN", 2, 1, "1", "down = true\n") +
                   connectionText(5, "FIFTH", 2, 5, "1"));
  const auto exit = live.run("", [&](int wait) {
    if (wait == 2) live.m.type(kAltX);
  });
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->status, 0);
  EXPECT_EQ(live.p.servers.count, 3);
  ASSERT_EQ(live.pages.size(), 2u);
  EXPECT_EQ(textAt(live.pages[1], 3, 2, 13), "           -1");
  EXPECT_EQ(textAt(live.pages[1], 13, 2, 13), "FIFTH       5");

  for (const char* tail : {"", "/D"}) {
    SCOPED_TRACE(tail);
    LiveProgram none(down + connectionText(4, "FOURTH", 2, 1, "1", "down = true\n"));
    const auto stop = none.run(tail, [&](int) { none.m.type(kAltX); });
    ASSERT_TRUE(stop.has_value());
    EXPECT_EQ(stop->status, 1);
    EXPECT_TRUE(stop->keepScreen);
    EXPECT_EQ(trimRight(none.m.page.rowText(1)), "no file server answers: console rights cannot be checked");
    EXPECT_EQ(trimRight(none.m.page.rowText(2)), "");
    EXPECT_TRUE(none.pages.empty()) << "no banner wait";
  }
}

}  // namespace
}  // namespace vx
