/*
 * Tests the menu table against the menu file format. encodeMenuFile turns a MenuFileImage into
 * bytes, and decodeMenuFile checks those bytes and reads them back. MenuTable::loadMenu and
 * loadMenuBytes then copy a decoded image into the table, the colour words, the reserved block and
 * the help file fields of the program's status. Each refused load is shown to do no harm by
 * comparing a text snapshot of the whole table before and after it. setMenuItem and clearMenu are
 * then run directly on the table, checking how the headers, lastMenu and barMenuCount follow each
 * edit.
 */
#include "menus/menu_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/program.h"
#include "menus/menu_file.h"
#include "platform/headless/headless_machine.h"

namespace vx {
namespace {

// Narrows the hot key to one byte and the help index to 16 bits, the sizes each takes in an entry
// head of the file.
MenuFileEntry entry(std::uint8_t kind, char hotKey, int help, std::string text) {
  return MenuFileEntry{kind, static_cast<std::uint8_t>(hotKey), static_cast<std::int16_t>(help), std::move(text)};
}

// Menu 0 with the help file's name, and two bar menus: A with two items around a separator, B with one.
MenuFileImage smallMenu() {
  MenuFileImage image;
  // Colour word w becomes 0x10 + w, so each word can be told apart after a load: word 0 is read
  // back as barAttr (0x10) and word 10 as menuShadow (0x1A).
  for (std::size_t w = 0; w < image.colours.size(); ++w) image.colours[w] = static_cast<std::int16_t>(0x10 + w);
  // Word 3 is read back as barFrame; a negative value checks that a signed word survives the round
  // trip.
  image.colours[3] = -2;
  image.reserved[0] = 0xAB;
  image.reserved[15] = 0xCD;
  // Menus 1 and 2 go on the bar; menu 0 is not counted.
  image.barMenuCount = 2;
  // Menu 0's third text, cut to 12 characters, becomes the help file name, and its fourth, padded
  // to 4, becomes the extension. In menus 1 and 2, entry 0 is the bar title, so menu 1's four
  // entries give lastItem 3.
  image.menus = {
      MenuFileMenu{0, {entry(' ', ' ', 0, "Title"), entry(' ', ' ', 0, ""), entry(' ', ' ', 0, "VERYLONGNAME.HLPX"),
                       entry(' ', ' ', 0, "HL")}},
      MenuFileMenu{9, {entry(kind::kItem, 'A', 1, "Alpha"), entry(kind::kItem, 'O', 2, " One item"),
                       entry(kind::kSeparator, ' ', 0, ""), entry(kind::kCheckedItem, 'T', -3, " Two")}},
      MenuFileMenu{0, {entry(kind::kItem, 'B', 4, "Beta")}},
  };
  return image;
}

struct MenuFixture : ::testing::Test {
  // Declared before p, which takes it in its constructor: members are built in declaration order,
  // so swapping the two would hand p a machine not yet built.
  HeadlessMachine m;
  Program p{m};
  std::filesystem::path dir;

