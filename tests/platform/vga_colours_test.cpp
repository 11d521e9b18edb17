/*
 * Checks the mapping from PC attribute bytes to terminal colours and escape sequences, and the
 * page dump that turns a text page into coloured text. Each expectation is a fixed string, so any
 * change to colour order or escape layout shows up here.
 */
#include "platform/terminal/vga_colours.h"

#include <gtest/gtest.h>

#include "platform/terminal/page_dump.h"

namespace vx {
namespace {

TEST(VgaColours, PcOrderToTerminalColours) {
  struct Case {
    int pc, ansi, palette256;
  };
  // PC 1 is blue and 4 red; the terminal's order swaps them (and cyan with brown)
  const Case cases[] = {{0, 0, 16},  {1, 4, 19},  {2, 2, 34},  {3, 6, 37},   {4, 1, 124},  {6, 3, 130},
                        {7, 7, 248}, {8, 8, 240}, {9, 12, 63}, {12, 9, 203}, {14, 11, 227}, {15, 15, 231}};
  for (const Case& c : cases) {
    EXPECT_EQ(vga::ansiIndex(c.pc), c.ansi) << "PC colour " << c.pc;
    EXPECT_EQ(vga::nearest256(c.pc), c.palette256) << "PC colour " << c.pc;
  }
}

TEST(VgaColours, BlinkBitNeverBrightensTheBackground) {
  // In 0x88 the high bit of the attribute is blink, not a bright background, so the background
  // stays 0. In 0x1F, foreground 15 becomes the bright code 97 and PC blue 1 becomes the
  // terminal's 4, giving 44.
  const vga::SplitAttribute shadow = vga::split(0x88);
  EXPECT_EQ(shadow.foreground, 8);
  EXPECT_EQ(shadow.background, 0);
  EXPECT_TRUE(shadow.blink);
  EXPECT_EQ(vga::sgr(0x88), "\x1b[0;90;40;5m");
  EXPECT_EQ(vga::sgr(0x1F), "\x1b[0;97;44m");
  EXPECT_EQ(vga::sgr(0x70), "\x1b[0;30;47m");
}

TEST(PageDump, RowsDownToTheLastUsedOneInColour) {
  TextPage page;
  page.clear(0x07);
  auto put = [&](int row, int column, std::string_view text, std::uint8_t attr) {
    for (const char c : text) page.setCell(row, column++, TextCell{static_cast<std::uint8_t>(c), attr});
  };
  put(1, 1, "plain", 0x07);
  put(2, 3, "AB", 0x4E);
  page.setCell(3, 80, TextCell{' ', 0x10});  // a blank on blue is part of its row
  page.setCell(4, 80, TextCell{'.', 0x07});
  for (int column = 1; column <= 80; ++column) page.setCell(5, column, TextCell{' ', 0x17});  // no text
  // Default attribute 0x07 gets no escape, and each coloured run ends with a reset. Row 3 keeps
  // its blue blank, but the output ends at row 4 and leaves out row 5, whose cells hold no text.
  EXPECT_EQ(pageAsAnsiText(page),
            "plain\n"
            "  \x1b[0;93;41mAB\x1b[0m\n" +
                std::string(79, ' ') + "\x1b[0;30;44m \x1b[0m\n" + std::string(79, ' ') + ".\n");
  page.clear(0x07);
  EXPECT_EQ(pageAsAnsiText(page), "");
}

}  // namespace
}  // namespace vx
