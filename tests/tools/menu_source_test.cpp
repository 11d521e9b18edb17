#include "tools/menu_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "core/program.h"
#include "menus/menu_file.h"
#include "platform/headless/headless_machine.h"

namespace vx::tools {
namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const char* const kColours = R"(barAttr 0x70
barSelectedAttr 0x1F
barHotAttr 0x74
barFrame 0
menuAttr 0x70
menuSelectedAttr 0x1F
menuHotAttr 116
menuFrame 1
separatorAttr 0x70
pointerAttr 0x70
menuShadow -3
)";

std::vector<std::uint8_t> compileOrFail(const std::string& source) {
  const MenuSourceResult r = compileMenuSource(source);
  for (const std::string& f : r.faults) ADD_FAILURE() << f;
  return encodeMenuFile(r.image);
}

// Source to binary, binary back to source, and that source to the same binary.
void expectRoundTrip(const std::string& source) {
  const std::vector<std::uint8_t> first = compileOrFail(source);
  const MenuFileResult decoded = decodeMenuFile(first);
  ASSERT_TRUE(decoded.image) << decoded.fault;
  const std::string dumped = dumpMenuSource(*decoded.image);
  EXPECT_EQ(compileOrFail(dumped), first) << dumped;
}

TEST(MenuSource, RoundTripsEveryKindOfValue) {
  expectRoundTrip(std::string(kColours) + R"(bar 2
reserved 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F FF
menu 0
  0 none - 0 "Frame \"title\""
  1 none - 0 ""
  2 none - 0 "HELP\\A.HLP"
  3 none - 0 ".HLP"
menu 1 width 40     # a width of its own
  0 item '-' 1 "Dash"
  1 checked '#' -32768 " Hash \x80\xFB"
  2 shaded ' ' 32767 ""
  3 7 '\x00' 0 "kind seven"
menu 2
  0 item x 1 "Ex"
  1 blank - 2 "" # trailing comment
  2 inactive '\'' 3 "apostrophe"
menu 3
  0 item Z 0 "Off the bar"
)");
}

TEST(MenuSource, ComputesWidthsFromTheItemsNotTheTitle) {
  const MenuSourceResult r = compileMenuSource(std::string(kColours) + "bar 1\nmenu 0\n 0 none - 0 \"\"\nmenu 1\n"
                                               " 0 item L 0 \"A very long title\"\n 1 item a 0 \" abc\"\n"
                                               " 2 item b 0 \" abcdef\"\n");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.image.menus[1].width, 7);
  EXPECT_EQ(r.image.menus[0].width, 0);
}

TEST(MenuSource, BadSourcesAreRefusedWithTheirLineNumbers) {
  const std::string head = std::string(kColours) + "bar 1\nmenu 0\n  0 none - 0 \"x\"\nmenu 1\n  0 item F 0 \"File\"\n";
  ASSERT_EQ(std::count(head.begin(), head.end(), '\n'), 16) << "the cases below start on line 17";
  struct Case {
    std::string tail;
    std::string expected;  // a fragment of the first fault
  };
  const std::vector<Case> cases = {
      {"  1 bogus - 0 \"x\"\n", "line 17: unknown kind 'bogus'"},
      {"  1 item xy 0 \"x\"\n", "line 17: the hot key 'xy'"},
      {"  1 item x 40000 \"x\"\n", "line 17: the help screen '40000'"},
      {"  1 item x 0 x\n", "line 17: an entry is"},
      {"  1 item x 0 \"open\n", "line 17: the text has no closing \""},
      {"  1 item x 0 \"\\q\"\n", "line 17: unknown escape"},
      {"  2 item x 0 \"x\"\n", "line 17: entry 2 out of order"},
      {"menu 3\n", "line 17: menu 3 out of order"},
      {"barAttr 0x10\n", "line 17: barAttr is already set on line 1"},
      {"bar 11\n", "line 17: bar needs"},
      {"colour 1\n", "line 17: unknown keyword 'colour'"},
      {"\n\n  1 item x 0 \"caf\xC3\xA9\"\n", "line 19: a character outside ASCII"},
      {"  1 item x 0 \"" + std::string(256, 'a') + "\"\n", "line 17: the text is longer than 255"},
      {"menu 2\n", "line 17: menu 2 has no entries"},
  };
  for (const Case& c : cases) {
    const MenuSourceResult r = compileMenuSource(head + c.tail);
    ASSERT_FALSE(r.ok()) << c.tail;
    EXPECT_NE(r.faults.front().find(c.expected), std::string::npos) << r.faults.front() << " | wanted " << c.expected;
  }

  // Limits of the table: 31 entries, 10 bar menus, titles within the bar.
  std::string many = head;
  for (int k = 1; k <= 31; ++k) many += "  " + std::to_string(k) + " item x 0 \"x\"\n";
  EXPECT_NE(compileMenuSource(many).faults.front().find("entries run from 0 to 30"), std::string::npos);
  std::string wide = std::string(kColours) + "bar 1\nmenu 0\n  0 none - 0 \"\"\nmenu 1\n  0 item W 0 \"" +
                     std::string(79, 'W') + "\"\n";
  EXPECT_NE(compileMenuSource(wide).faults.front().find("runs past column 80"), std::string::npos);
  const MenuSourceResult missing = compileMenuSource("bar 0\nmenu 0\n 0 none - 0 \"\"\n");
  EXPECT_NE(missing.faults.front().find("barAttr is never set"), std::string::npos);
}

