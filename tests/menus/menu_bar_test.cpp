/*
 * Tests the menu bar's keyboard handling and drawing against a small menu table built in the
 * fixture. Each run feeds scripted keys to pullDownMenu from a start position. It then checks the
 * position code left behind (menu × 100 + item, 0 when the menu is left) and the last exit key.
 * Callbacks set on m.onWait read the screen and the window stack at every key wait, so layout and
 * highlighting are checked while the menu is still open. Some tests load a menu file image or call
 * drawMenuItem, separatorChars and nextHotKeyItem directly.
 */
#include "menus/menu_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus/menu_file.h"
#include "tests/menus/dialog_fixture.h"

namespace vx {
namespace {

using namespace dialogtest;  // keys, the fixture and its file helpers

// Movement and help keys sent as scan codes rather than characters, for the scripted key lists
// below.
const PcKey kUp = sc(scan::kUp), kDown = sc(scan::kDown), kLeft = sc(scan::kLeft), kRight = sc(scan::kRight),
            kHome = sc(scan::kHome), kEnd = sc(scan::kEnd), kF1 = sc(scan::kF1);

// All eight attribute values differ, so each attribute read back from the page tells which colour
// role drew the cell.
constexpr int kBarAttr = 0x70, kBarSelected = 0x1F, kBarHot = 0x74, kMenuAttr = 0x30, kMenuSelected = 0x4F,
              kMenuHot = 0x3E, kSeparatorAttr = 0x3B, kPointerAttr = 0x3C;

// Replaces the standard menu with a table whose rows cover each case the menu bar distinguishes.
class MenuBarTest : public dialogtest::DialogTest {
 protected:
  MenuBarTest() {
    MenuTable& t = p.menu;
    // The table is cleared first, so menu widths and last items start from nothing and grow only
    // through set().
    t.clearMenu(true);
    MenuColours& c = t.colours;
    c.barAttr = kBarAttr;
    c.barSelectedAttr = kBarSelected;
    c.barHotAttr = kBarHot;
    c.barFrame = 0;
    c.menuAttr = kMenuAttr;
    c.menuSelectedAttr = kMenuSelected;
    c.menuHotAttr = kMenuHot;
    c.menuFrame = 1;
    c.separatorAttr = kSeparatorAttr;
    c.pointerAttr = kPointerAttr;
    // The bar has frame style 0 (a single row) and the pull-downs have style 1. The hand-built
    // entries give these cases: VANTORIX has no items; File has a separator at item 2; Options has
    // a lower-case bar hot key; Sensors has four items sharing hot key A (one checked, one
    // inactive) plus Kiwi, whose hot key z is not in its text; Dead has no selectable item at all.
    c.menuShadow = 1;
    set(0, 0, ' ', ' ', 0, "Menu Title");
    set(1, 0, ' ', 'V', 1, "VANTORIX");
    set(2, 0, ' ', 'F', 2, "File");
    set(2, 1, kind::kItem, 'R', 21, "Record");
    set(2, 2, kind::kSeparator, ' ', 0, "");
    set(2, 3, kind::kItem, 'S', 23, "Shell");
    set(2, 4, kind::kItem, 'x', 24, "Exit");
    set(3, 0, ' ', 'o', 3, "Options");  // stored in lower case: cannot be typed
    set(3, 1, kind::kItem, 'A', 31, "Alpha");
    set(3, 2, kind::kItem, 'B', 32, "Beta");
    set(3, 3, kind::kItem, 'G', 33, "Gamma");
    set(4, 0, ' ', 'S', 4, "Sensors");
    set(4, 1, kind::kItem, 'A', 41, "Apple");
    set(4, 2, kind::kCheckedItem, 'a', 42, "Avocado");
    set(4, 3, kind::kInactiveItem, 'A', 43, "Apricot");
    set(4, 4, kind::kItem, 'A', 44, "Almond");
    set(4, 5, kind::kItem, 'z', 45, "Kiwi");
    set(5, 0, ' ', 'D', 5, "Dead");
    set(5, 1, kind::kSeparator, ' ', 0, "");
    set(5, 2, kind::kInactiveItem, 'G', 0, "Gone");
    set(5, 3, kind::kShadedRow, ' ', 0, "");
    set(5, 4, kind::kBlankRow, ' ', 0, "");
    // Menus 1 to 5 are on the bar; menu 0 holds only the title, which a framed bar shows on its
    // top row.
    t.lastMenu = 5;
    t.barMenuCount = 5;
  }