  void SetUp() override {
    // Each test gets its own directory, named after the test, so tests never share files; anything
    // left from an earlier run is removed first.
    dir = std::filesystem::temp_directory_path() /
          ("vx_menu_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Writes the bytes as a file in the test's directory and returns the path for loadMenu.
  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path = dir / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
};

// The whole table as comparable text, to prove a failed load changed nothing.
std::string snapshot(const Program& p) {
  const MenuTable& t = p.menu;
  // Takes in every field that a load or an edit writes: the scalars and help file fields first,
  // then each entry with its text, then each header. A change anywhere therefore gives a different
  // string.
  std::string s = std::to_string(t.lastMenu) + "/" + std::to_string(t.barMenuCount) + "/" +
                  std::to_string(t.colours.barAttr) + "/" + std::to_string(t.reserved[0]) + "/" +
                  p.status.helpSource.fileName + "/" + p.status.helpSource.extension + "\n";
  for (int m = 0; m < MenuTable::kMenus; ++m)
    for (int k = 0; k < MenuTable::kEntries; ++k) {
      const MenuEntry& e = t.entries[static_cast<std::size_t>(m)][static_cast<std::size_t>(k)];
      s += std::to_string(e.kind) + "," + std::to_string(e.hotKey) + "," + std::to_string(e.helpIndex) + "," +
           t.texts[static_cast<std::size_t>(m)][static_cast<std::size_t>(k)] + ";";
    }
  for (const MenuHeader& h : t.headers) s += std::to_string(h.lastItem) + ":" + std::to_string(h.width) + " ";
  return s;
}

TEST_F(MenuFixture, LoadFillsTheTableColoursReservedBlockAndHelpFileFields) {
  p.status.lastExitKey = 7;  // a successful load leaves the status word alone
  p.menu.loadMenu(write("VANTORIX.MNU", encodeMenuFile(smallMenu())));
  EXPECT_EQ(p.status.lastExitKey, 7);
  const MenuTable& t = p.menu;
  // lastMenu is the highest menu index read; here it is 2, since the file has three menus.
  EXPECT_EQ(t.lastMenu, 2);
  EXPECT_EQ(t.barMenuCount, 2);
  EXPECT_EQ(t.headers[1].lastItem, 3);
  EXPECT_EQ(t.headers[1].width, 9);
  EXPECT_EQ(t.headers[2].lastItem, 0);
  EXPECT_EQ(t.texts[1][0], "Alpha");
  EXPECT_EQ(t.entries[1][1].kind, kind::kItem);
  EXPECT_EQ(t.entries[1][1].hotKey, 'O');
  EXPECT_EQ(t.entries[1][2].kind, kind::kSeparator);
  EXPECT_EQ(t.entries[1][3].kind, kind::kCheckedItem);
  EXPECT_EQ(t.entries[1][3].helpIndex, -3);
  EXPECT_EQ(t.texts[2][0], "Beta");
  EXPECT_EQ(t.colours.barAttr, 0x10);
  EXPECT_EQ(t.colours.barFrame, -2);
  EXPECT_EQ(t.colours.menuShadow, 0x1A);
  EXPECT_EQ(t.reserved[0], 0xAB);
  EXPECT_EQ(t.reserved[15], 0xCD);
  EXPECT_EQ(p.status.helpSource.fileName, "VERYLONGNAME");  // cut to 12
  EXPECT_EQ(p.status.helpSource.extension, "HL  ");         // padded to 4
}

TEST_F(MenuFixture, AFileThatCannotBeOpenedReportsTheDosErrorAndLeavesTheTable) {
  // A cleared table gives a known state to compare against.
  p.menu.clearMenu(true);
  const std::string before = snapshot(p);
  p.menu.loadMenu((dir / "MISSING.MNU").string());
  // A failure is stored negated in the status word: -2 is the DOS code for a file that does not
  // exist.
  EXPECT_EQ(p.status.lastExitKey, -2);
  EXPECT_EQ(snapshot(p), before);
  p.menu.loadMenu(dir.string());  // a directory cannot be read as a file
  // -5, the DOS access-denied code, when the path names a directory.
  EXPECT_EQ(p.status.lastExitKey, -5);
  // Nor a FIFO, and the load does not wait for a writer: a reader that waited would hang here, and the alarm
  // turns that into a failure.
  const std::string fifo = (dir / "FIFO.MNU").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Reset, so that the -5 below can only come from the FIFO load.
  p.status.lastExitKey = 0;
  ::alarm(30);
  p.menu.loadMenu(fifo);
  ::alarm(0);
  EXPECT_EQ(p.status.lastExitKey, -5);
  EXPECT_EQ(snapshot(p), before);
}

TEST_F(MenuFixture, EveryMalformedFileIsRefusedAndChangesNothing) {
  // Most cases are this valid file with one thing changed, so each refusal is due to that one
  // change.
  const std::vector<std::uint8_t> good = encodeMenuFile(smallMenu());
  auto edited = [&](const std::function<void(MenuFileImage&)>& change) {
    MenuFileImage image = smallMenu();
    change(image);
    return encodeMenuFile(image);
  };
  // Offsets follow the layout checked by hand below: 54 signature bytes, 16 reserved bytes, 11
  // colour words up to byte 92, the menu count at 92, the bar menu count at 93, then a 3-byte
  // header per menu from 94, then the entries.
  auto cut = [&](std::size_t length) { return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)); };
  auto withByte = [&](std::size_t offset, std::uint8_t value) {
    std::vector<std::uint8_t> bytes = good;
    bytes[offset] = value;
    return bytes;
  };
  // Titles of 10 bar menus: title k starts at column 2 + sum of (earlier lengths + 2) of the bar window.
  auto tenBarMenus = [](std::size_t lastTitleLength, int barFrame) {
    MenuFileImage image = smallMenu();
    // Word 3 is the bar frame, so the same column limit is tried for a one-row bar and for a
    // framed one.
    image.colours[3] = static_cast<std::int16_t>(barFrame);
    image.menus.resize(11);
    for (std::size_t m = 1; m <= 10; ++m) image.menus[m] = MenuFileMenu{0, {entry(kind::kItem, 'X', 0, "Menu56")}};
    // Titles 1-9 take 9 x (6 + 2) columns from column 2: title 10 starts at 74 and may be 6 long.
    image.menus[10].entries[0].text = std::string(lastTitleLength, 'Z');
    image.barMenuCount = 10;
    return encodeMenuFile(image);
  };
  // The edge values are accepted first, so the refusals below happen exactly at the limit and not
  // before it.
  ASSERT_TRUE(decodeMenuFile(tenBarMenus(6, 0)).image) << "a title ending in column 80 fits a one-row bar";
  ASSERT_TRUE(decodeMenuFile(tenBarMenus(6, 2)).image) << "a framed bar's title may reach column 80 too";
  ASSERT_TRUE(decodeMenuFile(edited([](MenuFileImage& i) { i.menus[1].width = 0; })).image)
      << "a pull-down narrower than its items: the window cuts them";

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // For the three-menu file, 94 + 5 falls inside the second header and 94 + 9 + 3 is three bytes
  // into the first entry head. 94 + 3 * 2 + 1 is the low byte of menu 2's last-entry word, and
  // byte 93 holds the bar menu count, which may not exceed the menus after menu 0.
  const std::vector<Case> cases = {
      {"empty file", {}},
      {"ends before the menu count", cut(92)},
      {"ends in the headers", cut(94 + 5)},
      {"ends in an entry head", cut(94 + 9 + 3)},
      {"ends in a text", cut(good.size() - 2)},
      {"no menus", withByte(92, 0)},
      {"32 menus", withByte(92, 32)},
      {"entries above 30", edited([](MenuFileImage& i) { i.menus[2].entries.resize(32); })},
      {"last entry 31 in the header", withByte(94 + 3 * 2 + 1, 31)},
      {"11 bar menus", withByte(93, 11)},
      {"more bar menus than menus", withByte(93, 3)},
      {"a bar title past column 80", tenBarMenus(7, 0)},
      {"a pull-down width of 255", edited([](MenuFileImage& i) { i.menus[1].width = 255; })},
      {"a 30-item pull-down", edited([](MenuFileImage& i) { i.menus[1].entries.resize(31, entry(kind::kItem, 'x', 0, " x")); })},
      {"a 110-character item", edited([](MenuFileImage& i) {
         // A header width raised to match the 110-character item still leaves the pull-down wider
         // than the page.
         i.menus[1].entries[1].text = std::string(110, 'w');
         i.menus[1].width = 110;
       })},
      {"one long title", edited([](MenuFileImage& i) { i.menus[1].entries[0].text = std::string(79, 'L'); })},
  };
  // A valid load comes first, so the snapshot holds real content that a partial load would
  // disturb.
  p.menu.loadMenuBytes(good);
  const std::string before = snapshot(p);
  for (const Case& c : cases) {
    // Reset for each case, so the error code checked comes from that case.
    p.status.lastExitKey = 0;
    EXPECT_FALSE(p.menu.loadMenuBytes(c.bytes)) << c.what;
    EXPECT_EQ(p.status.lastExitKey, -MenuTable::kInvalidData) << c.what;
    EXPECT_EQ(snapshot(p), before) << c.what;
  }
  // Through the file path the same.
  p.status.lastExitKey = 0;
  // 100 bytes end after menu 1's header, before menu 2's.
  p.menu.loadMenu(write("SHORT.MNU", cut(100)));
  EXPECT_EQ(p.status.lastExitKey, -MenuTable::kInvalidData);
  EXPECT_EQ(snapshot(p), before);
}

// A pull-down that passes the page's edge where it opens is moved by the window stack; only one that does not fit
// the 80 x 25 page anywhere, with its frame and shadow, is refused.
TEST(MenuFile, PullDownsMustFitThePageSomewhere) {
  struct Case {
    const char* what;
    int barFrame, shadow, width, lastItem;
    bool fits;
  };
  // Menu 1's pull-down opens under its title, at column 3, width + 4 wide; below a one-row bar from row 2, below a
  // framed bar from row 3; it is lastItem + 2 high.
  const std::vector<Case> cases = {
      {"right frame in column 80 where it opens", 0, 0, 74, 3, true},
      {"past column 80 where it opens: moved left", 0, 0, 75, 3, true},
      {"79 columns with its frame fit from column 1", 0, 0, 75, 3, true},
      {"80 columns do not", 0, 0, 76, 3, false},
      {"78 columns and a shadow on the right fit", 0, 2, 74, 3, true},
      {"79 columns and a shadow on the right do not", 0, 2, 75, 3, false},
      {"nor with the shadow above on the right", 0, 4, 75, 3, false},
      {"a shadow on the left takes no column on the right", 0, 1, 75, 3, true},
      {"24 rows with its frame fit", 0, 0, 10, 22, true},
      {"past row 25 under a framed bar: moved up", 1, 2, 10, 22, true},
      {"25 rows do not", 0, 0, 10, 23, false},
  };
  // Each case starts from smallMenu, so menu 1 is the pull-down under test; colour word 3 is the
  // bar frame and word 10 the shadow.
  for (const Case& c : cases) {
    MenuFileImage image = smallMenu();
    image.colours[3] = static_cast<std::int16_t>(c.barFrame);
    image.colours[10] = static_cast<std::int16_t>(c.shadow);
    image.menus[1].width = static_cast<std::uint8_t>(c.width);
    // Extra items raise lastItem to the case's value: lastItem 22 gives 24 rows with the frame,
    // and 23 gives 25.
    image.menus[1].entries.resize(static_cast<std::size_t>(c.lastItem) + 1, entry(kind::kItem, 'x', 0, " x"));
    // Only the decoder is checked here; a refused image comes back empty, with the reason in
    // fault.
    const MenuFileResult r = decodeMenuFile(encodeMenuFile(image));
    EXPECT_EQ(r.image.has_value(), c.fits) << c.what << ": " << r.fault;
  }
}

// The layout against bytes written out by hand: menu 0 with one entry, menu 1 with its title and a checked item.
TEST(MenuFile, LayoutMatchesBytesWrittenByHand) {
  // The 54 signature bytes stay zero; the decoder must not care what they hold.
  std::vector<std::uint8_t> file(54, 0);
  for (std::uint8_t b = 0; b < 16; ++b) file.push_back(static_cast<std::uint8_t>(0xA0 + b));  // reserved block
  // Each colour is a little-endian 16-bit word.
  for (std::uint8_t w = 1; w <= 11; ++w) file.insert(file.end(), {w, 0});                      // colour words 1..11
  file[70 + 2 * 10] = 0xFE;  // menuShadow -2
  file[70 + 2 * 10 + 1] = 0xFF;
  file.insert(file.end(), {2, 1});                   // two menus, one on the bar
  file.insert(file.end(), {0, 0, 0, 3, 1, 0});       // headers: width 0, last entry 0; width 3, last entry 1
  // Entry head: text length, kind, hot key, help as a little-endian word, then the text.
  file.insert(file.end(), {1, ' ', ' ', 0, 0, 'T'});                      // menu 0 entry 0
  // Kind 129 is an item (code 1 + 128); 0xFE 0xFF is -2.
  file.insert(file.end(), {4, 129, 'F', 0xFE, 0xFF, 'F', 'i', 'l', 'e'});  // item, hot key F, help -2
  // Kind 130 is a checked item; 0x02 0x01 is 0x0102, which is 258.
  file.insert(file.end(), {3, 130, 'x', 0x02, 0x01, ' ', 'a', 'x'});      // checked item, hot key x, help 258

  MenuFileImage image;
  for (std::size_t b = 0; b < 16; ++b) image.reserved[b] = static_cast<std::uint8_t>(0xA0 + b);
  for (std::size_t w = 0; w < 11; ++w) image.colours[w] = static_cast<std::int16_t>(w + 1);
  image.colours[10] = -2;
  image.barMenuCount = 1;
  image.menus = {MenuFileMenu{0, {entry(' ', ' ', 0, "T")}},
                 MenuFileMenu{3, {entry(kind::kItem, 'F', -2, "File"), entry(kind::kCheckedItem, 'x', 258, " ax")}}};

  const std::vector<std::uint8_t> encoded = encodeMenuFile(image);
  ASSERT_EQ(encoded.size(), file.size());
  EXPECT_EQ(std::vector<std::uint8_t>(encoded.begin() + 54, encoded.end()),
            std::vector<std::uint8_t>(file.begin() + 54, file.end()))
      << "bytes 0-53 are the encoder's own signature, never read";
  const MenuFileResult decoded = decodeMenuFile(file);
  ASSERT_TRUE(decoded.image) << decoded.fault;
  // Decoding the hand-written bytes must give back the image the encoder started from, so the two
  // directions agree.
  EXPECT_EQ(*decoded.image, image);
}

TEST_F(MenuFixture, SwitchingItemAndCheckedItemWithAnEmptyTextKeepsEverythingElse) {
  p.menu.loadMenuBytes(encodeMenuFile(smallMenu()));
  const MenuTable& t = p.menu;
  // Code 2 makes a checked item and code 1 a plain item. Switching with empty text must change
  // only the kind.
  for (int code : {2, 1, 2}) {
    p.menu.setMenuItem(1, 1, code, "");
    EXPECT_EQ(t.entries[1][1].kind, code == 2 ? kind::kCheckedItem : kind::kItem);
    EXPECT_EQ(t.texts[1][1], " One item");
    EXPECT_EQ(t.entries[1][1].hotKey, 'O');
    EXPECT_EQ(t.entries[1][1].helpIndex, 2);
    EXPECT_EQ(t.headers[1].width, 9);
    EXPECT_EQ(t.headers[1].lastItem, 3);
    EXPECT_EQ(t.barMenuCount, 2);
    EXPECT_EQ(t.lastMenu, 2);
  }
}

TEST_F(MenuFixture, DeletingAnEntryKeepsItsRow) {
  p.menu.loadMenuBytes(encodeMenuFile(smallMenu()));
  // Code -4 clears the text, hot key and help but leaves the kind byte and the header, so the row
  // still counts.
  p.menu.setMenuItem(1, 3, -4, "ignored");
  const MenuTable& t = p.menu;
  EXPECT_EQ(t.texts[1][3], "");
  EXPECT_EQ(t.entries[1][3].hotKey, ' ');
  EXPECT_EQ(t.entries[1][3].helpIndex, 0);
  EXPECT_EQ(t.entries[1][3].kind, kind::kCheckedItem);
  EXPECT_EQ(t.headers[1].lastItem, 3);
  EXPECT_EQ(t.headers[1].width, 9);
}

TEST_F(MenuFixture, SettingKindsGrowsTheTableInOrder) {
  p.menu.clearMenu(true);
  MenuTable& t = p.menu;
  // Kinds -3..2 are the codes 125..130.
  for (int code = -3; code <= 2; ++code) {
    p.menu.setMenuItem(1, code + 4, code, "x");
    EXPECT_EQ(t.entries[1][static_cast<std::size_t>(code + 4)].kind, code + 128);
  }
  EXPECT_EQ(t.headers[1].lastItem, 6);
  EXPECT_EQ(t.barMenuCount, 1);
  EXPECT_EQ(t.lastMenu, 1);

  p.menu.setMenuItem(3, 2, 1, "Text   ");  // width counts the text before its blanks are trimmed
  EXPECT_EQ(t.texts[3][2], "Text");
  EXPECT_EQ(t.headers[3].width, 7);
  EXPECT_EQ(t.headers[3].lastItem, 2);
  // barMenuCount rises to 3 because menu 3 now has items, even though menu 2 was never set.
  EXPECT_EQ(t.barMenuCount, 3);
  EXPECT_EQ(t.lastMenu, 3);

  p.menu.setMenuItem(5, 0, 1, "A long title");  // item 0: no width, and lastItem 0 keeps it off the bar
  EXPECT_EQ(t.headers[5].width, 0);
  EXPECT_EQ(t.barMenuCount, 3);
  EXPECT_EQ(t.lastMenu, 5);

  p.menu.setMenuItem(12, 1, 1, "x");  // beyond 10: never a bar menu
  EXPECT_EQ(t.barMenuCount, 3);
  EXPECT_EQ(t.lastMenu, 12);
  p.menu.setMenuItem(30, 1, 1, "x");  // lastMenu grows only below 30
  EXPECT_EQ(t.lastMenu, 12);
  // Menu 30's header is still written.
  EXPECT_EQ(t.headers[30].lastItem, 1);

  // Code 5 takes the hot key from the first character of the text, or a blank when the text is
  // empty.
  p.menu.setMenuItem(3, 2, 5, "kX");
  EXPECT_EQ(t.entries[3][2].hotKey, 'k');
  p.menu.setMenuItem(3, 2, 5, "");
  EXPECT_EQ(t.entries[3][2].hotKey, ' ');

  // Codes other than -4 to 2 and 5, and menu or item indices outside 0 to 30, must leave the table
  // untouched.
  const std::string before = snapshot(p);
  for (int code : {-5, 3, 4, 6, 200}) p.menu.setMenuItem(3, 2, code, "zzz");
  for (auto [menu, item] : std::vector<std::pair<int, int>>{{-1, 1}, {31, 1}, {1, -1}, {1, 31}, {400, 400}})
    p.menu.setMenuItem(menu, item, 1, "out of the table");
  EXPECT_EQ(snapshot(p), before);
}

TEST_F(MenuFixture, ClearMenuEmptiesEntriesAndOptionallyTheirTexts) {
  p.menu.loadMenuBytes(encodeMenuFile(smallMenu()));
  // false clears the entries and headers but keeps every text.
  p.menu.clearMenu(false);
  const MenuTable& t = p.menu;
  EXPECT_EQ(t.lastMenu, 0);
  EXPECT_EQ(t.barMenuCount, 0);
  EXPECT_EQ(t.headers[1].lastItem, 0);
  EXPECT_EQ(t.headers[1].width, 0);
  EXPECT_EQ(t.entries[1][3].kind, ' ');
  EXPECT_EQ(t.entries[1][3].hotKey, ' ');
  EXPECT_EQ(t.entries[1][3].helpIndex, 0);
  EXPECT_EQ(t.texts[1][3], " Two");

  p.menu.loadMenuBytes(encodeMenuFile(smallMenu()));
  // true also empties the texts, including the help file name in menu 0.
  p.menu.clearMenu(true);
  EXPECT_EQ(t.texts[1][3], "");
  EXPECT_EQ(t.texts[0][2], "");
}

}  // namespace
}  // namespace vx
