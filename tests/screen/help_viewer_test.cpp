#include "screen/help_viewer.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/program.h"
#include "platform/headless/headless_machine.h"
#include "screen/screen_file.h"

namespace vx {
namespace {

constexpr std::uint8_t kBlue = 0x1F;

// A screen whose stored line i (1-based) starts with "L" and its two-digit number, the rest dots.
std::vector<TextCell> numberedLines(int lines, int width, std::uint8_t attr) {
  std::vector<TextCell> cells(static_cast<std::size_t>(lines * width), TextCell{'.', attr});
  for (int i = 1; i <= lines; ++i) {
    const std::string label = "L" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    for (std::size_t k = 0; k < label.size() && k < static_cast<std::size_t>(width); ++k)
      cells[static_cast<std::size_t>((i - 1) * width) + k].ch = static_cast<std::uint8_t>(label[k]);
  }
  return cells;
}

ScreenHeader header(int mode, int frame, bool helpLine, std::uint8_t attr, int row, int column, int height, int width,
                    int lines) {
  ScreenHeader h;
  h.style = ScreenHeader::makeStyle(frame, 0, 0, mode, helpLine ? 1 : 0);
  h.attribute = attr;
  h.row = static_cast<std::uint8_t>(row);
  h.column = static_cast<std::uint8_t>(column);
  h.height = static_cast<std::uint8_t>(height);
  h.width = static_cast<std::uint8_t>(width);
  h.lines = static_cast<std::uint8_t>(lines);
  return h;
}

std::vector<std::uint8_t> record(const ScreenHeader& h) {
  return encodeScreenRecord(h, numberedLines(h.lines, h.width, h.attribute));
}

std::vector<std::uint8_t> oneScreen(const std::vector<std::uint8_t>& rec) {
  return encodeScreenFile(std::vector<std::vector<std::uint8_t>>{rec});
}

struct HelpFixture : ::testing::Test {
  HeadlessMachine m;
  Program p{m};
  std::filesystem::path dir;
  HelpSource source;
  std::vector<TextPage> seen;   // the page at every wait for a key
  std::deque<PcKey> script;     // keys typed one per wait

  void SetUp() override {
    // Short enough for the 52-character directory field.
    dir = std::filesystem::temp_directory_path() /
          ("vxh" + std::to_string(std::hash<std::string>{}(
                       ::testing::UnitTest::GetInstance()->current_test_info()->name()) % 1000000007));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    source.directory = padRight(dir.string() + "/", 52);
    source.fileName = padRight("TEST.HLP", 12);
    // A recognisable background, so restoring and drawing over it can be told apart.
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) m.page.setCell(r, c, TextCell{static_cast<std::uint8_t>('a' + (r + c) % 26), 0x02});
    m.onIdle = [this](HeadlessMachine& machine) {
      seen.push_back(machine.page);
      if (!script.empty()) {
        machine.type(script.front());
        script.pop_front();
      }
    };
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void writeOneFile(const std::vector<std::vector<std::uint8_t>>& records) { write("TEST.HLP", encodeScreenFile(records)); }