  // Writes one entry and keeps the menu header consistent with it: lastItem grows to the highest
  // item set, and width grows to the longest item text. For File, Record (6 characters) sets width
  // 6, which becomes a pull-down window 10 wide.
  void set(int menu, int item, std::uint8_t k, char hot, int help, const std::string& text) {
    MenuTable& t = p.menu;
    const auto mi = static_cast<std::size_t>(menu), ii = static_cast<std::size_t>(item);
    // Item 0 is the menu's title, whose kind is left as cleared.
    if (item != 0) t.entries[mi][ii].kind = k;
    t.entries[mi][ii].hotKey = static_cast<std::uint8_t>(hot);
    t.entries[mi][ii].helpIndex = static_cast<std::int16_t>(help);
    t.texts[mi][ii] = text;
    if (item > t.headers[mi].lastItem) t.headers[mi].lastItem = static_cast<std::int16_t>(item);
    // Titles are left out of the width, so a long title never widens its pull-down.
    if (item > 0 && static_cast<int>(text.size()) > t.headers[mi].width)
      t.headers[mi].width = static_cast<std::int16_t>(text.size());
  }

  // Runs the menu from a start position with scripted keys; the page afterwards must be the page before.
  int run(int start, const std::vector<PcKey>& typed) {
    // pullDownMenu takes the position by reference and leaves the chosen code, or 0 on leaving, in
    // it.
    std::int16_t position = static_cast<std::int16_t>(start);
    const auto before = runScripted(typed, "the menu", [&] { p.menuBar.pullDownMenu(position); });
    // -1 matches no expected code, so a run that could not be scripted also fails its case.
    if (!before) return -1;
    expectSamePage(*before, m.page);
    return position;
  }
};

// One keyboard scenario: the start code, the keys, the code expected afterwards and the expected
// lastExitKey (27 after Esc leaves, 0 after a choice).
struct MenuCase {
  const char* name;
  int start;
  std::vector<PcKey> keys;
  int want;
  int wantExitKey;
};

// Start codes below 100 select menu 1 on the bar (0 gives 100 and 2 gives 102). A hot-key case
// traced: from 401, typing a gives Avocado (402); typing A from 402 skips the inactive Apricot
// (403) and ends on Almond (404). An item hot key chooses at once, without Enter.
TEST_F(MenuBarTest, KeysChooseAsTheTablesSay) {
  const std::vector<MenuCase> cases{
      {"Enter on a title without items returns at once", 0, {kEnter}, 100, 0},
      {"Enter on a title with items opens its pull-down on item 1", 0, {kRight, kEnter, kEnter}, 201, 0},
      {"302 opens Options on item 2", 302, {kEnter}, 302, 0},
      {"a separator at the start position settles on the next item", 202, {kEnter}, 203, 0},
      {"an item past the last starts at item 1", 399, {kEnter}, 301, 0},
      {"Down on a title without items shows the placeholder", 0, {kDown, kEnter}, 101, 0},
      {"the placeholder keeps the start item", 2, {kEnter}, 102, 0},
      {"Esc in the placeholder leaves the menu", 0, {kDown, kEsc}, 0, 27},
      {"Esc twice leaves from a pull-down", 201, {kEsc, kEsc}, 0, 27},
      {"Esc in a pull-down goes back to the bar", 201, {kEsc, kRight, kEnter, kEnter}, 301, 0},
      {"space moves right on the bar", 0, {ch(' '), kEnter, kEnter}, 201, 0},
      {"space moves down in a pull-down past a separator", 201, {ch(' '), kEnter}, 203, 0},
      {"Up wraps to the last item", 201, {kUp, kEnter}, 204, 0},
      {"Down wraps to the first item", 204, {kDown, kEnter}, 201, 0},
      {"Up skips a separator", 203, {kUp, kEnter}, 201, 0},
      {"Down skips an inactive item", 402, {kDown, kEnter}, 404, 0},
      {"Home and End", 203, {kHome, kEnter}, 201, 0},
      {"End", 201, {kEnd, kEnter}, 204, 0},
      {"an all-unselectable pull-down ignores the movement keys", 501, {kDown, kUp, kHome, kEnd, ch(' '), kEnter}, 503, 0},
      {"Left on the bar wraps to the last menu", 0, {kLeft, kEnter, kEnter}, 503, 0},
      {"Right on the bar wraps to the first menu", 0, {kRight, kRight, kRight, kRight, kRight, kEnter}, 100, 0},
      {"Home and End on the bar", 300, {kEnd, kLeft, kHome, kRight, kEnter, kEnter}, 201, 0},
      {"Up does nothing on the bar", 0, {kUp, kEnter}, 100, 0},
      {"Left from the placeholder opens the last menu", 101, {kLeft, kEnter}, 503, 0},
      {"Right from a pull-down opens the next on item 1", 303, {kRight, kEnter}, 401, 0},
      {"Right from the last menu wraps to the placeholder", 501, {kRight, kEnter}, 101, 0},
      {"a shared item hot key takes the next such item", 401, {ch('a')}, 402, 0},
      {"the next one skips inactive items", 402, {ch('A')}, 404, 0},
      {"from the last one it wraps to the first", 404, {ch('a')}, 401, 0},
      {"an item hot key absent from its text still chooses", 401, {ch('Z')}, 405, 0},
      {"an item hot key stored in lower case can be typed", 201, {ch('X')}, 204, 0},
      {"a key that is no hot key changes nothing", 401, {ch('k'), kEnter}, 401, 0},
      {"a bar hot key opens its pull-down", 0, {ch('f'), kEnter}, 201, 0},
      {"a bar hot key stored in lower case cannot be typed", 0, {ch('o'), kEnter}, 100, 0},
      {"a bar hot key of a menu without items returns at once", 200, {ch('V')}, 100, 0},
      {"from the placeholder a bar hot key opens that menu", 101, {ch('F'), kEnter}, 201, 0},
      {"in a pull-down with items bar hot keys do nothing", 301, {ch('F'), kEnter}, 301, 0},
      {"an item hot key wins over the same bar hot key", 201, {ch('s')}, 203, 0},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    // 99 is no value the menu sets, so each case proves lastExitKey was written.
    p.status.lastExitKey = 99;
    EXPECT_EQ(run(c.start, c.keys), c.want);
    EXPECT_EQ(p.status.lastExitKey, c.wantExitKey);
  }
}

// The bar row begins with two spaces and separates the titles by two spaces, so VANTORIX occupies
// columns 3-10 and File starts at column 13. One wait comes before Right and one before Esc, which
// makes two snapshots.
TEST_F(MenuBarTest, BarLayoutAndTitleHighlight) {
  std::vector<std::string> rows;
  std::vector<std::vector<int>> attrs;
  m.onWait = [&](HeadlessMachine&) {
    rows.push_back(m.page.rowText(1));
    std::vector<int> a;
    for (int c = 1; c <= 80; ++c) a.push_back(attrAt(1, c));
    attrs.push_back(a);
  };
  EXPECT_EQ(run(0, {kRight, kEsc}), 0);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "  VANTORIX  File  Options  Sensors  Dead" + std::string(40, ' '));
  // attrs is indexed from 0, so column c is at c - 1.
  for (int c = 3; c <= 10; ++c) EXPECT_EQ(attrs[0][static_cast<std::size_t>(c - 1)], kBarSelected) << c;
  EXPECT_EQ(attrs[0][12], kBarHot) << "first character of File";
  EXPECT_EQ(attrs[0][13], kBarAttr);
  EXPECT_EQ(attrs[0][0], kBarAttr);
  EXPECT_EQ(attrs[0][79], kBarAttr);
  // After Right: VANTORIX drawn normally, File highlighted from its first character.
  EXPECT_EQ(attrs[1][2], kBarHot);
  // Once VANTORIX is no longer selected, its hot letter V is marked again. The selected File is
  // highlighted from its first character with no hot mark.
  EXPECT_EQ(attrs[1][3], kBarAttr);
  for (int c = 13; c <= 16; ++c) EXPECT_EQ(attrs[1][static_cast<std::size_t>(c - 1)], kBarSelected) << c;
  EXPECT_EQ(p.status.lastExitKey, 27);
}

// The File pull-down opens under its title at row 2 and column 13. It is 6 high (4 items plus the
// frame) and 10 wide (width 6 plus the frame and one blank on each side).
TEST_F(MenuBarTest, PullDownGeometryItemsAndHighlight) {
  WindowRecord w;
  std::vector<std::string> rowsSeen;
  m.onWait = [&](HeadlessMachine&) {
    w = p.windows.top();
    rowsSeen.clear();
    // Columns 13-22, the whole window width, on rows 2-7.
    for (int r = 2; r <= 7; ++r) rowsSeen.push_back(m.page.rowText(r).substr(12, 10));
  };
  EXPECT_EQ(run(201, {kEnter}), 201);
  EXPECT_EQ(w.row, 2);
  EXPECT_EQ(w.column, 13) << "under the first character of File";
  EXPECT_EQ(w.height, 6);
  EXPECT_EQ(w.width, 10);
  EXPECT_EQ(w.frameStyle, 1);
  EXPECT_EQ(w.shadowStyle, 1);
  ASSERT_EQ(rowsSeen.size(), 6u);
  // rowsSeen[0] is the top frame, and substr(1, 8) skips the left frame cell.
  EXPECT_EQ(rowsSeen[1].substr(1, 8), " Record ");
  // Style 1's separator begins and ends with the tee characters from separatorChars, so it meets
  // the side lines.
  EXPECT_EQ(rowsSeen[2], "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4") << "separator joined to the frame";
  EXPECT_EQ(rowsSeen[4].substr(1, 8), " Exit   ");

  // Highlight and hot-key letters, seen at the second key (Down from Record to Shell).
  std::vector<int> shellAttrs, recordAttrs;
  // Every wait overwrites these values, so after Down and Enter they hold the page at the last
  // wait, which comes after Down. On row 5 (Shell), column 14 is the leading blank, column 15 the
  // S and column 21 the right end of the text area.
  int exitHot = 0, exitText = 0, separatorAttr = 0;
  m.onWait = [&](HeadlessMachine&) {
    shellAttrs = {attrAt(5, 14), attrAt(5, 15), attrAt(5, 21)};
    recordAttrs = {attrAt(3, 14), attrAt(3, 15), attrAt(3, 16)};
    // Exit begins at column 15, so its x is at column 16.
    exitHot = attrAt(6, 16);
    exitText = attrAt(6, 15);
    separatorAttr = attrAt(4, 13);
  };
  EXPECT_EQ(run(201, {kDown, kEnter}), 203);
  EXPECT_EQ(shellAttrs, (std::vector<int>{kMenuSelected, kMenuSelected, kMenuSelected}));
  EXPECT_EQ(recordAttrs, (std::vector<int>{kMenuAttr, kMenuHot, kMenuAttr})) << "highlight removed; R marked";
  EXPECT_EQ(exitHot, kMenuHot) << "the lower-case x of Exit is its hot key, found case-sensitively";
  EXPECT_EQ(exitText, kMenuAttr);
  EXPECT_EQ(separatorAttr, kMenuAttr) << "framed styles draw separators in the menu attribute";
}

// A menu file whose Sensors pull-down would pass the right edge where it opens, with an item longer than its
// width: it loads, the window stack moves the pull-down left, and the item is cut at the window's frame.
TEST_F(MenuBarTest, APullDownPastTheEdgeLoadsAndIsDrawnWhereTheWindowStackPutsIt) {
  // Builds one menu for the file image. The title entry takes its hot key from its first
  // character. Each item takes it from its second, after the leading blank.
  const auto menu = [](std::uint8_t width, std::vector<std::string> texts) {
    MenuFileMenu m{width, {}};
    for (std::size_t k = 0; k < texts.size(); ++k)
      m.entries.push_back(MenuFileEntry{k == 0 ? std::uint8_t{' '} : kind::kItem,
                                        static_cast<std::uint8_t>(texts[k][k == 0 ? 0 : 1]), 0, texts[k]});
    return m;
  };
  MenuFileImage image;
  image.colours = {0x70, 0x1F, 0x74, 0, 0x70, 0x1F, 0x74, 1, 0x70, 0x70, 2};
  image.barMenuCount = 4;
  // Menu 0 is the title. The 71-character item is longer than Sensors' stated width of 60.
  image.menus = {menu(0, {"Menu Title"}), menu(10, {"VANTORIX", " About"}), menu(10, {"File", " Exit"}),
                 menu(10, {"Options", " Alert"}),
                 menu(60, {"Sensors", " Sensor A...", " " + std::string(70, 'L')})};
  // Encoding and loading the file must succeed even though the pull-down cannot fit where it
  // opens.
  ASSERT_TRUE(p.menu.loadMenuBytes(encodeMenuFile(image)));
  std::vector<std::string> rows;
  m.onWait = [&](HeadlessMachine&) {
    if (rows.empty())
      for (int r = 2; r <= 6; ++r) rows.push_back(m.page.rowText(r));
  };
  EXPECT_EQ(run(401, {kEsc, kEsc}), 0);
  // Asked for at column 28 (under "Sensors"), 64 wide with its frame and a shadow: moved to column 16.
  ASSERT_EQ(rows.size(), 5u);
  // substr(15, 64) covers columns 16-79: the 62 interior cells plus the two side lines. The shadow
  // then takes column 80, the last on the row.
  EXPECT_EQ(rows[0].substr(15, 64), "\xDA" + std::string(62, '\xC4') + "\xBF");
  EXPECT_EQ(rows[1].substr(15, 64), "\xB3  Sensor A..." + std::string(49, ' ') + "\xB3");
  // The long item fills the interior and stops at the right frame, with none of it drawn over the
  // frame.
  EXPECT_EQ(rows[2].substr(15, 64), "\xB3  " + std::string(60, 'L') + "\xB3");
  EXPECT_EQ(rows[3].substr(15, 64), "\xC0" + std::string(62, '\xC4') + "\xD9");
}

// The checked Avocado (item 2) is opened selected under each frame style. Styles 0 and 9-12 draw
// the pointer character 16 in the pointer attribute in the first interior cell. Style 1 leaves a
// blank there in the selected attribute. The check mark 251 follows in the selected attribute in
// every style.
TEST_F(MenuBarTest, CheckedItemAndPointerOfSidelessFrames) {
  for (int style : {0, 9, 10, 11, 12, 1}) {
    SCOPED_TRACE(style);
    p.menu.colours.menuFrame = static_cast<std::int16_t>(style);
    std::uint8_t pointer = 0, check = 0;
    int pointerAttr = 0, checkAttr = 0;
    m.onWait = [&](HeadlessMachine&) {
      const WindowRecord& w = p.windows.top();
      // Item 1 is on w.row + 1, so w.row + 2 is the row of item 2.
      pointer = m.page.cell(w.row + 2, w.column + 1).ch;
      pointerAttr = attrAt(w.row + 2, w.column + 1);
      check = m.page.cell(w.row + 2, w.column + 2).ch;
      checkAttr = attrAt(w.row + 2, w.column + 2);
    };
    EXPECT_EQ(run(402, {kEnter}), 402);
    EXPECT_EQ(check, 251);
    EXPECT_EQ(checkAttr, kMenuSelected);
    // Style 1 is the only case without the pointer.
    if (style == 1) {
      EXPECT_EQ(pointer, ' ');
      EXPECT_EQ(pointerAttr, kMenuSelected);
    } else {
      EXPECT_EQ(pointer, 16);
      EXPECT_EQ(pointerAttr, kPointerAttr);
    }
  }
}

// With bar frame style 2 the bar becomes a framed window. The title is centred on row 1 (columns
// 36-45), the menu titles sit on row 2, and pull-downs start one row lower.
TEST_F(MenuBarTest, FramedBarGeometry) {
  p.menu.colours.barFrame = 2;
  std::string row1, row2;
  WindowRecord pull;
  int windows = 0;
  m.onWait = [&](HeadlessMachine&) {
    row1 = m.page.rowText(1);
    row2 = m.page.rowText(2);
    windows = p.windows.windowCount();
    pull = p.windows.top();
  };
  EXPECT_EQ(run(201, {kEnter}), 201);
  EXPECT_EQ(windows, 2);
  EXPECT_EQ(row2.substr(2, 16), "VANTORIX  File  ");
  EXPECT_EQ(row1.substr(35, 10), "Menu Title");
  // The pull-down opens one row below the titles, on the bar's bottom frame row.
  EXPECT_EQ(pull.row, 3) << "the pull-down's top edge lies on the bar's bottom edge";
  EXPECT_EQ(pull.column, 13);

  // The placeholder of a menu without items: two cells at the right end of the title row.
  m.onWait = [&](HeadlessMachine&) { pull = p.windows.top(); };
  // A menu without items opens a two-cell placeholder at columns 78-79 of the titles' row, inside
  // the bar's frame.
  EXPECT_EQ(run(101, {kEnter}), 101);
  EXPECT_EQ(pull.row, 2);
  EXPECT_EQ(pull.column, 78);
  EXPECT_EQ(pull.width, 2);
}

// On the one-row bar the placeholder is a single cell at column 79 of row 1, drawn in the bar
// attribute.
TEST_F(MenuBarTest, OneRowBarPlaceholder) {
  WindowRecord pull;
  int windows = 0;
  m.onWait = [&](HeadlessMachine&) {
    pull = p.windows.top();
    windows = p.windows.windowCount();
  };
  EXPECT_EQ(run(101, {kEnter}), 101);
  EXPECT_EQ(windows, 2);
  EXPECT_EQ(pull.row, 1);
  EXPECT_EQ(pull.column, 79);
  EXPECT_EQ(pull.height, 1);
  EXPECT_EQ(pull.attribute, kBarAttr);
}

// Help is chosen by the helpIndex of whatever is selected. Start 0 is VANTORIX (1), 200 is File
// (2), 203 is Shell (23), and the VANTORIX placeholder uses its title's index (1). seen[1] is the
// wait while the help screen is up, since the first wait comes before F1.
TEST_F(MenuBarTest, F1ShowsTheHelpOfTheTitleOrTheItem) {
  for (int n : {1, 2, 23}) dialogtest::writeHelpScreen(home, n);
  struct Case {
    int start;
    std::string want;
    int escapes;  // after the one that closes the help: 1 from the bar or a placeholder, 2 from a pull-down
  };
  for (const Case& c : std::vector<Case>{{0, "HELP1", 1}, {200, "HELP2", 1}, {203, "HELP23", 2}, {101, "HELP1", 1}}) {
    SCOPED_TRACE(c.start);
    std::vector<std::string> seen;
    // writeHelpScreen's screen n is read back by the text "HELP" + n at row 10, column 10.
    m.onWait = [&](HeadlessMachine&) { seen.push_back(textAt(10, 10, static_cast<int>(c.want.size()))); };
    std::vector<PcKey> typed{kF1, kEsc};
    for (int i = 0; i < c.escapes; ++i) typed.push_back(kEsc);
    EXPECT_EQ(run(c.start, typed), 0);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[1], c.want);
  }
  m.onWait = nullptr;
  // Without a help screen F1 shows nothing and the menu goes on.
  EXPECT_EQ(run(301, {kF1, kEnter}), 301);
  EXPECT_EQ(p.status.lastExitKey, 0);
}

