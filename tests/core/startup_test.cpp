/*
 * Tests start-up. Pure checks cover how the command tail becomes options, which argument lists ask
 * for plain-text help or version, and what those texts contain. Fixture tests run startUp on a
 * headless machine whose program folder is a fresh temporary directory, while the current
 * directory is a second one. Each run goes through runUntilEnd until the program ends, and the
 * exit value is inspected. onWait callbacks record the page or the window count at every key wait
 * and type keys, usually ending with Alt+X, to steer the run to its end.
 */
#include "core/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/server_panel.h"
#include "tests/core/monitor_harness.h"
#include "tests/core/temp_home.h"

namespace vx {
namespace {

using testing::kAltX;
using testing::runUntilEnd;

// An option is a slash directly followed by its letter, in either case, anywhere in the tail.
// "/rh" sets only recording because the h has no slash, and "-d" or bare letters set nothing. In
// every case that contains "/?", the other three flags come out false.
TEST(Options, TwoCharactersAnywhereInTheUpperCasedTail) {
  struct Case { const char* tail; bool help, demo, recording, high; };
  const std::vector<Case> cases = {
      {"", false, false, false, false},
      {"/r/h", false, false, true, true},
      {"/rh", false, false, true, false},
      {"/d/?", true, false, false, false},
      {"/D /? /R", true, false, false, false},
      {"xx/dyy", false, true, false, false},
      {"/H/R/D", false, true, true, true},
      {"d r h ?", false, false, false, false},
      {"-d", false, false, false, false},
  };
  // The tail is streamed into each expectation so a failing case names itself.
  for (const Case& c : cases) {
    const Options o = parseOptions(c.tail);
    EXPECT_EQ(o.help, c.help) << c.tail;
    EXPECT_EQ(o.demo, c.demo) << c.tail;
    EXPECT_EQ(o.recording, c.recording) << c.tail;
    EXPECT_EQ(o.highResolution, c.high) << c.tail;
  }
}

// A plain-text request needs exactly two arguments, the second being "--help" or "--version"
// spelled exactly. Extra arguments, capitals, "-h" and "/?" all fall through to the normal start.
TEST(PlainText, HelpAndVersionOnlyAsTheWholeCommandLine) {
  struct Case { std::vector<const char*> args; bool plain; };
  const std::vector<Case> cases = {
      {{"vantorix", "--help"}, true},          {{"vantorix", "--version"}, true},
      {{"vantorix"}, false},                   {{"vantorix", "--help", "/D"}, false},
      {{"vantorix", "/D", "--version"}, false}, {{"vantorix", "--HELP"}, false},
      {{"vantorix", "-h"}, false},             {{"vantorix", "/?"}, false},
  };
  for (const Case& c : cases) {
    // The last argument labels the case; the count and pointer array are passed the way main
    // receives them.
    EXPECT_EQ(isPlainTextRequest(static_cast<int>(c.args.size()), c.args.data()), c.plain) << c.args.back();
  }
}

// The program folder is the executable path without its last component, for example
// "/opt/vantorix/vantorix" giving "/opt/vantorix".
TEST(PlainText, HelpNamesTheUsageOptionsEnvironmentVersionAndFolder) {
  const std::string help = helpText("/opt/vantorix/vantorix");
  for (const char* part : {" Usage: VANTORIX {option}\n", "                 where {option} is:\n",
                           " /?  - for this screen\n", " /R  - to turn Data Recording ON\n",
                           " /H  - for High Resolution Mode (EGA - 8 servers per screen)\n",
                           " /D  - Force Demo Mode\n", "92.2 Rev. C", "COMSPEC", "SHELL", "NWSHELL",
                           "VANTORIX_SOUND", "tones", "bell", "off", "  VANTORIX_ALERT  a command line",
                           "VANTORIX_ALERT_KIND", "VANTORIX_ALERT_COUNT", "VANTORIX_ALERT_GAP", "VANTORIX_ALERT_REPEAT",
                           "VANTORIX_SENSOR_TIMEOUT", "VANTORIX_IDLE", "VANTORIX_STRIPS", "NO_COLOR",
                           "One program uses a folder at a time", "man 5 vantorix-description",
                           "Program folder: /opt/vantorix\n"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  // The absence of any escape byte shows the help carries no terminal control sequences.
  EXPECT_EQ(help.find('\x1b'), std::string::npos) << "plain text";
  EXPECT_EQ(versionText("/home/op/vx/vantorix"), "Vantorix (tm) 92.2 Rev. C\nProgram folder: /home/op/vx\n");
  // A program directly under the root keeps "/" as its folder rather than an empty string.
  EXPECT_EQ(versionText("/vantorix"), "Vantorix (tm) 92.2 Rev. C\nProgram folder: /\n");
}

// The optional second argument is the files folder; it is printed on its own line after the
// program folder.
TEST(PlainText, AFolderOfOnesOwnIsNamedBesideTheProgramFolder) {
  EXPECT_EQ(versionText("/usr/lib/vantorix/vantorix", "/home/op/.local/share/vantorix"),
            "Vantorix (tm) 92.2 Rev. C\nProgram folder: /usr/lib/vantorix\n"
            "Files folder (VANTORIX_HOME): /home/op/.local/share/vantorix\n");
  const std::string help = helpText("/usr/lib/vantorix/vantorix", "/home/op/vx");
  EXPECT_NE(help.find("  VANTORIX_HOME   the folder of the settings, sensors and recordings instead of the program\n"
                      "                  folder; it must exist and be writable by the user; the menu and help files\n"
                      "                  are read from it when VANTORIX.MNU is there, else from the program folder\n"),
            std::string::npos);
  EXPECT_NE(help.find("Program folder: /usr/lib/vantorix\nFiles folder (VANTORIX_HOME): /home/op/vx\n"),
            std::string::npos);
  // With one argument no files-folder line appears.
  EXPECT_EQ(helpText("/opt/vantorix/vantorix").find("Files folder"), std::string::npos);
}

// A program folder in a fresh temporary directory, with the menu file of the build when it has one; the
// program is started from another folder, so whatever it finds or writes must be beside itself.
class StartUpTest : public ::testing::Test {
 protected:
  // The working directory is saved and moved to the second temporary folder, so any file the
  // program writes relative to it would show up there. An empty "vantorix" file stands in as the
  // executable. The build's menu is copied only if present, and the error code swallows a failed
  // copy.
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere.dir());
    home.write("vantorix", "");
    const std::filesystem::path menu = std::filesystem::path(VANTORIX_HOME_DIR) / "VANTORIX.MNU";
    std::error_code ec;
    if (std::filesystem::exists(menu)) std::filesystem::copy_file(menu, home.path("VANTORIX.MNU"), ec);
    // startUp locates its program folder through this path, not through the current directory.
    m.exePath = home.path("vantorix");
  }
  // Restoring the directory here runs before the fixture's members are destroyed, so the process
  // no longer sits inside the temporary folder when it is removed.
  void TearDown() override { std::filesystem::current_path(previous_); }

  // Runs start-up until the program ends and returns how it ended.
  testing::RunResult start(const char* tail) {
    return runUntilEnd([&] { startUp(p, tail); });
  }

  testing::TempHome home;
  testing::TempHome elsewhere;  // the current folder
  // m is declared before p because p is constructed with a reference to it.
  HeadlessMachine m;
  Program p{m};

 private:
  std::filesystem::path previous_;
};

// "/d/?" shows help even though demo is also asked for. The banner holds for 1000 ms of the
// machine's clock, and the exit keeps the screen with status 0.
TEST_F(StartUpTest, HelpOptionShowsBannerAndUsageThenEndsKeepingTheScreen) {
  const std::int64_t started = m.nowMs();
  const auto result = start("/d/?");
  ASSERT_TRUE(result.exit.has_value());
  EXPECT_EQ(result.exit->status, 0);
  EXPECT_TRUE(result.exit->keepScreen);
  EXPECT_EQ(m.nowMs() - started, 1000) << "the banner stays for its second";
  const std::vector<std::pair<int, std::string>> usage = {
      {7, " Usage: VANTORIX {option}"},
      {8, "                 where {option} is:"},
      {9, " /?  - for this screen"},
      {10, " /R  - to turn Data Recording ON"},
      {11, " /H  - for High Resolution Mode (EGA - 8 servers per screen)"},
      {12, " /D  - Force Demo Mode"},
  };
  EXPECT_EQ(m.page.rowText(1).substr(0, 25), "Vantorix (tm) 92.2 Rev. C");
  EXPECT_NE(trimRight(m.page.rowText(2)), "");
  // Rows 3 and 4 are blank up to column 29 and carry text after it.
  EXPECT_EQ(m.page.rowText(3).substr(0, 29), std::string(29, ' '));
  EXPECT_NE(trimRight(m.page.rowText(3).substr(29)), "");
  EXPECT_NE(trimRight(m.page.rowText(4).substr(29)), "");
  for (const auto& [row, text] : usage) {
    EXPECT_EQ(m.page.rowText(row).substr(1, text.size()), text) << row;
    // Each usage line has attribute 0x1B from column 2 onward.
    EXPECT_EQ(m.page.cell(row, 2).attr, 0x1B) << row;
  }
  EXPECT_EQ(m.page.cell(1, 1).attr, 0x1B);
  EXPECT_EQ(m.page.cell(2, 1).attr, 0x1B);
  EXPECT_EQ(m.page.cell(25, 80), (TextCell{' ', 0x17})) << "the rest of the screen is cleared grey on blue";
}

TEST_F(StartUpTest, TitleBarAndMonitorInDemoMode) {
  std::vector<TextPage> pages;
  // The first wait is the banner and the second is the monitor. Alt+X is typed only at the second,
  // so exactly two pages are captured.
  m.onWait = [&](HeadlessMachine& hm) {
    pages.push_back(hm.page);
    if (pages.size() == 2) hm.type(kAltX);
  };
  const auto result = start("/d");
  ASSERT_TRUE(result.exit.has_value()) << "idle: " << result.idle;
  EXPECT_EQ(result.exit->status, 0);
  ASSERT_EQ(pages.size(), 2U);
  EXPECT_EQ(pages[0].rowText(1).substr(0, 25), "Vantorix (tm) 92.2 Rev. C");
  const TextPage& monitor = pages[1];
  EXPECT_EQ(monitor.rowText(1).substr(0, 71),
            "  VANTORIX  File  Options  Sensors                            F10=MENU ");
  // The clock sits in the last nine columns; the machine's time starts at 10:00 AM.
  EXPECT_EQ(monitor.rowText(1).substr(71), "10:00 AM ");
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(monitor.cell(1, c).attr, 0x70) << c;
  EXPECT_EQ(monitor.cell(2, 40), (TextCell{' ', 0x17}));
  EXPECT_EQ(monitor.rowText(18).substr(1, 3), "FS4");
  EXPECT_FALSE(monitor.bios.cursorVisible());
  EXPECT_TRUE(p.status.demoMode);
  EXPECT_FALSE(p.status.recordingOn);
  // Start-up wrote the two settings files with their records still absent: defaults in memory.
  EXPECT_EQ(p.store.settings, testing::defaultSettings());
  EXPECT_TRUE(std::filesystem::exists(home.path("VANTORIX.CFG")));
  EXPECT_TRUE(std::filesystem::exists(home.path("SENSORS.CFG")));
  // elsewhere is the current directory, so an empty folder proves every file went beside the
  // program.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.dir())) << "nothing is written where the program was started";
}

// The menu and help data come from the build folder; the test is skipped without them.
TEST_F(StartUpTest, DemoIntroductionIsFoundBesideTheProgramWhateverTheCurrentDirectory) {
  const std::filesystem::path help = std::filesystem::path(VANTORIX_HOME_DIR) / "VANTORIX.HLP";
  if (!std::filesystem::exists(help) || !std::filesystem::exists(home.path("VANTORIX.MNU")))
    GTEST_SKIP() << "the program folder has no data files";
  std::filesystem::copy_file(help, home.path("VANTORIX.HLP"));
  std::vector<int> windowsAtWait;
  m.onWait = [&](HeadlessMachine& hm) {
    windowsAtWait.push_back(p.windows.windowCount());
    // Escape at the second wait closes the introduction window, and Alt+X at the third ends the
    // run. Index 0 is the banner wait.
    if (windowsAtWait.size() == 2) hm.type(PcKey::character(27));
    if (windowsAtWait.size() == 3) hm.type(kAltX);
  };
  const auto result = start("/d");
  ASSERT_TRUE(result.exit.has_value()) << "idle: " << result.idle;
  ASSERT_GE(windowsAtWait.size(), 3U);
  EXPECT_EQ(windowsAtWait[1], 1) << "the introduction window is open at the first key wait after the banner";
  EXPECT_EQ(windowsAtWait[2], 0);
}

// The key is queued before start, so the banner wait ends at once and the clock does not move. The
// key then stays queued and is read by the monitor after the first server has been sampled.
TEST_F(StartUpTest, KeyDuringTheBannerCutsTheWaitAndStaysQueued) {
  m.type(kAltX);
  const std::int64_t started = m.nowMs();
  const auto result = start("/D");
  ASSERT_TRUE(result.exit.has_value());
  EXPECT_EQ(m.nowMs(), started);
  EXPECT_EQ(p.servers.slots[1].sampleCount, 1) << "Alt+X acted after the first server";
  EXPECT_EQ(p.servers.slots[2].sampleCount, 0);
}

// /h takes effect only on a 43-row display: 8 servers, sensor row 42 and a 43-row page. Otherwise
// the program keeps 4 servers, sensor row 23 and 25 rows, even when /H was given.
TEST_F(StartUpTest, HighResolutionOnlyWhenTheDisplayHasFortyThreeRows) {
  struct Case { bool has43; const char* tail; int maxServers, sensorRow, rows; bool recording; };
  for (const Case& c : std::vector<Case>{{true, "/h/d/r", 8, 42, 43, true}, {false, "/H/D", 4, 23, 25, false},
                                         {true, "/D", 4, 23, 25, false}}) {
    // Each case uses a fresh machine and program, with Alt+X typed in advance so start-up ends as
    // soon as the monitor reads keys.
    HeadlessMachine hm;
    hm.exePath = home.path("vantorix");
    hm.has43Rows = c.has43;
    hm.type(kAltX);
    Program prog(hm);
    const auto result = runUntilEnd([&] { startUp(prog, c.tail); });
    ASSERT_TRUE(result.exit.has_value()) << c.tail;
    EXPECT_EQ(prog.status.maxServers, c.maxServers) << c.tail;
    EXPECT_EQ(prog.status.sensorRow, c.sensorRow) << c.tail;
    EXPECT_EQ(hm.page.rows(), c.rows) << c.tail;
    EXPECT_EQ(prog.status.recordingOn, c.recording) << c.tail;
    if (std::filesystem::exists(home.path("VANTORIX.MNU"))) {
      // Menu entry [2][1] carries the check mark exactly when recording is on; it is checked only
      // when the menu file was copied.
      EXPECT_EQ(prog.menu.entries[2][1].kind, c.recording ? kind::kCheckedItem : kind::kItem) << c.tail;
    }
  }
}

// The menu is loaded before "/?" is honoured, so its error replaces the usage screen and the
// banner's first row.
TEST_F(StartUpTest, MissingMenuFileEndsWithItsMessageOverTheBanner) {
  std::filesystem::remove(home.path("VANTORIX.MNU"));
  const auto result = start("/?");
  ASSERT_TRUE(result.exit.has_value());
  EXPECT_NE(result.exit->status, 0);
  EXPECT_TRUE(result.exit->keepScreen);
  EXPECT_EQ(m.page.rowText(1).substr(0, 32), "Error loading VANTORIX.MNU file ");
  EXPECT_EQ(m.page.rowText(7).substr(0, 10), std::string(10, ' ')) << "no usage screen without the menu file";
}

TEST_F(StartUpTest, SettingsFileThatCannotBeOpenedEndsWithItsNameAndReason) {
  // A directory with the file's name makes opening it fail; the error line must name the file and
  // a reason mentioning a directory.
  std::filesystem::create_directory(home.path("VANTORIX.CFG"));
  const auto result = start("/D");
  ASSERT_TRUE(result.exit.has_value());
  EXPECT_NE(result.exit->status, 0);
  // Unlike the menu error, this failure does not keep the screen.
  EXPECT_FALSE(result.exit->keepScreen);
  EXPECT_NE(result.exit->errorLine.find("VANTORIX.CFG"), std::string::npos) << result.exit->errorLine;
  EXPECT_NE(result.exit->errorLine.find("directory"), std::string::npos) << result.exit->errorLine;
}

TEST_F(StartUpTest, SensorFileThatCannotBeOpenedEndsToo) {
  std::filesystem::create_directory(home.path("SENSORS.CFG"));
  const auto result = start("/D");
  ASSERT_TRUE(result.exit.has_value());
  EXPECT_NE(result.exit->status, 0);
  EXPECT_NE(result.exit->errorLine.find("SENSORS.CFG"), std::string::npos) << result.exit->errorLine;
}

TEST_F(StartUpTest, AFolderOfOnesOwnHoldsTheFilesInsteadOfTheProgramFolder) {
  testing::TempHome own;
  // VANTORIX_HOME_DIR is a string literal, so adjacent literals join into one path.
  std::filesystem::copy_file(VANTORIX_HOME_DIR "/VANTORIX.MNU", own.path("VANTORIX.MNU"));
  std::filesystem::copy_file(VANTORIX_HOME_DIR "/VANTORIX.HLP", own.path("VANTORIX.HLP"));
  // Start-up can only succeed here if the menu is read from the files folder.
  std::filesystem::remove(home.path("VANTORIX.MNU"));  // the program folder alone would stop start-up
  m.env["VANTORIX_HOME"] = own.dir();
  std::vector<int> windowsAtWait;
  m.onWait = [&](HeadlessMachine& hm) {
    windowsAtWait.push_back(p.windows.windowCount());
    if (windowsAtWait.size() == 2) hm.type(PcKey::character(27));
    if (windowsAtWait.size() == 3) hm.type(kAltX);
  };
  const auto result = start("/d");
  ASSERT_TRUE(result.exit.has_value()) << "idle: " << result.idle;
  EXPECT_EQ(result.exit->status, 0) << result.exit->errorLine;
  ASSERT_GE(windowsAtWait.size(), 3U);
  EXPECT_EQ(windowsAtWait[1], 1) << "the introduction comes from the help file of that folder";
  // Settings files are created in the files folder and none in the program folder.
  EXPECT_TRUE(std::filesystem::exists(own.path("VANTORIX.CFG")));
  EXPECT_TRUE(std::filesystem::exists(own.path("SENSORS.CFG")));
  EXPECT_FALSE(std::filesystem::exists(home.path("VANTORIX.CFG")));
  EXPECT_FALSE(std::filesystem::exists(home.path("SENSORS.CFG")));
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.dir()));
}

// A files folder that does not exist ends start-up with status 1 and this exact line, before any
// settings file is written.
TEST_F(StartUpTest, AFolderOfOnesOwnThatIsMissingStopsStartUpNamingIt) {
  m.env["VANTORIX_HOME"] = home.path("gone");
  const auto result = start("/D");
  ASSERT_TRUE(result.exit.has_value());
  EXPECT_EQ(result.exit->status, 1);
  EXPECT_EQ(result.exit->errorLine, "vantorix: VANTORIX_HOME " + home.path("gone") + ": no such folder");
  EXPECT_FALSE(std::filesystem::exists(home.path("VANTORIX.CFG"))) << "nothing written in the program folder";
}

}  // namespace
}  // namespace vx
