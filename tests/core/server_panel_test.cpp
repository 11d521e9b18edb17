#include "core/server_panel.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/program.h"
#include "platform/headless/headless_machine.h"
#include "tests/core/monitor_harness.h"

namespace vx {
namespace {

enum class Half { Normal, Warning, Alarm };

Half halfAt(const TextPage& page, int row, int column, int width) {
  const TextCell first = page.cell(row, column);
  for (int c = column; c < column + width; ++c) EXPECT_EQ(page.cell(row, c), first) << "strip not uniform at " << c;
  // what the user sees: blanks in black on green, full blocks (219) in yellow on black, blanks in black on red
  if (first == TextCell{' ', 0x20}) return Half::Normal;
  if (first == TextCell{219, 0x0E}) return Half::Warning;
  EXPECT_EQ(first, (TextCell{' ', 0x40}));
  return Half::Alarm;
}

VolumeInfo volume(const std::string& name, std::int32_t freeDirs, std::int32_t totalDirs, std::int32_t freeBlocks,
                  std::int32_t totalBlocks, std::int32_t blockSize = 4096) {
  VolumeInfo v;
  const std::string padded = padRight(name, 16);
  std::copy(padded.begin(), padded.end(), v.name.begin());
  v.freeDirEntries = freeDirs;
  v.totalDirEntries = totalDirs;
  v.freeBlocks = freeBlocks;
  v.totalBlocks = totalBlocks;
  v.blockSize = blockSize;
  return v;
}

struct PanelBench {
  HeadlessMachine m;
  Program p{m};
  VolumeTable volumes{};
  SettingsRecord settings = testing::defaultSettings();
  PanelFigures figures() { return PanelFigures{"FS1", 12, 40, 40, 2, &volumes, &settings, "FS1"}; }
  PanelOutput out() { return {p.screen, m.console}; }
};

TEST(ServerPanel, ThresholdsAreStrictAndAlarmComesBeforeWarning) {
  struct Case {
    const char* what;
    std::int16_t avg;
    std::int32_t freeDirs, freeBlocks;  // of 1000 each
    Half server, dirs, disk;
    int breaches;
  };
  const std::vector<Case> cases = {
      {"nothing low", 40, 500, 500, Half::Normal, Half::Normal, Half::Normal, 0},
      {"12% free space: warning", 40, 500, 120, Half::Normal, Half::Normal, Half::Warning, 1},
      {"11.6% rounds to .12: warning", 40, 500, 116, Half::Normal, Half::Normal, Half::Warning, 1},
      {"11.4% rounds to .11: alarm", 40, 500, 114, Half::Normal, Half::Normal, Half::Alarm, 1},
      {"25% exactly is not below", 40, 250, 250, Half::Normal, Half::Normal, Half::Normal, 0},
      {"24% directory entries: warning", 40, 240, 500, Half::Normal, Half::Warning, Half::Normal, 1},
      {"both halves breach: two", 40, 50, 200, Half::Normal, Half::Alarm, Half::Warning, 2},
      {"average 85 equals the alarm: warning", 85, 500, 500, Half::Warning, Half::Normal, Half::Normal, 1},
      {"average 86: alarm", 86, 500, 500, Half::Alarm, Half::Normal, Half::Normal, 1},
      {"average 60 equals the warning: normal", 60, 500, 500, Half::Normal, Half::Normal, Half::Normal, 0},
      {"everything at once", 99, 0, 0, Half::Alarm, Half::Alarm, Half::Alarm, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PanelBench b;
    b.volumes[0] = volume("SYS", c.freeDirs, 1000, c.freeBlocks, 1000);
    PanelFigures f = b.figures();
    f.avg = c.avg;
    EXPECT_EQ(drawPanelBody(b.out(), f, false), c.breaches);
    EXPECT_EQ(halfAt(b.m.page, 6, 2, 13), c.server);
    EXPECT_EQ(halfAt(b.m.page, 6, 16, 6), c.dirs);
    EXPECT_EQ(halfAt(b.m.page, 6, 22, 6), c.disk);
  }
}

TEST(ServerPanel, RatiosRoundDownAtAHalfHundredthThatDividesShort) {
  // 59 of 200 is .295, which rounds to .29: below warnings of .30 on both halves
  PanelBench b;
  b.settings.dirEntriesWarning = 0.30f;
  b.settings.diskSpaceWarning = 0.30f;
  b.volumes[0] = volume("SYS", 59, 200, 59, 200);
  EXPECT_EQ(drawPanelBody(b.out(), b.figures(), false), 2);
  EXPECT_EQ(halfAt(b.m.page, 6, 16, 6), Half::Warning);
  EXPECT_EQ(halfAt(b.m.page, 6, 22, 6), Half::Warning);
}

TEST(ServerPanel, FiguresAndLabelsSitInTheirColumns) {
  PanelBench b;
  b.volumes[0] = volume("SYS", 1234, 7572, 3000, 25000);
  b.volumes[1] = volume("BIG", 5, 10, 600000, 1000000);  // more bytes than 32 bits hold
  PanelFigures f = b.figures();
  f.connectionsInUse = -1;
  f.u = 7;
  f.avg = 100;
  drawPanelBody(b.out(), f, false);
  drawPanelNameRow(b.out(), f, 0x31);
  const TextPage& page = b.m.page;
  EXPECT_EQ(page.rowText(3).substr(1, 13), "FS1        -1");
  EXPECT_EQ(page.rowText(4).substr(1, 13), " Util:  7    ");
  EXPECT_EQ(page.rowText(5).substr(1, 13), "  Avg:100    ");
  EXPECT_EQ(page.rowText(3).substr(15, 12), "    SYS     ");
  EXPECT_EQ(page.rowText(4).substr(15, 12), " 1234  12.29");
  EXPECT_EQ(page.rowText(5).substr(15, 12), " 7572 102.40");
  // 2,457.60 MB is too wide for its six columns: the row goes short and the block beside stays clear.
  EXPECT_EQ(page.rowText(4).substr(28, 13), "    5  2.46G ");
  EXPECT_EQ(page.rowText(5).substr(28, 13), "   10  4.10G ");
  for (int c = 2; c <= 14; ++c) {
    EXPECT_EQ(page.cell(3, c).attr, 0x31) << c;
    EXPECT_EQ(page.cell(4, c).attr, 0x70) << c;  // black on light grey
  }
  EXPECT_FALSE(page.bios.cursorVisible());
}

TEST(ServerPanel, VersionThreeServerShowsDashesAndThousands) {
  PanelBench b;
  b.volumes[0] = volume("SYS", 0, 1000, 600000, 10000000);
  PanelFigures f = b.figures();
  f.avg = 99;
  b.settings.cpuWarning = 0;
  EXPECT_EQ(drawPanelBody(b.out(), f, true), 1 + 1) << "the strip counts the average, the disk half its space";
  const TextPage& page = b.m.page;
  EXPECT_EQ(page.rowText(4).substr(1, 9), " Util:  -");
  EXPECT_EQ(page.rowText(5).substr(1, 9), "  Avg:  -");
  EXPECT_EQ(page.rowText(4).substr(15, 12), " -- 2,457.60");
  EXPECT_EQ(page.rowText(5).substr(15, 12), " --40,960.00");
  EXPECT_EQ(halfAt(page, 6, 16, 6), Half::Normal) << "no directory figures, no directory breach";
  EXPECT_EQ(halfAt(page, 6, 22, 6), Half::Alarm);
}

TEST(ServerPanel, VolumesNotThereLeaveBlankBlocksAndLongNamesStartLeftUncut) {
  PanelBench b;
  // What an earlier pass left: every cell of the panel rows written over.
  for (int c = 1; c <= 80; ++c)
    for (int r = 3; r <= 6; ++r) b.m.page.setCell(r, c, TextCell{'X', 0x07});
  b.volumes[0] = VolumeInfo{};                                  // sixteen zero bytes
  b.volumes[1] = volume("", 1, 2, 3, 4);                        // blanks only
  b.volumes[2] = volume("   DATA", 500, 1000, 500, 1000);       // leading blanks removed before centring
  b.volumes[4] = volume("ABCDEFGHIJKLMNOP", 500, 1000, 500, 1000);  // sixteen characters: two left of 68
  drawPanelBody(b.out(), b.figures(), false);
  const TextPage& page = b.m.page;
  // Volumes 0, 1 and 3 are not there: their blocks (columns 16-27, 29-40, 55-66, rows 3-6) are background,
  // light grey on blue; below the name row the columns between the blocks keep what they had, on the name row
  // the columns a long name could take beside a blank block (15, 28, 41; 54 and 67) are cleared too.
  EXPECT_EQ(page.rowText(3).substr(14, 27), std::string(27, ' '));
  for (int c : {15, 28, 41, 54}) EXPECT_EQ(page.cell(3, c), (TextCell{' ', 0x17})) << c;
  for (int r = 4; r <= 6; ++r) EXPECT_EQ(page.rowText(r).substr(14, 27), "X            X            X") << r;
  for (int r = 3; r <= 6; ++r) {
    for (int c : {16, 27, 29, 40, 55, 65}) EXPECT_EQ(page.cell(r, c), (TextCell{' ', 0x17})) << r << ", " << c;
    EXPECT_EQ(page.rowText(r).substr(54, 11), std::string(11, ' ')) << r;
  }
  EXPECT_EQ(page.rowText(3).substr(41, 12), "    DATA    ");
  // The long name of volume 4 reaches into the blank block of volume 3 and is not cut by it.
  EXPECT_EQ(page.rowText(3).substr(65, 15), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(page.cell(3, 66).attr, 0x31);
  EXPECT_EQ(page.cell(4, 66), (TextCell{' ', 0x17}));
}

TEST(ServerPanel, AVolumeThatGoesAwayBlanksItsBlockAndComesBackWhole) {
  PanelBench b;
  b.volumes[0] = volume("SYS", 500, 1000, 50, 1000);  // disk in alarm: a red half-strip
  b.volumes[1] = volume("VOL1", 500, 1000, 50, 1000);
  EXPECT_EQ(drawPanelBody(b.out(), b.figures(), false), 2);
  EXPECT_EQ(b.m.page.rowText(3).substr(28, 12), "    VOL1    ");

  b.volumes[1] = VolumeInfo{};  // dismounted
  EXPECT_EQ(drawPanelBody(b.out(), b.figures(), false), 1) << "only the volume still there counts";
  for (int r = 3; r <= 6; ++r)
    for (int c = 29; c <= 40; ++c) EXPECT_EQ(b.m.page.cell(r, c), (TextCell{' ', 0x17})) << r << ", " << c;
  EXPECT_EQ(b.m.page.rowText(3).substr(15, 12), "    SYS     ");

  b.volumes[1] = volume("VOL1", 500, 1000, 50, 1000);  // mounted again
  EXPECT_EQ(drawPanelBody(b.out(), b.figures(), false), 2);
  EXPECT_EQ(b.m.page.rowText(3).substr(28, 12), "    VOL1    ");
  EXPECT_EQ(b.m.page.rowText(4).substr(28, 12), "  500   0.20");
  EXPECT_EQ(halfAt(b.m.page, 6, 35, 6), Half::Alarm);
}

TEST(ServerPanel, ZeroTotalsKeepTheHalfNormalButShowTheFigures) {
  PanelBench b;
  b.volumes[0] = volume("SYS", 0, 0, 0, 0);
  EXPECT_EQ(drawPanelBody(b.out(), b.figures(), false), 0);
  EXPECT_EQ(halfAt(b.m.page, 6, 16, 6), Half::Normal);
  EXPECT_EQ(halfAt(b.m.page, 6, 22, 6), Half::Normal);
  EXPECT_EQ(b.m.page.rowText(5).substr(15, 12), "    0   0.00");
}

// Figures that do not come from a description may give one server two volumes of one name: each stays an item of
// its own for the alert command, keyed by its number, and its lines still name it.
TEST(ServerPanel, AlertItemsOfVolumesAreKeyedByTheirNumber) {
  PanelBench b;
  b.volumes[0] = volume("SYS", 500, 1000, 80, 1000);
  b.volumes[2] = volume("SYS", 500, 1000, 500, 1000);
  std::vector<AlertItem> items;
  drawPanelBody(b.out(), b.figures(), false, &items);
  std::vector<std::string> seen;
  for (const AlertItem& item : items) seen.push_back(item.key + " | " + item.name + " | " + item.detail);
  EXPECT_EQ(seen, (std::vector<std::string>{" | FS1 | ",
                                            "volume 0 directory entries | SYS directory entries | free 0.50",
                                            "volume 0 disk space | SYS disk space | free 0.08, alarm below 0.12",
                                            "volume 2 directory entries | SYS directory entries | free 0.50",
                                            "volume 2 disk space | SYS disk space | free 0.50"}));
}

TEST(ServerPanel, MonitorPanelEndsWithTheNameRowAtRestAndCountsIntoTheAlert) {
  HeadlessMachine m;
  Program p(m);
  p.store.settings = testing::defaultSettings();
  VolumeTable volumes{};
  volumes[0] = volume("SYS", 1, 1000, 1, 1000);
  PanelFigures f;
  f.name = "FS2";
  f.connectionsInUse = 4.6F;
  f.rowBase = 7;
  f.avg = 90;
  f.volumes = &volumes;
  f.settings = &p.store.settings;
  // The version is asked while the name row is busy: yellow on cyan.
  std::uint8_t whileAsked = 0;
  const auto versionAnswer = [&](PanelFigures&) {
    whileAsked = m.page.cell(8, 2).attr;
    return false;
  };
  EXPECT_EQ(drawServerPanel({p.screen, m.console}, f, versionAnswer), 3);
  EXPECT_EQ(whileAsked, 0x3E);
  EXPECT_EQ(m.page.rowText(8).substr(1, 13), "FS2         5");
  for (int c = 2; c <= 14; ++c) EXPECT_EQ(m.page.cell(8, c).attr, 0x31) << c;
  // The console cursor rests after the connections figure, where the shell notice will start.
  EXPECT_EQ(m.console.row(), 8);
  EXPECT_EQ(m.console.column(), 15);
  EXPECT_EQ(m.console.attribute(), 0x31);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

TEST(ServerPanel, NothingIsDrawnPastColumnEighty) {
  // A version 3 server with a 15-character volume name in the fifth block and a 1 TB volume there: the name
  // ends at column 80, the figures fit the block in short form, and the rows below keep every column.
  PanelBench b;
  for (int r = 3; r <= 8; ++r)
    for (int c = 1; c <= 80; ++c) b.m.page.setCell(r, c, TextCell{'X', 0x07});
  b.volumes[4] = volume("ABCDEFGHIJKLMNO", 0, 0, 268435456, 268435456);  // 2^28 blocks of 4096 bytes
  PanelFigures f = b.figures();
  drawPanelBody(b.out(), f, true);
  drawPanelNameRow(b.out(), f, 0x31);
  // (volumes 1 to 4 are not there: their blocks are blank)
  EXPECT_EQ(b.m.page.rowText(3),
            "XFS1        12                                                    ABCDEFGHIJKLMN");
  EXPECT_EQ(b.m.page.rowText(4),
            "X Util:  -    X            X            X            X            X --    1.10TX");
  EXPECT_EQ(b.m.page.rowText(5),
            "X  Avg:  -    X            X            X            X            X --    1.10TX");
  EXPECT_EQ(b.m.page.rowText(7), std::string(80, 'X'));
  EXPECT_EQ(b.m.page.rowText(8), std::string(80, 'X'));
  EXPECT_EQ(b.m.page.cell(4, 1), (TextCell{'X', 0x07}));
}

TEST(ServerPanel, ABlankBlockClearsTheColumnsALongNameTookBesideIt) {
  PanelBench b;
  b.volumes[2] = volume("ABCDEFGHIJKLMNO", 500, 1000, 500, 1000);  // 15 characters: columns 41 to 55
  drawPanelBody(b.out(), b.figures(), false);
  EXPECT_EQ(b.m.page.rowText(3).substr(40, 15), "ABCDEFGHIJKLMNO");
  b.volumes[2] = VolumeInfo{};  // gone
  drawPanelBody(b.out(), b.figures(), false);
  for (int c = 41; c <= 55; ++c) EXPECT_EQ(b.m.page.cell(3, c), (TextCell{' ', 0x17})) << c;
}

}  // namespace
}  // namespace vx