  static std::string text(const TextPage& page, int row, int column, int length) {
    return page.rowText(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length));
  }
};

const PcKey kEsc = PcKey::character(keychar::kEsc);

TEST_F(HelpFixture, FramedScreenWithHelpLineHasTheDocumentedGeometry) {
  writeOneFile({record(header(0, 1, true, kBlue, 5, 10, 10, 40, 10))});
  const TextPage before = m.page;
  script = {PcKey::character('x'), PcKey::scanCode(scan::kDown), kEsc};
  p.status.lastExitKey = 99;
  EXPECT_EQ(p.help.showHelp(0, source), 0);
  EXPECT_EQ(p.status.lastExitKey, 0);
  ASSERT_EQ(seen.size(), 3u);  // other keys are read and dropped
  const TextPage& shown = seen[0];
  // Window at row 4, column 9, 14 rows by 42 columns: frame corners.
  EXPECT_EQ(shown.cell(4, 9).ch, 0xDA);
  EXPECT_EQ(shown.cell(4, 50).ch, 0xBF);
  EXPECT_EQ(shown.cell(17, 9).ch, 0xC0);
  EXPECT_EQ(shown.cell(17, 50).ch, 0xD9);
  EXPECT_EQ(shown.cell(18, 9), before.cell(18, 9));
  // Text on rows 5 to 14 from column 10.
  EXPECT_EQ(text(shown, 5, 10, 4), "L01.");
  EXPECT_EQ(text(shown, 14, 10, 4), "L10.");
  EXPECT_EQ(shown.cell(14, 49), (TextCell{'.', kBlue}));
  // The separator on row 15, columns 10-49, in bright blue on blue; the frame's sides stay.
  for (int c = 10; c <= 49; ++c) EXPECT_EQ(shown.cell(15, c), (TextCell{0xC4, 0x19})) << c;
  EXPECT_EQ(shown.cell(15, 9).ch, 0xB3);
  EXPECT_EQ(shown.cell(15, 50).ch, 0xB3);
  EXPECT_EQ(text(shown, 16, 12, 12), "ESC - Cancel");
  EXPECT_EQ(shown.cell(16, 12).attr, kBlue);
  EXPECT_EQ(text(shown, 16, 31, 16), std::string(16, ' '));  // no scroll keys outside mode 1
  // Closing gives the screen back.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(m.page.rowText(r), before.rowText(r)) << r;
  EXPECT_EQ(p.windows.windowCount(), 0);
}

TEST_F(HelpFixture, ScrollingScreenMovesByLinesAndPagesWithinItsLines) {
  writeOneFile({record(header(1, 2, true, kBlue, 5, 10, 10, 40, 30))});
  using namespace scan;
  auto key = [](std::uint8_t s) { return PcKey::scanCode(s); };
  script = {key(kEnd),  key(kPgUp), key(kPgUp), key(kUp),   key(kHome), PcKey::character('q'),
            key(kDown), key(kPgDn), key(kPgDn), key(kPgDn), key(kHome)};
  for (int i = 0; i < 15; ++i) script.push_back(key(kDown));
  script.push_back(key(kPgDn));
  script.push_back(PcKey::scanCode(kF1));
  EXPECT_EQ(p.help.showHelp(0, source), 1);
  EXPECT_EQ(p.status.lastExitKey, 0);
  auto top = [&](std::size_t wait) { return text(seen.at(wait), 5, 10, 3); };
  auto bottom = [&](std::size_t wait) { return text(seen.at(wait), 14, 10, 3); };
  EXPECT_EQ(top(0), "L01");
  EXPECT_EQ(top(1), "L21");  // End
  EXPECT_EQ(bottom(1), "L30");
  EXPECT_EQ(top(2), "L11");  // PgUp
  EXPECT_EQ(top(3), "L01");  // PgUp
  EXPECT_EQ(top(4), "L01");  // Up changes nothing
  EXPECT_EQ(top(6), "L01");  // q: nothing
  EXPECT_EQ(top(7), "L02");  // Down
  EXPECT_EQ(top(8), "L12");  // PgDn
  EXPECT_EQ(top(9), "L21");  // PgDn stops at the last page
  EXPECT_EQ(top(10), "L21");
  EXPECT_EQ(top(26), "L16");  // Home, then Down 15 times: offset 15
  EXPECT_EQ(top(27), "L21");  // PgDn from 15 stops at 20
  // The help line of a scrolling screen names its keys at C + W - 19.
  EXPECT_EQ(text(seen[0], 16, 12, 12), "ESC - Cancel");
  EXPECT_EQ(text(seen[0], 16, 9 + 42 - 19, 16), "\x18, \x19, PgUp, PgDn");
  EXPECT_EQ(p.windows.windowCount(), 0);
}

TEST_F(HelpFixture, FewerStoredLinesThanTheHeightShowBlanksAndNeverScroll) {
  writeOneFile({record(header(1, 1, false, kBlue, 5, 10, 10, 40, 3))});
  script = {PcKey::scanCode(scan::kEnd), PcKey::scanCode(scan::kPgDn), PcKey::scanCode(scan::kDown), kEsc};
  EXPECT_EQ(p.help.showHelp(0, source), 1);
  for (std::size_t wait = 0; wait < 4; ++wait) {
    EXPECT_EQ(text(seen[wait], 5, 10, 3), "L01") << wait;
    EXPECT_EQ(text(seen[wait], 7, 10, 3), "L03") << wait;
    for (int r = 8; r <= 14; ++r) EXPECT_EQ(seen[wait].cell(r, 20), (TextCell{' ', kBlue})) << r;
  }
}

TEST_F(HelpFixture, BlackBackgroundGivesALightGreySeparator) {
  writeOneFile({record(header(0, 1, true, 0x0E, 5, 10, 4, 20, 4))});
  script = {kEsc};
  EXPECT_EQ(p.help.showHelp(0, source), 0);
  EXPECT_EQ(text(seen[0], 8, 10, 3), "L04");
  for (int c = 10; c <= 29; ++c) EXPECT_EQ(seen[0].cell(9, c), (TextCell{0xC4, 0x07})) << c;
  EXPECT_EQ(text(seen[0], 10, 12, 12), "ESC - Cancel");
  EXPECT_EQ(seen[0].cell(10, 12).attr, 0x0E);
}

TEST_F(HelpFixture, BareTextAreaHasNoFrameAndItsHelpLineBelowTheText) {
  writeOneFile({record(header(2, 5, true, 0x0E, 5, 10, 4, 20, 4))});
  script = {kEsc};
  EXPECT_EQ(p.help.showHelp(0, source), 0);
  // Mode 2: the window is the text area and two rows (rows 5-10, columns 10-29), the frame style forced to 0.
  EXPECT_EQ(seen[0].cell(5, 9), m.page.cell(5, 9));
  EXPECT_EQ(seen[0].cell(11, 10), m.page.cell(11, 10));
  EXPECT_EQ(text(seen[0], 5, 10, 3), "L01");
  EXPECT_EQ(text(seen[0], 8, 10, 3), "L04");
  EXPECT_EQ(text(seen[0], 9, 13, 12), "ESC - Cancel");
  EXPECT_EQ(text(seen[0], 10, 10, 20), std::string(20, ' '));
  EXPECT_EQ(seen[0].cell(10, 10).attr, 0x0E);
}

// Mode 3 is bare like mode 2: its separator spans the window and nothing is left beside it after closing.
TEST_F(HelpFixture, BareTextAreaInMode3KeepsItsSeparatorInsideTheWindow) {
  writeOneFile({record(header(3, 5, true, 0x0E, 5, 10, 4, 20, 4))});
  const TextPage before = m.page;
  script = {kEsc};
  EXPECT_EQ(p.help.showHelp(0, source), 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(text(seen[0], 9, 13, 12), "ESC - Cancel");
  EXPECT_EQ(seen[0].cell(8, 30), before.cell(8, 30));
  EXPECT_EQ(seen[0].cell(8, 31), before.cell(8, 31));
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(m.page.rowText(r), before.rowText(r)) << r;
}

TEST_F(HelpFixture, OutsideAWindowTheScreenIsDrawnAndLeftAtOnce) {
  writeOneFile({record(header(0, 1, true, kBlue, 5, 10, 10, 40, 10))});
  source.inWindow = 0;
  m.onIdle = nullptr;  // any wait for a key would end the test with HeadlessIdle
  EXPECT_EQ(p.help.showHelp(0, source), 0);
  EXPECT_EQ(p.status.lastExitKey, 0);
  EXPECT_EQ(p.windows.windowCount(), 0);
  EXPECT_EQ(m.page.cell(4, 9).ch, 0xDA);
  EXPECT_EQ(text(m.page, 5, 10, 3), "L01");
  EXPECT_EQ(text(m.page, 16, 12, 12), "ESC - Cancel");
}

TEST_F(HelpFixture, PerScreenFilesAreNamedByNumberAndExtensionInTheDirectory) {
  source.perScreenFiles = 1;
  source.extension = ".HL ";
  EXPECT_EQ(HelpViewer::helpFilePath(7, source), dir.string() + "/7.HL");
  write("7.HL", record(header(0, 1, false, kBlue, 5, 10, 3, 20, 3)));
  script = {kEsc};
  EXPECT_EQ(p.help.showHelp(7, source), 0);
  EXPECT_EQ(text(seen.at(0), 5, 10, 3), "L01");

  // A name holding a separator is opened as it stands, without the directory.
  source.perScreenFiles = 0;
  source.fileName = "HELP\\A.HLP  ";
  EXPECT_EQ(HelpViewer::helpFilePath(3, source), "HELP\\A.HLP");
  source.fileName = "sub/A.HLP   ";
  EXPECT_EQ(HelpViewer::helpFilePath(3, source), "sub/A.HLP");
  source.directory = std::string(52, ' ');
  source.fileName = " B.HLP      ";
  EXPECT_EQ(HelpViewer::helpFilePath(3, source), "B.HLP");

  // A full path is opened unchanged, whatever the directory says.
  writeOneFile({record(header(0, 1, false, kBlue, 5, 10, 3, 20, 3))});
  source.directory = padRight("/nonexistent/", 52);
  source.fileName = (dir / "TEST.HLP").string();
  seen.clear();
  script = {kEsc};
  EXPECT_EQ(p.help.showHelp(0, source), 0);
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(HelpFixture, AFileThatCannotBeOpenedDrawsNothing) {
  const TextPage before = m.page;
  m.onIdle = nullptr;
  EXPECT_EQ(p.help.showHelp(3, source), -1);
  EXPECT_EQ(p.status.lastExitKey, -2);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(m.page.rowText(r), before.rowText(r));
}

TEST_F(HelpFixture, ScreenNumbersOutsideTheDirectoryShowScreenZero) {
  writeOneFile({record(header(0, 1, false, kBlue, 5, 10, 3, 20, 3)), {},
                record(header(0, 1, false, kBlue, 12, 10, 3, 20, 3))});
  for (int n : {-5, 1, 3, 900}) {
    seen.clear();
    script = {kEsc};
    EXPECT_EQ(p.help.showHelp(n, source), 0) << n;
    EXPECT_EQ(text(seen.at(0), 5, 10, 3), "L01") << n;
  }
  seen.clear();
  script = {kEsc};
  EXPECT_EQ(p.help.showHelp(2, source), 0);
  EXPECT_EQ(text(seen.at(0), 12, 10, 3), "L01");
}

TEST_F(HelpFixture, DamagedFilesShowWhatTheyHoldOrNothing) {
  const std::vector<std::uint8_t> good = oneScreen(record(header(0, 1, false, kBlue, 5, 10, 3, 20, 3)));
  const TextPage before = m.page;
  m.onIdle = nullptr;
  // Refused: nothing is drawn and no key is awaited.
  struct Refused {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)); };
  const std::vector<Refused> refused = {
      {"empty", {}},
      {"directory entry missing", cut(4)},
      {"header cut", cut(6 + 10)},
      {"offset past the end", [&] { auto b = good; b[5] = 0x40; return b; }()},
      {"empty text area", oneScreen(record(header(0, 1, false, kBlue, 5, 10, 0, 20, 3)))},
      {"frame above row 1", oneScreen(record(header(0, 1, false, kBlue, 1, 10, 3, 20, 3)))},
      {"window past column 80", oneScreen(record(header(2, 0, false, kBlue, 5, 70, 3, 20, 3)))},
      {"window below the page", oneScreen(record(header(0, 1, true, kBlue, 21, 10, 3, 20, 3)))},
  };
  for (const Refused& c : refused) {
    write("TEST.HLP", c.bytes);
    p.status.lastExitKey = 0;
    EXPECT_EQ(p.help.showHelp(0, source), -1) << c.what;
    EXPECT_EQ(p.status.lastExitKey, -HelpViewer::kInvalidData) << c.what;
    EXPECT_EQ(p.windows.windowCount(), 0) << c.what;
    for (int r = 1; r <= 25; ++r) ASSERT_EQ(m.page.rowText(r), before.rowText(r)) << c.what;
  }

  // Encoded data cut short: the cells it does not give are blanks in the window's colour.
  ScreenHeader h = header(0, 1, false, kBlue, 5, 10, 3, 20, 3);
  std::vector<TextCell> cells(60, TextCell{'Q', 0x4F});
  cells[59].ch = 'E';  // the character stream ends in "QQQ...E": a run, then one byte
  std::vector<std::uint8_t> shortened = oneScreen(encodeScreenRecord(h, cells));
  shortened.pop_back();
  const HelpScreenResult read = readHelpScreen(shortened, 0, true);
  ASSERT_TRUE(read.screen);
  EXPECT_EQ(read.screen->cells[58], (TextCell{'Q', 0x4F}));
  EXPECT_EQ(read.screen->cells[59], (TextCell{' ', 0x4F}));
  shortened.resize(shortened.size() - 4);  // the whole character stream gone
  const HelpScreenResult noText = readHelpScreen(shortened, 0, true);
  ASSERT_TRUE(noText.screen);
  EXPECT_EQ(noText.screen->cells[0], (TextCell{' ', 0x4F}));
}

TEST_F(HelpFixture, ScreensLargerThanTheWorkingStorageAreCutToIt) {
  // 200 stored lines of 40 cells claim 8,000 cells; the storage holds 4,502, so 112 whole lines.
  ScreenHeader h = header(1, 1, false, kBlue, 5, 10, 10, 40, 200);
  std::vector<std::uint8_t> rec = encodeScreenRecord(h, numberedLines(200, 40, kBlue));
  const HelpScreenResult read = readScreenAt(rec, 0);
  ASSERT_TRUE(read.screen);
  EXPECT_EQ(read.screen->storedLines, 112);
  EXPECT_EQ(read.screen->cells.size(), 112u * 40u);
  write("TEST.HLP", oneScreen(rec));
  script = {PcKey::scanCode(scan::kEnd), kEsc};
  EXPECT_EQ(p.help.showHelp(0, source), 1);
  EXPECT_EQ(text(seen.at(1), 14, 10, 4), "L112");

  // Encoded streams longer than the 9,004 bytes of storage: the attribute stream (8,000 bytes, one a cell) is
  // whole, the character stream only for its first 1,004 cells.
  std::vector<TextCell> noisy(200 * 40);
  for (std::size_t i = 0; i < noisy.size(); ++i)
    noisy[i] = TextCell{static_cast<std::uint8_t>('A' + i % 3), static_cast<std::uint8_t>(0x10 + i % 5)};
  const HelpScreenResult cutBig = readScreenAt(encodeScreenRecord(h, noisy), 0);
  ASSERT_TRUE(cutBig.screen);
  EXPECT_EQ(cutBig.screen->storedLines, 112);
  EXPECT_EQ(cutBig.screen->cells[1003], noisy[1003]);
  EXPECT_EQ(cutBig.screen->cells[1004], (TextCell{' ', noisy[1004].attr}));
  EXPECT_EQ(cutBig.screen->cells[4479], (TextCell{' ', noisy[4479].attr}));
}

}  // namespace
}  // namespace vx
