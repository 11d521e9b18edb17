/*
 * Drives the window stack's drawing calls on headless pages and checks the cells they leave: frame
 * characters for each style, the remembered custom frame character, shadow strips, the stepwise
 * growth effects and clipping at the page edges. SteppingMachine snapshots the page at each pause,
 * so each growth step can be inspected. memoryOf compares the whole video memory, including bytes
 * past the visible 25 × 80 cells.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "core/program.h"
#include "platform/headless/headless_machine.h"
#include "screen/window_stack.h"

namespace vx {
namespace {

// Keeps the page as it stood at every pause between two growth steps.
class SteppingMachine : public HeadlessMachine {
 public:
  // One page snapshot per pause, in call order.
  std::vector<TextPage> steps;
  // Snapshots before delegating, so each snapshot shows the page after a step has been drawn.
  void pause(std::int64_t ms) override {
    steps.push_back(page);
    HeadlessMachine::pause(ms);
  }
};

// Copies every byte of video memory, including any that lie past the visible cells, so that writes
// anywhere can be detected.
std::vector<std::uint8_t> memoryOf(const TextPage& page) {
  std::vector<std::uint8_t> bytes(TextPage::kMemoryBytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = page.byteAt(i);
  return bytes;
}

void fillWith(TextPage& page, TextCell cell) {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) page.setCell(r, c, cell);
}

// Expected characters at the four corners, on a side, on the top edge and on the bottom edge for
// one frame style.
struct FrameCase { int style; std::uint8_t topLeft, topRight, bottomLeft, bottomRight, side, top, bottom; };

TEST(WindowDrawing, FramesUseTheirStyleCharactersWithTheSpecialBottomEdgesOfStyles9And10) {
  // Styles 9 and 10 use different bottom edges and bottom corners than their top, and style 16
  // differs from style 2 only in the top-left corner.
  const std::vector<FrameCase> cases{
      {1, 0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4, 0xC4},  {2, 0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD, 0xCD},
      {9, 0xDF, 0xDF, 0x20, 0x20, 0x20, 0xDF, 0x20},  {10, 0xDF, 0xDF, 0xDC, 0xDC, 0x20, 0xDF, 0xDC},
      {13, 0xB3, 0xB3, 0xB3, 0xB3, 0xB3, 0x20, 0x20}, {16, 0x11, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD, 0xCD},
  };
  for (const FrameCase& f : cases) {
    HeadlessMachine m;
    Program p(m);
    fillWith(m.page, TextCell{'.', 0x07});
    // Top at row 3, column 5, height 4 and width 6, so the corners are at rows 3 and 6 and columns
    // 5 and 10.
    p.windows.drawFrame(3, 5, 4, 6, 0x1E, f.style);
    auto at = [&](int r, int c) { return m.page.cell(r, c).ch; };
    EXPECT_EQ(at(3, 5), f.topLeft) << f.style;
    EXPECT_EQ(at(3, 10), f.topRight) << f.style;
    EXPECT_EQ(at(6, 5), f.bottomLeft) << f.style;
    EXPECT_EQ(at(6, 10), f.bottomRight) << f.style;
    EXPECT_EQ(at(4, 5), f.side) << f.style;
    EXPECT_EQ(at(5, 10), f.side) << f.style;
    EXPECT_EQ(at(3, 7), f.top) << f.style;
    EXPECT_EQ(at(6, 9), f.bottom) << f.style;
    EXPECT_EQ(m.page.cell(6, 9).attr, 0x1E);
    EXPECT_EQ(m.page.cell(4, 6), (TextCell{'.', 0x07})) << "the inside is the caller's";
  }
}

TEST(WindowDrawing, ACustomFrameKeepsItsCharacterForLaterStyle17Frames) {
  HeadlessMachine m;
  Program p(m);
  fillWith(m.page, TextCell{'.', 0x07});
  // Style 17 before any custom frame has been drawn uses a space for every frame character.
  p.windows.drawFrame(2, 2, 3, 4, 0x07, 17);
  EXPECT_EQ(m.page.cell(2, 2).ch, ' ');  // no custom frame drawn yet: a space
  // Frame 300 draws character 0x2C, which equals 300 minus 256, and the next style 17 frame reuses
  // it.
  p.windows.drawWindow(5, 10, 4, 8, 0x1F, 300, 0, 0);
  p.windows.drawWindow(12, 10, 4, 8, 0x2F, 17, 0, 0);
  for (int top : {5, 12}) {
    for (int c = 10; c <= 17; ++c) {
      EXPECT_EQ(m.page.cell(top, c).ch, 0x2C);
      EXPECT_EQ(m.page.cell(top + 3, c).ch, 0x2C);
    }
    for (int r = top; r < top + 4; ++r) {
      EXPECT_EQ(m.page.cell(r, 10).ch, 0x2C);
      EXPECT_EQ(m.page.cell(r, 17).ch, 0x2C);
    }
    // Only the frame uses the custom character; the inside is filled with spaces.
    EXPECT_EQ(m.page.cell(top + 1, 11).ch, ' ');
  }
}

// Shadow styles 1 and 2 lie one row down and styles 3 and 4 one row up; odd styles are on the left
// and even styles on the right. For style 1 the strip covers rows 11-15 in column 19 and row 15 in
// columns 19-28.
TEST(WindowDrawing, ShadowsCoverTheirStripsInAttribute88) {
  // A borderless window at row 10, column 20, 5 high and 10 wide.
  const int r = 10, c = 20, h = 5, w = 10;
  for (int style = 1; style <= 4; ++style) {
    std::set<std::pair<int, int>> want;
    const int strip = style <= 2 ? r + 1 : r - 1;   // first row of the vertical strip
    const int edge = style <= 2 ? r + h : r - 1;    // row of the horizontal strip
    const int side = style % 2 == 1 ? c - 1 : c + w;
    const int from = style % 2 == 1 ? c - 1 : c + 1;
    for (int i = 0; i < h; ++i) want.insert({strip + i, side});
    for (int i = 0; i < w; ++i) want.insert({edge, from + i});

    HeadlessMachine m;
    Program p(m);
    fillWith(m.page, TextCell{'.', 0x07});
    // Frame 0 draws no border, so only the shadow cells may carry attribute 0x88.
    p.windows.drawWindow(r, c, h, w, 0x70, 0, style, 0);
    std::set<std::pair<int, int>> got;
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) {
        const TextCell cell = m.page.cell(y, x);
        if (cell.attr == 0x88) {
          EXPECT_EQ(cell.ch, ' ');
          got.insert({y, x});
        }
      }
    EXPECT_EQ(got, want) << "shadow " << style;
    EXPECT_EQ(m.page.cell(r, c), (TextCell{' ', 0x70}));
    EXPECT_EQ(m.page.cell(r + h - 1, c + w - 1), (TextCell{' ', 0x70}));
  }
}

// With effect 0 there is no pause. Effect 1 grows from the centre of rows 5-14 and columns 10-49,
// and the full window is drawn after the fourth pause.
TEST(WindowDrawing, EffectZeroDrawsInOneStepAndTheCentreEffectGrowsOneRowAndFourColumnsAStep) {
  SteppingMachine m;
  Program p(m);
  p.windows.drawWindow(5, 10, 10, 40, 0x1F, 1, 0, 0);
  EXPECT_TRUE(m.steps.empty());
  EXPECT_EQ(m.page.cell(14, 49), (TextCell{0xD9, 0x1F}));

  SteppingMachine g;
  Program q(g);
  fillWith(g.page, TextCell{'.', 0x07});
  q.windows.drawWindow(5, 10, 10, 40, 0x1F, 1, 0, 1);
  ASSERT_EQ(g.steps.size(), 4u);
  for (int k = 1; k <= 4; ++k) {
    const TextPage& page = g.steps[static_cast<std::size_t>(k - 1)];
    // Step k covers rows 10-k to 9+k and columns 30-4k to 29+4k; for k = 1 that is rows 9-10 and
    // columns 26-33, with everything outside still dots.
    const int top = 10 - k, bottom = 9 + k, left = 30 - 4 * k, right = 29 + 4 * k;
    EXPECT_EQ(page.cell(top, left), (TextCell{0xDA, 0x1F})) << "step " << k;
    EXPECT_EQ(page.cell(bottom, right), (TextCell{0xD9, 0x1F})) << "step " << k;
    EXPECT_EQ(page.cell(top - 1, left), (TextCell{'.', 0x07})) << "step " << k;
    EXPECT_EQ(page.cell(top, left - 1), (TextCell{'.', 0x07})) << "step " << k;
    EXPECT_EQ(page.cell(bottom + 1, right), (TextCell{'.', 0x07})) << "step " << k;
  }
  EXPECT_EQ(g.page.cell(5, 10), (TextCell{0xDA, 0x1F}));
  EXPECT_EQ(g.page.cell(14, 49), (TextCell{0xD9, 0x1F}));

  // The full screen grows in 12 steps; the waits between them add up to a short, visible opening.
  HeadlessMachine f;
  Program r(f);
  // Growing to 25 × 80 takes 12 steps with a pause between each pair, so there are 11 pauses, and
  // their total must fall between 100 and 250 ms.
  r.windows.drawWindow(1, 1, 25, 80, 0x07, 0, 0, 1);
  EXPECT_EQ(f.pauses, 11);
  EXPECT_GE(f.pausedMs, 100);
  EXPECT_LE(f.pausedMs, 250);
}

// Each effect, including out-of-range values -1 and 10, must end on the same bytes as effect 0.
// Effects 1, -1 and 10 pause 4 times; effects 2-9 pause 9 times.
TEST(WindowDrawing, EveryEffectEndsWithTheWholeWindow) {
  struct Case { int effect, pauses; };
  // 10 x 40 with a shadow: rows grow one a step, columns 4 a step.
  const std::vector<Case> cases{{0, 0}, {1, 4}, {-1, 4}, {10, 4}, {2, 9}, {3, 9}, {4, 9},
                                {5, 9}, {6, 9}, {7, 9},  {8, 9},  {9, 9}};
  HeadlessMachine whole;
  Program w(whole);
  w.windows.drawWindow(5, 10, 10, 40, 0x4E, 2, 2, 0);
  for (const Case& c : cases) {
    HeadlessMachine m;
    Program p(m);
    p.windows.drawWindow(5, 10, 10, 40, 0x4E, 2, 2, c.effect);
    EXPECT_EQ(m.pauses, c.pauses) << "effect " << c.effect;
    // The comparison covers the whole video memory, so shadows and any stray writes are included.
    EXPECT_EQ(memoryOf(m.page), memoryOf(whole.page)) << "effect " << c.effect;
  }
}

TEST(WindowDrawing, WindowsReachingPastThePageEdgeAreClippedToIt) {
  HeadlessMachine m;
  Program p(m);
  fillWith(m.page, TextCell{'.', 0x07});
  const auto before = memoryOf(m.page);
  // Right edge at column 82 with a right shadow, bottom past row 25, top above row 1.
  p.windows.drawWindow(20, 75, 10, 8, 0x1F, 1, 2, 1);
  // Rows -3 to 2 put the bottom frame on row 2, which is the only row of this window that is
  // visible.
  p.windows.drawWindow(-3, 1, 6, 5, 0x1F, 1, 3, 0);
  const auto after = memoryOf(m.page);
  // Bytes after the 2 × 80 × 25 visible cells must stay untouched.
  for (std::size_t i = 2 * 80 * 25; i < after.size(); ++i) ASSERT_EQ(after[i], before[i]) << "byte " << i;
  // The parts clipped at column 80 must not reappear at column 1 of the rows below.
  for (int r = 21; r <= 25; ++r) EXPECT_EQ(m.page.cell(r, 1), (TextCell{'.', 0x07})) << "no wrap into row " << r;
  EXPECT_EQ(m.page.cell(20, 75), (TextCell{0xDA, 0x1F}));
  EXPECT_EQ(m.page.cell(2, 1), (TextCell{0xC0, 0x1F}));
}

}  // namespace
}  // namespace vx