// Menu 6 is drawn row by row into a window at row 5, column 10. Each row's interior is columns
// 11-17, with the text beginning at column 12.
TEST_F(MenuBarTest, DrawMenuItemByKind) {
  set(6, 1, kind::kItem, 't', 0, "Item");
  set(6, 2, kind::kCheckedItem, 'h', 0, "Check");
  set(6, 3, kind::kInactiveItem, 'n', 0, "Inact");
  set(6, 4, kind::kShadedRow, ' ', 0, "");
  set(6, 5, kind::kBlankRow, ' ', 0, "xx");
  set(6, 6, 'Z', ' ', 0, "Other");
  set(6, 7, kind::kItem, 'Q', 0, "Nohot");
  // The patterned page makes any cell the draw skips visible as a mismatch.
  patternPage();
  p.windows.openWindow(5, 10, 9, 9, kMenuAttr, 1, 0, 0);
  for (int i = 1; i <= 7; ++i) p.menuBar.drawMenuItem(6, i, kMenuAttr, kMenuHot, kSeparatorAttr, 1);
  struct Row {
    int item;
    std::string text;
    int hotColumn;  // 0: none
  };
  const std::string shade(7, '\xB0');
  // Item 1's t, item 2's h and item 3's n all sit at column 13. The inactive item is still drawn
  // with its hot letter. The check mark replaces Check's first letter. The blank row and the
  // unknown kind 'Z' ignore their text. Nohot's hot key Q is absent from its text, so no cell is
  // marked.
  for (const Row& r : std::vector<Row>{{1, " Item  ", 13},
                                       {2, " \xFBheck ", 13},
                                       {3, " Inact ", 13},
                                       {4, shade, 0},
                                       {5, "       ", 0},
                                       {6, "       ", 0},
                                       {7, " Nohot ", 0}}) {
    SCOPED_TRACE(r.item);
    EXPECT_EQ(textAt(5 + r.item, 11, 7), r.text);
    // Cells outside the hot column are in the menu attribute, including those of the shaded row.
    for (int c = 11; c <= 17; ++c) EXPECT_EQ(attrAt(5 + r.item, c), c == r.hotColumn ? kMenuHot : kMenuAttr) << c;
  }
  // Item drawing covers only the interior, so the style 1 side line at column 10 survives.
  EXPECT_EQ(m.page.cell(6, 10).ch, 179) << "the frame is left alone";
  p.windows.closeWindow();
}

