/*
 * Help source text is compiled into the binary help file, and these tests check the result against
 * the program's own reader and viewer. They cover the cells and colours the markup gives, a dump
 * of the file that compiles back to the same bytes, and the faults the compiler reports with their
 * line numbers, including help lines that could not show whole. A HeadlessMachine running a
 * Program opens the compiled file through the help viewer to check what appears on the page. The
 * shipped help and menu sources are checked against each other. The vxhelp and vxmenu command-line
 * tools are run as the build runs them, with their exit status and error text checked.
 */
#include "tools/help_source.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core/program.h"
#include "menus/menu_file.h"
#include "platform/headless/headless_machine.h"
#include "screen/screen_file.h"
#include "tools/menu_source.h"

namespace vx::tools {
namespace {

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, which the
// shipped-help test asserts against.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each compile fault is reported as a non-fatal failure. Whatever bytes were produced are still
// returned, so the caller can go on comparing.
std::vector<std::uint8_t> compileOrFail(const std::string& source) {
  const HelpSourceResult r = compileHelpSource(source);
  for (const std::string& f : r.faults) ADD_FAILURE() << f;
  return r.file;
}

// Compiles the source, dumps the bytes back to text and recompiles that text. The second file must
// match the first byte for byte, which tests the dump as much as the compiler.
void expectRoundTrip(const std::string& source) {
  const std::vector<std::uint8_t> first = compileOrFail(source);
  const HelpDumpResult dumped = dumpHelpFile(first);
  ASSERT_EQ(dumped.fault, "");
  EXPECT_EQ(compileOrFail(dumped.text), first) << dumped.text;
}

const char* const kScreenHead = "screen 0\n  mode 0\n  colour white on blue\n  area 5 10 4 20\n";

TEST(HelpSource, MarkupBecomesCellsInTheirColours) {
  // Two text lines of a 20-wide area give 40 cells. "{{" puts one brace at cell 4, "{#196*3}"
  // fills cells 5 to 7 with byte 0xC4, and {fill} pads cells 8 to 19 with blanks.
  const std::vector<std::uint8_t> file =
      compileOrFail(std::string(kScreenHead) + "|A{yellow}B{black on red}C{/}D{{{#196*3}{lightcyan}{fill}\n|\n");
  const HelpScreenResult read = readHelpScreen(file, 0, true);
  ASSERT_TRUE(read.screen);
  const auto& c = read.screen->cells;
  ASSERT_EQ(c.size(), 40u);
  EXPECT_EQ(c[0], (TextCell{'A', 0x1F}));
  EXPECT_EQ(c[1], (TextCell{'B', 0x1E}));  // a foreground alone keeps the background
  EXPECT_EQ(c[2], (TextCell{'C', 0x40}));
  // {/} returns to the window's colour, white on blue, given in the screen head.
  EXPECT_EQ(c[3], (TextCell{'D', 0x1F}));
  EXPECT_EQ(c[4], (TextCell{'{', 0x1F}));
  EXPECT_EQ(c[7], (TextCell{0xC4, 0x1F}));
  EXPECT_EQ(c[8], (TextCell{' ', 0x1B}));   // {fill} in the current colour
  EXPECT_EQ(c[19], (TextCell{' ', 0x1B}));
  EXPECT_EQ(c[20], (TextCell{' ', 0x1F}));  // an empty line: blanks in the window's colour
  const ScreenHeader& h = read.screen->header;
  EXPECT_EQ(h.mode(), 0);
  // With no frame setting, a mode 0 screen gets frame style 1. lines counts the text lines, while
  // height comes from the area.
  EXPECT_EQ(h.frameStyle(), 1);
  EXPECT_EQ(h.lines, 2);
  EXPECT_EQ(h.height, 4);
}

TEST(HelpSource, RoundTripsColoursBlanksAndMarkerBytes) {
  // The dump must reproduce escaped braces, blink, marker bytes as cells (including 0 and 255),
  // trailing coloured blanks, {fill}, empty and leading-blank lines, numeric colours, and gaps
  // between screen numbers.
  expectRoundTrip("screen 0\n  colour white on blue\n  area 5 10 6 40\n"
                  "|plain {{brace} {blink yellow on magenta}blinking{/} end\n"
                  "|{darkgrey on black}08{#26}{#26*2}{/} {#0}{#255*4}\n"  // marker bytes as cells
                  "|trailing coloured blanks{red on green}{#32*3}\n"
                  "|{white on red}{fill}\n"
                  "|\n"
                  "|   leading blanks\n"
                  "screen 3\n  mode 1\n  frame 14\n  shadow 3\n  effect 9\n  helpline 2\n  colour 0x8E\n"
                  "  area 4 4 2 32\n|x\n|y\n|z\n"
                  "screen 5\n  mode 3\n  frame 0\n  colour lightgrey on black\n  area 1 1 25 80\n");
}

TEST(HelpSource, UndefinedNumbersPointAtScreenZero) {
  const std::vector<std::uint8_t> file =
      compileOrFail(std::string(kScreenHead) + "|zero\nscreen 2\n  area 5 10 1 10\n|two\n");
  // Screens 0 and 2 are defined, and count is the highest number. The offsets run from 0 to count,
  // so index 2 is valid. Screen 1 is undefined and points at screen 0's offset.
  const std::optional<ScreenDirectory> dir = readScreenDirectory(file);
  ASSERT_TRUE(dir);
  EXPECT_EQ(dir->count, 2);
  EXPECT_EQ(dir->offsets[1], dir->offsets[0]);
  EXPECT_NE(dir->offsets[2], dir->offsets[0]);
}

TEST(HelpSource, BadSourcesAreRefusedWithTheirLineNumbers) {
  struct Case {
    std::string source;
    std::string expected;
  };
  const std::string head = kScreenHead;  // lines 1-4
  const std::vector<Case> cases = {
      {head + "|" + std::string(21, 'x') + "\n", "line 5: the line is 21 characters long; the area is 20 wide"},
      {head + "|{purple}x\n", "line 5: {purple} is not a colour"},
      {head + "|{yellow x\n", "line 5: a { without its }"},
      {head + "|{#300}\n", "line 5: {#300} is not"},
      {head + "|caf\xC3\xA9\n", "line 5: a character outside ASCII"},
      {head + "|a\tb\n", "line 5: a tab"},
      {head + "|x\n  mode 1\n", "line 6: 'mode' after the screen's text lines"},
      {"screen 0\n  mode 0\n|x\n", "line 3: a text line before the screen's area line"},
      {"|x\n", "line 1: a text line outside a screen"},
      {head + "  mode 4\n", "line 5: mode is 0, 1, 2 or 3"},
      {head + "  colour pink\n", "line 5: colour is"},
      {head + "  shadow 5\n", "line 5: shadow is"},
      {head + "  bogus 1\n", "line 5: unknown setting 'bogus'"},
      {head + "screen 0\n", "line 5: screen 0 is already defined on line 1"},
      {"screen 1\n  area 5 10 4 20\n", "screen 0 is missing"},
      {"screen 0\n  area 1 10 4 20\n", "line 1: screen 0: the window (rows 0-5"},
      {"screen 0\n  area 5 10 4 71\n", "does not fit on the 25 x 80 page"},
      {"screen 0\n  shadow 2\n  area 5 10 4 70\n", "shadow would fall off the page"},
      // The window stack keeps a shadowed window off column 1 and row 25 by moving it, away from its text.
      {"screen 0\n  shadow 2\n  area 2 2 4 20\n", "line 1: screen 0: the window stack would move the window"},
      {"screen 0\n  mode 2\n  shadow 2\n  area 3 1 4 20\n", "line 1: screen 0: the window stack would move"},
      {"screen 0\n  shadow 3\n  helpline on\n  area 5 10 18 20\n", "line 1: screen 0: the window stack would move"},
      {"screen 0\n  mode 3\n  area 1 1 25 80\n" + [] {
         std::string lines;
         for (int i = 0; i < 57; ++i) lines += "|x\n";
         return lines;
       }(),
       "57 lines of 80 cells exceed the viewer's 4502 cells"},
  };
  // Each bad source must fail, and its first fault must contain the wanted text. Later faults are
  // not checked.
  for (const Case& c : cases) {
    const HelpSourceResult r = compileHelpSource(c.source);
    ASSERT_FALSE(r.ok()) << c.source;
    EXPECT_NE(r.faults.front().find(c.expected), std::string::npos) << r.faults.front() << " | wanted " << c.expected;
  }
}

// A help line that could not show whole is refused at its helpline line: without a frame its separator would
// fall on the text's last row and be drawn over, and a scrolling window of 33 columns or fewer has no room for
// both "ESC - Cancel" and the scroll keys.
TEST(HelpSource, HelpLinesThatCannotShowWholeAreRefusedAtTheirLine) {
  auto source = [](const std::string& mode, const std::string& area) {
    return "screen 0\n  mode " + mode + "\n  helpline on\n  colour white on blue\n  area " + area + "\n|text\n";
  };
  struct Case {
    std::string source;
    std::vector<std::string> faults;
  };
  // A window is two columns wider than its area because of the frame. Area 31 gives 33 columns,
  // short of 34 for a scrolling window, and area 13 gives 15, short of 16 for a fixed one.
  const std::vector<Case> cases = {
      {source("2", "5 20 5 30"),
       {"line 3: screen 0: a help line needs a frame: in mode 2 its separator would lie on the text's last row, under "
        "the text (use mode 0 or 1, or helpline off)"}},
      {source("3", "5 20 5 30"),
       {"line 3: screen 0: a help line needs a frame: in mode 3 its separator would lie on the text's last row, under "
        "the text (use mode 0 or 1, or helpline off)"}},
      {source("1", "5 20 5 31"),
       {"line 3: screen 0: a scrolling window with a help line needs 34 columns or more, this one has 33: \"ESC - "
        "Cancel\" and the scroll keys would overlap (make the area 32 wide or more)"}},
      {source("1", "5 20 5 4"),
       {"line 3: screen 0: a scrolling window with a help line needs 34 columns or more, this one has 6: \"ESC - "
        "Cancel\" and the scroll keys would overlap (make the area 32 wide or more)"}},
      // The setting is reported where it stands, after the mode and the area too.
      {"screen 0\n  mode 2\n  area 5 20 5 30\n  helpline 3\n|text\n",
       {"line 4: screen 0: a help line needs a frame: in mode 2 its separator would lie on the text's last row, under "
        "the text (use mode 0 or 1, or helpline off)"}},
      {source("0", "5 20 5 13"),
       {"line 3: screen 0: a window with a help line needs 16 columns or more, this one has 15: \"ESC - Cancel\" "
        "would run over its frame (make the area 14 wide or more)"}},
      {source("0", "5 20 5 5"),
       {"line 3: screen 0: a window with a help line needs 16 columns or more, this one has 7: \"ESC - Cancel\" "
        "would run over its frame (make the area 14 wide or more)"}},
      {source("1", "5 20 5 32"), {}},
      {source("0", "5 20 5 14"), {}},
      {source("0", "5 20 5 31"), {}},
      {"screen 0\n  mode 2\n  helpline off\n  area 5 20 5 30\n|text\n", {}},
      {"screen 0\n  mode 1\n  area 5 20 5 10\n|text\n", {}},
  };
  // An empty fault vector means the source is accepted. Areas 32 and 14 are the narrowest that
  // pass.
  for (const Case& c : cases) EXPECT_EQ(compileHelpSource(c.source).faults, c.faults) << c.source;
}

// What the compiler takes shows its help line whole: the separator under the text, "ESC - Cancel", and on a
// scrolling screen the scroll keys, even in the narrowest window that has room for both.
TEST(HelpSource, AcceptedHelpLinesShowWholeInTheViewer) {
  // The folder name carries the process id so that runs at the same time do not share files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vxh_help_line-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    std::string mode;
    int width;
    int scrollKeysColumn;  // 0: none
  };
  // scrollKeysColumn is 1-based, so the substring starts one column earlier.
  for (const Case& c : std::vector<Case>{{"1", 32, 24}, {"1", 60, 52}, {"0", 20, 0}, {"0", 14, 0}}) {
    SCOPED_TRACE("mode " + c.mode + ", width " + std::to_string(c.width));
    const std::vector<std::uint8_t> file = compileOrFail("screen 0\n  mode " + c.mode +
                                                         "\n  helpline on\n  colour white on blue\n  area 5 10 3 " +
                                                         std::to_string(c.width) + "\n|one\n|two\n|three\n|four\n");
    // Each case overwrites LINE.HLP before the viewer opens it.
    std::ofstream(dir / "LINE.HLP", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    HeadlessMachine m;
    Program p(m);
    p.status.helpSource.fileName = padRight("LINE.HLP", 12);
    // The help source's file name and folder are padded to fixed widths of 12 and 52, and the
    // folder keeps its trailing slash.
    p.status.helpSource.directory = padRight(dir.string() + "/", 52);
    TextPage shown = m.page;
    // The viewer goes idle once its window is drawn. The handler copies the page at that moment
    // and types Esc, so showHelp returns.
    m.onIdle = [&](HeadlessMachine& machine) {
      shown = machine.page;
      machine.type(PcKey::character(27));
    };
    p.help.showHelp(0, p.status.helpSource);
    // The text on rows 5-7 from column 10; the window's frame round it from row 4, column 9.
    EXPECT_EQ(shown.rowText(7).substr(9, 5), "three");
    // The separator fills every text column on row 8, directly below the three text rows from row
    // 5.
    for (int column = 10; column < 10 + c.width; ++column)
      EXPECT_EQ(shown.cell(8, column), (TextCell{0xC4, 0x19})) << "separator, column " << column;
    EXPECT_EQ(shown.rowText(9).substr(11, 12), "ESC - Cancel");
    // The right frame stays whole on the help line's row.
    EXPECT_EQ(shown.cell(9, 10 + c.width), shown.cell(7, 10 + c.width));
    if (c.scrollKeysColumn != 0) {
      EXPECT_EQ(shown.rowText(9).substr(static_cast<std::size_t>(c.scrollKeysColumn - 1), 16),
                "\x18, \x19, PgUp, PgDn");
    }
  }
  std::filesystem::remove_all(dir);
}

// A line with a fault gets one message; the lines after it are checked as if it had been right.
TEST(HelpSource, OneFaultGivesOneMessage) {
  struct Case {
    std::string source;
    std::vector<std::string> faults;
  };
  const std::string screen1 = "screen 1\n  mode 1\n  area 5 10 4 20\n|one\n";
  // After the duplicate screen 0 or the unreadable screen number, the following screen 1 is still
  // checked as normal and gives no second fault.
  const std::vector<Case> cases = {
      {std::string(kScreenHead) + "|zero\nscreen 0\n  mode 1\n  area 5 10 4 20\n|again\n" + screen1,
       {"line 6: screen 0 is already defined on line 1"}},
      {std::string(kScreenHead) + "|zero\nscreen x\n  mode 1\n  area 5 10 4 20\n|x\n" + screen1,
       {"line 6: screen needs its number, 0 to 9999"}},
  };
  for (const Case& c : cases) EXPECT_EQ(compileHelpSource(c.source).faults, c.faults) << c.source;
}

// The screens the program asks for: every help number of the menu, the fields' 4-7, and 12 for demo mode.
TEST(ShippedHelp, CompilesRoundTripsAndHoldsEveryScreenTheProgramShows) {
  // VANTORIX_SOURCE_DIR is provided by the build and points at the data sources.
  const std::string source = readText(VANTORIX_SOURCE_DIR "/data/help.txt");
  ASSERT_FALSE(source.empty());
  expectRoundTrip(source);
  const std::vector<std::uint8_t> file = compileOrFail(source);
  const std::optional<ScreenDirectory> dir = readScreenDirectory(file);
  ASSERT_TRUE(dir);

  const MenuSourceResult menu = compileMenuSource(readText(VANTORIX_SOURCE_DIR "/data/menu.txt"));
  ASSERT_TRUE(menu.ok());
  // The help numbers wanted are screen 0, the fields' 4 to 7, the demo's 12, and each entry's help
  // index in every menu after the first, except entries of kind 125.
  std::set<int> wanted = {0, 4, 5, 6, 7, 12};
  for (std::size_t m = 1; m < menu.image.menus.size(); ++m)
    for (const MenuFileEntry& e : menu.image.menus[m].entries)
      if (e.kind != 125) wanted.insert(e.helpIndex);
  bool scrolls = false;
  for (int n : wanted) {
    // The directory holds offsets for 0 to count, so any higher number would fall outside it.
    ASSERT_LE(n, dir->count) << n;
    if (n != 0) {
      // Apart from screen 0, a number sharing screen 0's offset was never defined.
      EXPECT_NE(dir->offsets[static_cast<std::size_t>(n)], dir->offsets[0]) << "screen " << n << " is missing";
    }
    const HelpScreenResult s = readHelpScreen(file, n, true);
    ASSERT_TRUE(s.screen) << n;
    const ScreenHeader& h = s.screen->header;
    EXPECT_TRUE(h.helpLine() != 0) << n;
    // A mode 1 screen scrolls when it stores more lines than its area is high.
    if (h.mode() == 1 && s.screen->storedLines > h.height) scrolls = true;
  }
  EXPECT_TRUE(scrolls) << "at least one long screen scrolls";
  EXPECT_EQ(readHelpScreen(file, 12, true).screen->header.mode(), 0);

  // Framed screens keep a blank column before the right frame on every line.
  for (int n = 0; n <= dir->count; ++n) {
    // Numbers that fall back to screen 0 are skipped. Modes 2 and 3 have no frame, as the help
    // line faults show, so they are skipped too.
    if (n > 0 && dir->offsets[static_cast<std::size_t>(n)] == dir->offsets[0]) continue;
    const HelpScreenResult s = readHelpScreen(file, n, true);
    ASSERT_TRUE(s.screen) << n;
    const ScreenHeader& h = s.screen->header;
    if (h.mode() > 1) continue;
    for (int line = 0; line < s.screen->storedLines; ++line)
      EXPECT_EQ(s.screen->cells[static_cast<std::size_t>((line + 1) * h.width - 1)].ch, ' ')
          << "screen " << n << ", line " << line + 1 << " touches the frame";
  }

  // The build's own copy, named by the menu file, is this very file.
  const std::string builtPath = VANTORIX_HOME_DIR "/" + trimRight(menu.image.menus[0].entries[2].text);
  ASSERT_TRUE(std::filesystem::exists(builtPath)) << "the default build makes " << builtPath;
  // The built file must equal the bytes compiled here, so the build and this compiler agree.
  EXPECT_EQ(readText(builtPath), std::string(file.begin(), file.end()));
}

// The demo introduction through the viewer, from the files the build puts in the program folder.
TEST(ShippedHelp, DemoIntroductionShowsInAWindowAndEscClosesIt) {
  const std::string source = readText(VANTORIX_SOURCE_DIR "/data/help.txt");
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vxh_shipped_demo-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::vector<std::uint8_t> file = compileOrFail(source);
  std::ofstream(dir / "VANTORIX.HLP", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

  HeadlessMachine m;
  Program p(m);
  p.status.helpSource.fileName = padRight("VANTORIX.HLP", 12);
  p.status.helpSource.directory = padRight(dir.string() + "/", 52);
  std::string shown;
  m.onIdle = [&](HeadlessMachine& machine) {
    // All 25 rows are captured while the demo screen is open, before Esc closes it.
    for (int r = 1; r <= 25; ++r) shown += machine.page.rowText(r) + "\n";
    machine.type(PcKey::character(27));
  };
  // showHelp returns 0 here. With no windows left afterwards, Esc closed everything the viewer
  // opened.
  EXPECT_EQ(p.help.showHelp(12, p.status.helpSource), 0);
  EXPECT_NE(shown.find("demo mode"), std::string::npos);
  EXPECT_NE(shown.find("Alt+1"), std::string::npos);
  EXPECT_NE(shown.find("ESC - Cancel"), std::string::npos);
  EXPECT_EQ(p.windows.windowCount(), 0);
  std::filesystem::remove_all(dir);
}

// The command-line tools, as the build runs them: errors name the line and end with a non-zero status.
TEST(HelpTools, CommandLineReportsFaultsAndRoundTrips) {
  // The tools sit beside the program folder and are built only by the default target. When they
  // are missing, the test is skipped rather than failed.
  const std::string tools = VANTORIX_HOME_DIR "/../tools/";
  if (!std::filesystem::exists(tools + "vxhelp") || !std::filesystem::exists(tools + "vxmenu"))
    GTEST_SKIP() << "the tools are built with the default target";
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vxh_tools_cli-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string d = dir.string() + "/";
  std::ofstream(d + "bad.txt") << "screen 0\n  area 5 10 4 20\n|{nocolour}\n";
  const int bad = std::system((tools + "vxhelp " + d + "bad.txt -o " + d + "bad.bin 2>" + d + "err.txt").c_str());
  EXPECT_NE(bad, 0);
  EXPECT_NE(readText(d + "err.txt").find("bad.txt: line 3:"), std::string::npos);
  // A source that fails to compile leaves no output file behind.
  EXPECT_FALSE(std::filesystem::exists(d + "bad.bin"));

  const std::string src = VANTORIX_SOURCE_DIR "/data/";
  auto run = [](const std::string& command) { return std::system(command.c_str()); };
  EXPECT_EQ(run(tools + "vxmenu " + src + "menu.txt -o " + d + "a.mnu"), 0);
  EXPECT_EQ(run(tools + "vxmenu --dump " + d + "a.mnu -o " + d + "menu.txt"), 0);
  EXPECT_EQ(run(tools + "vxmenu " + d + "menu.txt -o " + d + "b.mnu"), 0);
  // Compiling, dumping and recompiling the menu gives the same bytes.
  EXPECT_EQ(readText(d + "a.mnu"), readText(d + "b.mnu"));
  // With --menu and --dir, vxhelp writes VANTORIX.HLP into that folder, where the dump below reads
  // it.
  EXPECT_EQ(run(tools + "vxhelp " + src + "help.txt --menu " + d + "a.mnu --dir " + d), 0);
  EXPECT_EQ(run(tools + "vxhelp --dump " + d + "VANTORIX.HLP > " + d + "help.txt"), 0);
  EXPECT_EQ(run(tools + "vxhelp " + d + "help.txt -o " + d + "b.hlp"), 0);
  EXPECT_FALSE(readText(d + "b.hlp").empty());
  EXPECT_EQ(readText(d + "VANTORIX.HLP"), readText(d + "b.hlp"));
  std::filesystem::remove_all(dir);
}

// Input that cannot be read (a folder, a missing file) ends either tool with one line naming the file and the
// reason, and status 1.
TEST(HelpTools, UnreadableInputGivesOneLineNamingTheFileAndTheReason) {
  const std::string tools = VANTORIX_HOME_DIR "/../tools/";
  // Unlike the test above, a missing tool fails this test outright.
  ASSERT_TRUE(std::filesystem::exists(tools + "vxhelp") && std::filesystem::exists(tools + "vxmenu"))
      << "the default build makes the tools";
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vxh_tools_unreadable-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "folder");
  const std::string d = dir.string() + "/";
  const std::string folder = d + "folder", missing = d + "missing.txt", help = VANTORIX_SOURCE_DIR "/data/help.txt";
  struct Case {
    std::string arguments;
    std::string file;
    std::string reason;
  };
  std::vector<Case> cases = {
      {"vxmenu " + folder + " -o " + d + "out", folder, "Is a directory"},
      {"vxmenu --dump " + folder, folder, "Is a directory"},
      {"vxhelp " + folder + " -o " + d + "out", folder, "Is a directory"},
      {"vxhelp --dump " + folder, folder, "Is a directory"},
      {"vxhelp " + help + " --menu " + folder + " --dir " + d, folder, "Is a directory"},
      {"vxmenu " + missing + " -o " + d + "out", missing, "No such file or directory"},
      {"vxhelp --dump " + missing, missing, "No such file or directory"},
      {"vxhelp " + help + " --menu " + missing + " --dir " + d, missing, "No such file or directory"},
  };
  if (geteuid() != 0) {  // the superuser reads any file
    std::ofstream(d + "locked.txt") << "bar 0\n";
    // Clearing every permission bit makes the file unreadable, so the tool gets Permission denied.
    std::filesystem::permissions(d + "locked.txt", std::filesystem::perms::none);
    cases.push_back({"vxmenu " + d + "locked.txt -o " + d + "out", d + "locked.txt", "Permission denied"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // stdout is discarded and stderr is kept in err.txt, so only the error text is checked.
    const int status = std::system((tools + c.arguments + " >/dev/null 2>" + d + "err.txt").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = readText(d + "err.txt");
    // Exactly one newline in the error text means a single line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(c.file + ": " + c.reason), std::string::npos) << err;
  }
  // No case is allowed to create the output file.
  EXPECT_FALSE(std::filesystem::exists(d + "out"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vx::tools