// A line with a fault gets one message, and the lines after it are checked as if it had been right: an entry
// keeps its place in the numbering, a menu line opens its menu.
TEST(MenuSource, OneFaultGivesOneMessage) {
  const std::string head = std::string(kColours) + "bar 1\nmenu 0\n  0 none - 0 \"x\"\nmenu 1\n  0 item F 0 \"File\"\n";
  ASSERT_EQ(std::count(head.begin(), head.end(), '\n'), 16) << "the cases below start on line 17";
  const std::string rest = "  2 item y 0 \"y\"\n  3 item z 0 \"z\"\n";
  struct Case {
    std::string tail;
    std::vector<std::string> faults;
  };
  const std::vector<Case> cases = {
      {"  1 item x 0 \"open\n" + rest, {"line 17: the text has no closing \""}},
      {"  1 item x 0 \"caf\xC3\xA9\"\n" + rest, {"line 17: a character outside ASCII: write it as \\xNN (code page 437)"}},
      {"  1 item x 0 \"a\" \"b\"\n" + rest, {"line 17: an entry is: number, kind, hot key, help screen, \"text\""}},
      {"  1 item # 0 \"#\"\n" + rest,
       {"line 17: an unquoted # starts a comment: write the hot key # as '#'"}},
      {"  1 bogus x 0 \"x\"\n" + rest,
       {"line 17: unknown kind 'bogus' (separator, shaded, blank, inactive, item, checked, none or a code 0-255)"}},
      {"  1 item x 0 \"x\"\n  3 item z 0 \"z\"\n  4 item w 0 \"w\"\n",
       {"line 18: entry 3 out of order: the next entry is 2"}},
      {"menu two\n  0 item T 0 \"Two\"\n  1 item x 0 \"x\"\n", {"line 17: menu needs its number"}},
      {"menu 3\n  0 item T 0 \"Two\"\n  1 item x 0 \"x\"\nmenu 4\n  0 item U 0 \"U\"\n",
       {"line 17: menu 3 out of order: the next menu is 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(compileMenuSource(head + c.tail).faults, c.faults);
  }
}

// Menus that the program could not show as they are are refused at the line that makes them so.
TEST(MenuSource, PullDownsAndTitlesThatDoNotFitTheScreenAreRefusedWithTheirLine) {
  auto source = [](const std::string& barFrame, const std::string& menuLine, const std::string& title,
                   int items) {
    std::string s = std::string(kColours) + "bar 1\nmenu 0\n  0 none - 0 \"\"\n" + menuLine + "\n  0 item F 0 \"" +
                    title + "\"\n";
    s.replace(s.find("barFrame 0"), 10, "barFrame " + barFrame);
    for (int k = 1; k <= items; ++k) s += "  " + std::to_string(k) + " item x 0 \" x\"\n";
    return s;
  };
  // Lines 1-11 colours, 12 bar, 13-14 menu 0, 15 menu 1, 16 its title, 17.. its items.
  struct Case {
    const char* what;
    std::string source;
    std::string fault;  // a fragment of the one fault
  };
  const std::vector<Case> cases = {
      {"width 255", source("0", "menu 1 width 255", "File", 2), "line 15: the pull-down of menu 1 runs past column 80"},
      {"width 0", source("0", "menu 1 width 0", "File", 2), "line 15: menu 1 is 0 wide but its longest item text is 2"},
      {"30 items", source("0", "menu 1", "File", 30), "line 46: the pull-down of menu 1 runs past row 25"},
      {"a 110-character item", source("0", "menu 1", "File", 1) + "  2 item w 0 \"" + std::string(110, 'w') + "\"\n",
       "line 18: the pull-down of menu 1 runs past column 80"},
      {"a framed bar's title in column 80", source("1", "menu 1", std::string(78, 'T'), 1),
       "line 16: the bar title of menu 1 runs past column 79"},
  };
  for (const Case& c : cases) {
    const MenuSourceResult r = compileMenuSource(c.source);
    ASSERT_EQ(r.faults.size(), 1u) << c.what;
    EXPECT_NE(r.faults.front().find(c.fault), std::string::npos) << c.what << ": " << r.faults.front();
  }
  EXPECT_TRUE(compileMenuSource(source("1", "menu 1", std::string(77, 'T'), 1)).ok()) << "a title ending in column 79";
  EXPECT_TRUE(compileMenuSource(source("0", "menu 1", "File", 21)).ok()) << "21 items end on row 24, the shadow on 25";
}

// Hot keys that compile but cannot work as written are warned about at their line, and the menu is made all the
// same: a bar hot key in lower case or blank can never be typed, and an item's hot key that is not in its text
// (in that case) chooses it with no letter showing.
TEST(MenuSource, HotKeysThatCannotBeTypedOrShowNoLetterAreWarnedAboutAtTheirLine) {
  const std::string head = std::string(kColours) + "bar 1\nmenu 0\n  0 none - 0 \"x\"\nmenu 1\n";
  ASSERT_EQ(std::count(head.begin(), head.end(), '\n'), 15) << "the cases below start on line 16";
  struct Case {
    std::string tail;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {"  0 item f 0 \"File\"\n  1 item O 0 \" Open\"\n",
       {"line 16: warning: the bar hot key f of menu 1 is in lower case and can never be typed: keys are taken in "
        "upper case (write F)"}},
      {"  0 item - 0 \"File\"\n  1 item O 0 \" Open\"\n",
       {"line 16: warning: menu 1 has no bar hot key: its title is reached only with the arrow keys (space moves "
        "along the bar)"}},
      {"  0 item F 0 \"File\"\n  1 item o 0 \" Open\"\n  2 checked Q 0 \" Exit\"\n  3 inactive '#' 0 \" Note\"\n",
       {"line 17: warning: the hot key o of menu 1, entry 1 does not occur in its text (upper and lower case differ): "
        "no letter shows it",
        "line 18: warning: the hot key Q of menu 1, entry 2 does not occur in its text (upper and lower case differ): "
        "no letter shows it",
        "line 19: warning: the hot key '#' of menu 1, entry 3 does not occur in its text (upper and lower case "
        "differ): no letter shows it"}},
      // Keys that do their work: a lower-case item key in its text (typed in either case), an item without a hot
      // key, rows that are not items, and a title without items.
      {"  0 item F 0 \"File\"\n  1 item p 0 \" Open\"\n  2 item - 0 \"Close\"\n  3 separator x 0 \"\"\n"
       "  4 blank y 0 \"\"\n  5 none z 0 \"\"\n",
       {}},
      {"  0 item Z 0 \"Zero\"\n", {}},
      // A menu past the bar never shows.
      {"  0 item F 0 \"File\"\nmenu 2\n  0 item f 0 \"file\"\n  1 item q 0 \" Open\"\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    const MenuSourceResult r = compileMenuSource(head + c.tail);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.warnings, c.warnings);
  }
}

// The tool as the build runs it: a warning names the source and the line, and the menu file is written.
TEST(MenuTools, WarningsNameTheLineAndTheFileIsWrittenAllTheSame) {
  const std::string vxmenu = VANTORIX_HOME_DIR "/../tools/vxmenu";
  ASSERT_TRUE(std::filesystem::exists(vxmenu)) << "the default build makes the tools";
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vxm_tools_warning-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string d = dir.string() + "/";
  std::ofstream(d + "menu.txt") << kColours << "bar 1\nmenu 0\n  0 none - 0 \"x\"\nmenu 1\n  0 item f 0 \"File\"\n";
  const int status = std::system((vxmenu + " " + d + "menu.txt -o " + d + "menu.mnu 2>" + d + "err.txt").c_str());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readText(d + "err.txt"), d + "menu.txt: line 16: warning: the bar hot key f of menu 1 is in lower case and "
                                         "can never be typed: keys are taken in upper case (write F)\n");
  const std::string written = readText(d + "menu.mnu");
  EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.end()),
            encodeMenuFile(compileMenuSource(readText(d + "menu.txt")).image));
  std::filesystem::remove_all(dir);
}