// A separator line runs from the left frame cell (column 10) to the right one (column 16) of a
// 7-wide window, so left, fill and right are each checked on screen. Styles 0 and 9-12 use the
// separator attribute and the others use the menu attribute. Styles 17, 1000 and -3 fall back to a
// plain line, and 1042 draws character 42 across.
TEST_F(MenuBarTest, SeparatorLinesFollowTheFrameStyle) {
  set(6, 1, kind::kSeparator, ' ', 0, "");
  // Menu 6 has only a separator, so set() leaves its width at 0. It is set by hand here.
  p.menu.headers[6].width = 3;
  struct Case {
    int style;
    MenuBar::SeparatorChars chars;
    int attr;
  };
  const std::vector<Case> cases{
      {0, {196, 196, 196}, kSeparatorAttr}, {1, {195, 196, 180}, kMenuAttr},  {2, {204, 205, 185}, kMenuAttr},
      {3, {199, 196, 182}, kMenuAttr},      {4, {198, 205, 181}, kMenuAttr},  {5, {176, 176, 176}, kMenuAttr},
      {6, {177, 177, 177}, kMenuAttr},      {7, {178, 178, 178}, kMenuAttr},  {8, {219, 219, 219}, kMenuAttr},
      {9, {196, 196, 196}, kSeparatorAttr}, {10, {196, 196, 196}, kSeparatorAttr},
      {11, {196, 196, 196}, kSeparatorAttr}, {12, {205, 205, 205}, kSeparatorAttr},
      {13, {195, 196, 180}, kMenuAttr},     {14, {204, 205, 185}, kMenuAttr}, {15, {195, 196, 180}, kMenuAttr},
      {16, {204, 205, 185}, kMenuAttr},     {17, {196, 196, 196}, kMenuAttr}, {1000, {196, 196, 196}, kMenuAttr},
      {-3, {196, 196, 196}, kMenuAttr},     {1042, {42, 42, 42}, kMenuAttr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    EXPECT_EQ(MenuBar::separatorChars(c.style), c.chars);
    p.windows.openWindow(5, 10, 3, 7, kMenuAttr, 1, 0, 0);
    p.menuBar.drawMenuItem(6, 1, kMenuAttr, kMenuHot, kSeparatorAttr, c.style);
    std::string want(1, static_cast<char>(c.chars.left));
    want += std::string(5, static_cast<char>(c.chars.fill));
    want += static_cast<char>(c.chars.right);
    EXPECT_EQ(textAt(6, 10, 7), want);
    for (int col = 10; col <= 16; ++col) EXPECT_EQ(attrAt(6, col), c.attr);
    p.windows.closeWindow();
  }
}

// In keys, item i's hot key is keys[i - 1]. The search goes forward from current, wraps to the
// first match, and returns current unchanged when nothing matches: in AABA, A from 4 gives 1, and
// C from 2 stays 2.
TEST(NextHotKeyItem, FindsTheNextThenTheFirstThenStays) {
  struct Case {
    std::string keys;
    char key;
    int current, want;
  };
  // An embedded zero byte counts as a key, so B is found as item 3. An empty key list keeps the
  // current item.
  const std::vector<Case> cases{{"AABA", 'A', 1, 2}, {"AABA", 'A', 2, 4}, {"AABA", 'A', 4, 1}, {"AABA", 'B', 4, 3},
                                {"AABA", 'C', 2, 2}, {"AABA", 'A', 0, 1}, {std::string("A\0B", 3), 'B', 1, 3},
                                {"", 'A', 3, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(MenuBar::nextHotKeyItem(c.keys, c.key, c.current), c.want) << c.keys << " " << c.key << " " << c.current;
}

}  // namespace
}  // namespace vx
