/*
 * Checks the attribute helpers and the Screen drawing calls on a headless page: packing a
 * foreground and background into one attribute byte and splitting it again, writing text that runs
 * past column 80, writes with zero size, and a save, fill and restore round trip over a block that
 * reaches column 79.
 */
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless_machine.h"

namespace vx {
namespace {

TEST(Attributes, AttributeOfFollowsThePcRules) {
  struct Case { int fg, bg, want; };
  // Colours beyond 0-15 and 0-7 are part of the table; for example foreground 15 on background 1
  // gives 1 × 16 + 15 = 31.
  for (auto c : std::vector<Case>{{7, 0, 7}, {15, 1, 31}, {0, 7, 112}, {8, 0, 7}, {24, 0, 136}, {31, 7, 255}, {40, 9, 24}})
    EXPECT_EQ(attributeOf(c.fg, c.bg), c.want) << c.fg << "," << c.bg;
  EXPECT_EQ(attributeWithFlags(0, 0, 1, 0), 7);
  // 0x9C sets bit 0x80, background 1 as 0x10 and 0x0C in the low nibble; splitAttribute must give
  // back the same four parts.
  EXPECT_EQ(attributeWithFlags(4, 1, 1, 1), 0x9C);
  EXPECT_EQ(splitAttribute(0x9C), (AttributeParts{4, 1, 1, 1}));
}

TEST(Screen, PrintAtWrapsIntoTheNextRowAndEmptyTextWritesNothing) {
  HeadlessMachine m;
  Screen s(m.page);
  // The second character lands on row 2, column 1, so printAt continues onto the next row.
  s.printAt(1, 80, 0x1F, "AB");
  EXPECT_EQ(m.page.cell(1, 80), (TextCell{'A', 0x1F}));
  EXPECT_EQ(m.page.cell(2, 1), (TextCell{'B', 0x1F}));
  const TextPage before = m.page;
  s.printAt(5, 5, 0x4E, "");
  // A fill with zero height or zero width, like empty text, must leave every row unchanged.
  s.fillRect(5, 5, 0, 3, 0x4E, 'X');
  s.fillRect(5, 5, 3, 0, 0x4E, 'X');
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(m.page.rowText(r), before.rowText(r));
}

TEST(Screen, SaveThenRestoreGivesTheCellsBack) {
  HeadlessMachine m;
  Screen s(m.page);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      m.page.setCell(r, c, TextCell{static_cast<std::uint8_t>(r * 7 + c), static_cast<std::uint8_t>(r + c * 3)});
  const TextPage before = m.page;
  std::vector<TextCell> block(5 * 10);
  s.saveRect(3, 70, 5, 10, block);
  s.fillRect(3, 70, 5, 10, 0x08, 0x1A);
  s.restoreRect(3, 70, 5, 10, block);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(m.page.cell(r, c), before.cell(r, c)) << r << "," << c;
  s.printDown(2, 4, 0x70, "xyz");
  EXPECT_EQ(m.page.cell(4, 4), (TextCell{'z', 0x70}));
}

}  // namespace
}  // namespace vx