TEST(ShippedMenu, CompilesRoundTripsAndLoadsWithTheBarTheProgramExpects) {
  const std::string source = readText(VANTORIX_SOURCE_DIR "/data/menu.txt");
  ASSERT_FALSE(source.empty());
  expectRoundTrip(source);
  const std::vector<std::uint8_t> bytes = compileOrFail(source);
  EXPECT_EQ(compileMenuSource(source).warnings, std::vector<std::string>{});

  HeadlessMachine m;
  Program p(m);
  p.menu.clearMenu(true);
  ASSERT_TRUE(p.menu.loadMenuBytes(bytes));
  const MenuTable& t = p.menu;
  ASSERT_EQ(t.barMenuCount, 4);
  EXPECT_EQ(t.texts[1][0], "VANTORIX");
  EXPECT_EQ(t.texts[2][0], "File");
  EXPECT_EQ(t.texts[3][0], "Options");
  EXPECT_EQ(t.texts[4][0], "Sensors");
  EXPECT_EQ(t.colours.barAttr, 0x70);
  auto selectable = [&](int menu, int item) {
    const std::uint8_t k = t.entries[static_cast<std::size_t>(menu)][static_cast<std::size_t>(item)].kind;
    return k == kind::kItem || k == kind::kCheckedItem;
  };
  // File: recording switch, a row without a command, the shell, exit.
  EXPECT_EQ(t.headers[2].lastItem, 4);
  EXPECT_TRUE(t.entries[2][1].kind == kind::kItem || t.entries[2][1].kind == kind::kCheckedItem);
  EXPECT_FALSE(selectable(2, 2));
  EXPECT_TRUE(selectable(2, 3));
  EXPECT_TRUE(selectable(2, 4));
  EXPECT_EQ(t.headers[3].lastItem, 3);
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(selectable(3, k)) << k;
  EXPECT_EQ(t.headers[4].lastItem, 6);
  for (int k = 1; k <= 6; ++k) {
    EXPECT_TRUE(selectable(4, k)) << k;
    EXPECT_NE(t.texts[4][static_cast<std::size_t>(k)].find(static_cast<char>('A' + k - 1)), std::string::npos);
  }
  // Every selectable item's hot key is unique in its menu and shows in its text (either case).
  for (int menu = 1; menu <= 4; ++menu) {
    std::string keys;
    for (int k = 1; k <= t.headers[static_cast<std::size_t>(menu)].lastItem; ++k) {
      if (!selectable(menu, k)) continue;
      const char key = static_cast<char>(t.entries[static_cast<std::size_t>(menu)][static_cast<std::size_t>(k)].hotKey);
      EXPECT_NE(t.texts[static_cast<std::size_t>(menu)][static_cast<std::size_t>(k)].find(key), std::string::npos);
      EXPECT_EQ(keys.find(static_cast<char>(std::toupper(key))), std::string::npos) << menu << "." << k;
      keys += static_cast<char>(std::toupper(key));
    }
  }
  // Pull-downs fit beside the bar: a window of width + 4 from under the title's first letter.
  int titleColumn = 2;
  for (int menu = 1; menu <= 4; ++menu) {
    EXPECT_LE(titleColumn + 1 + t.headers[static_cast<std::size_t>(menu)].width + 4, 80);
    EXPECT_LE(t.headers[static_cast<std::size_t>(menu)].lastItem + 2 + 1, 24);
    titleColumn += static_cast<int>(t.texts[static_cast<std::size_t>(menu)][0].size()) + 2;
  }
  EXPECT_EQ(trimRight(p.status.helpSource.fileName), "VANTORIX.HLP");

  // The build's own copy in the program folder is this very file.
  ASSERT_TRUE(std::filesystem::exists(VANTORIX_HOME_DIR "/VANTORIX.MNU")) << "the default build makes the menu file";
  const std::string built = readText(VANTORIX_HOME_DIR "/VANTORIX.MNU");
  EXPECT_EQ(std::vector<std::uint8_t>(built.begin(), built.end()), bytes);
}

}  // namespace
}  // namespace vx::tools
