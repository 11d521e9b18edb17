/*
 * Tests the window stack's bookkeeping. Opening moves a window so that it and its shadow stay on
 * the page. Closing restores exactly the bytes the window covered. The 31st window, a close on an
 * empty stack, a full save area and an unsupported video mode each raise ProgramExit and write a
 * message. Frame labels and text are placed relative to the top window. expectStop turns the
 * exception into a value, so a test can inspect the exit and the page afterwards.
 */
#include "screen/window_stack.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/program.h"
#include "platform/headless/headless_machine.h"

namespace vx {
namespace {

// Snapshot of the full video memory, so that a restore can be compared byte for byte.
std::vector<std::uint8_t> memoryOf(const TextPage& page) {
  std::vector<std::uint8_t> bytes(TextPage::kMemoryBytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = page.byteAt(i);
  return bytes;
}

// Fills every cell with random character and attribute bytes, so that a restore cannot pass by
// chance and the save area finds nothing to compress.
void scramble(TextPage& page, std::mt19937& rng) {
  for (int r = 1; r <= page.rows(); ++r)
    for (int c = 1; c <= TextPage::kColumns; ++c)
      page.setCell(r, c, TextCell{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())});
}

// Runs an action that must end the program; gives the exit and the row the message was written on.
ProgramExit expectStop(const std::function<void()>& action) {
  // Returns the exit the action threw; if it returned normally, the test is failed and an empty
  // exit is returned.
  try {
    action();
  } catch (const ProgramExit& exit) {
    return exit;
  }
  ADD_FAILURE() << "the program went on";
  return ProgramExit{};
}

// A window that overruns the bottom or right edge is moved (row 20, height 10 goes to row 15;
// column 75, width 10 goes to column 70). One that fits stays (row 16, height 10, no shadow).
// Column 0 becomes 1, or 2 with a left shadow. Shadow 2 pushes row 16, height 10 up to row 15.
TEST(WindowStack, OpeningAdjustsThePositionToKeepTheWindowAndItsShadowOnThePage) {
  struct Case { int row, column, height, width, shadow, wantRow, wantColumn; };
  const std::vector<Case> cases{
      {20, 5, 10, 20, 0, 15, 5},  {5, 75, 5, 10, 0, 5, 70}, {5, 0, 5, 10, 0, 5, 1},   {5, 0, 5, 10, 2, 5, 2},
      {1, 1, 25, 80, 0, 1, 1},    {0, -3, 3, 3, 0, 1, 1},   {16, 5, 10, 10, 2, 15, 5}, {15, 5, 10, 10, 2, 15, 5},
      {16, 5, 10, 10, 0, 16, 5},  {3, 71, 4, 10, 1, 3, 71}, {3, 1, 4, 10, 4, 3, 2},
  };
  for (const Case& c : cases) {
    HeadlessMachine m;
    Program p(m);
    p.windows.openWindow(c.row, c.column, c.height, c.width, 0x1F, 1, c.shadow, 0);
    const WindowRecord& w = p.windows.top();
    EXPECT_EQ(w.row, c.wantRow) << c.row << "," << c.column << " h" << c.height << " w" << c.width;
    EXPECT_EQ(w.column, c.wantColumn) << c.row << "," << c.column << " h" << c.height << " w" << c.width;
    // The top-left frame corner at the adjusted spot shows that the window is drawn where the
    // record says.
    EXPECT_EQ(m.page.cell(c.wantRow, c.wantColumn), (TextCell{0xDA, 0x1F}));
  }
}

TEST(WindowStack, ThirtyFirstWindowAndClosingAnEmptyStackEndTheProgramWithTheirMessage) {
  HeadlessMachine m;
  Program p(m);
  // 30 windows are accepted; the next open must end the program without pushing a record.
  for (int i = 0; i < 30; ++i) p.windows.openWindow(2 + i % 10, 2 + i, 5, 20, 0x70, 2, 2, 0);
  m.console.locate(24, 1);
  ProgramExit exit = expectStop([&] { p.windows.openWindow(1, 1, 3, 3, 0x07, 0, 0, 0); });
  EXPECT_NE(exit.status, 0);
  EXPECT_TRUE(exit.keepScreen);
  EXPECT_EQ(m.page.rowText(24).substr(0, 18), "Too many windows. ");
  // After the message the cursor is on the next row.
  EXPECT_EQ(m.console.row(), 25);
  EXPECT_EQ(p.windows.windowCount(), 30);

  HeadlessMachine m2;
  Program p2(m2);
  p2.windows.openWindow(5, 5, 5, 5, 0x07, 0, 0, 0);
  p2.windows.closeWindow();
  m2.console.locate(3, 1);
  // The stack is empty again after one open and one close, so this second close must stop the
  // program.
  exit = expectStop([&] { p2.windows.closeWindow(); });
  EXPECT_NE(exit.status, 0);
  EXPECT_TRUE(exit.keepScreen);
  EXPECT_EQ(m2.page.rowText(3).substr(0, 21), "No window to remove. ");
}

TEST(WindowStack, VideoModeIsCheckedOnEveryOpenAndCloseButTheFirst) {
  for (int mode : {2, 3, 7}) {
    HeadlessMachine m;
    Program p(m);
    // Modes 2, 3 and 7 each allow an open and a close.
    m.page.bios.videoMode = static_cast<std::uint8_t>(mode);
    p.windows.openWindow(5, 5, 5, 5, 0x07, 1, 0, 0);
    p.windows.closeWindow();
    EXPECT_EQ(p.windows.windowCount(), 0);
  }
  HeadlessMachine m;
  Program p(m);
  m.page.bios.videoMode = 0x13;
  // Mode 0x13 gets through the first open, and the close that follows is what stops the program.
  p.windows.openWindow(5, 5, 5, 5, 0x07, 1, 0, 0);  // the first call after start is not checked
  m.console.locate(1, 1);
  const ProgramExit exit = expectStop([&] { p.windows.closeWindow(); });
  EXPECT_NE(exit.status, 0);
  EXPECT_TRUE(exit.keepScreen);
  EXPECT_EQ(m.page.rowText(1).substr(0, 28), "Not a supported video mode. ");
}

// Positions 1-3 are the left, centre and right of the top edge, 4-6 the same on the bottom edge,
// and 7 and 8 run down the left and right sides. A centred 5-character label on width 30 starts at
// column + 12.5, so column 10 gives 22.5 → 22 and column 11 gives 23.5 → 24.
TEST(WindowStack, FrameLabelsSitAtTheirPositionsWithCentresRoundedHalfToEven) {
  struct Case { int column, position, wantRow, wantColumn; bool down; };
  // Window at row 5, height 10, width 30; a label of 5 characters.
  const std::vector<Case> cases{
      {10, 1, 5, 12, false},  {10, 2, 5, 22, false},  {11, 2, 5, 24, false}, {10, 3, 5, 33, false},
      {10, 4, 14, 12, false}, {10, 5, 14, 22, false}, {10, 6, 14, 33, false}, {10, 7, 8, 10, true},
      {10, 8, 8, 39, true},
  };
  for (const Case& c : cases) {
    HeadlessMachine m;
    Program p(m);
    p.windows.openWindow(5, c.column, 10, 30, 0x4E, 1, 0, 0);
    p.windows.frameLabel(c.position, "Label");
    for (int i = 0; i < 5; ++i) {
      const TextCell got = c.down ? m.page.cell(c.wantRow + i, c.wantColumn) : m.page.cell(c.wantRow, c.wantColumn + i);
      EXPECT_EQ(got, (TextCell{static_cast<std::uint8_t>("Label"[i]), 0x4E})) << "position " << c.position;
    }
  }
  HeadlessMachine m;
  Program p(m);
  p.windows.openWindow(5, 10, 10, 30, 0x4E, 1, 0, 0);
  const auto before = memoryOf(m.page);
  // Positions 0 and 9 are outside the range and must leave memory unchanged.
  p.windows.frameLabel(0, "Label");
  p.windows.frameLabel(9, "Label");
  EXPECT_EQ(memoryOf(m.page), before);
}

TEST(WindowStack, TextIsPlacedRelativeToTheTopWindow) {
  HeadlessMachine m;
  Program p(m);
  p.windows.openWindow(3, 4, 10, 30, 0x1F, 1, 0, 0);
  p.windows.openWindow(6, 11, 8, 30, 0x2E, 1, 0, 0);
  // Coordinates are offset from the top window at row 6, column 11, so (1, 2) lands at row 7,
  // column 13.
  p.windows.printInWindow(1, 2, 0x70, "ab");
  // writeInWindow takes no attribute and uses the window's own, 0x2E.
  p.windows.writeInWindow(2, 1, "cd");
  p.windows.centreInWindow(3, 0x4F, "12345");  // 11 + 25 / 2 = 23.5: column 24
  EXPECT_EQ(m.page.cell(7, 13), (TextCell{'a', 0x70}));
  EXPECT_EQ(m.page.cell(8, 12), (TextCell{'c', 0x2E}));
  EXPECT_EQ(m.page.cell(9, 24), (TextCell{'1', 0x4F}));
  // The cell just before the centred text keeps the window's fill.
  EXPECT_EQ(m.page.cell(9, 23), (TextCell{' ', 0x2E}));
}

// Random page contents, random nested and overlapping windows anywhere on the page, with every frame, shadow and
// effect, and text written into them: closing each window gives back the page exactly as before it opened.
TEST(WindowStack, ClosingNestedWindowsGivesBackThePageExactly) {
  // A fixed seed makes every round repeat the same way, so any failure can be reproduced.
  std::mt19937 rng(4242);
  HeadlessMachine m;
  Program p(m);
  auto pick = [&](int low, int high) { return low + static_cast<int>(rng() % static_cast<unsigned>(high - low + 1)); };
  for (int round = 0; round < 300; ++round) {
    scramble(m.page, rng);
    std::vector<std::vector<std::uint8_t>> before;
    const int count = pick(1, 6);
    for (int i = 0; i < count; ++i) {
      before.push_back(memoryOf(m.page));
      // About one frame in 21 is a custom style from 256-511; the rest are built-in styles 0-17.
      const int frame = pick(0, 20) == 20 ? pick(256, 511) : pick(0, 17);
      p.windows.openWindow(pick(-2, 26), pick(-2, 82), pick(1, 25), pick(1, 80), pick(0, 255), frame, pick(0, 4),
                           pick(-1, 10));
      // Text goes only where the caller keeps it: inside a window that lies wholly on the page.
      const WindowRecord& w = p.windows.top();
      // Text and labels are written only into windows that lie wholly on the page and are at least
      // 9 × 9.
      if (w.row >= 1 && w.column >= 1 && w.row + w.height <= 26 && w.column + w.width <= 81 && w.height >= 9 &&
          w.width >= 9) {
        p.windows.writeInWindow(1, 1, "text");
        p.windows.frameLabel(pick(1, 8), "label");
      }
    }
    // Windows close in reverse order, and each close must restore the snapshot taken just before
    // that window opened.
    for (int i = count - 1; i >= 0; --i) {
      p.windows.closeWindow();
      ASSERT_EQ(memoryOf(m.page), before[static_cast<std::size_t>(i)]) << "round " << round << " window " << i;
    }
    ASSERT_EQ(p.windows.windowCount(), 0);
  }
}

// Full-page windows over random cells use up the save area. The program must stop rather than
// write past it.
TEST(WindowStack, AFullSaveAreaEndsTheProgramInsteadOfOverwritingMemory) {
  std::mt19937 rng(7);
  HeadlessMachine m;
  Program p(m);
  int opened = 0;
  const ProgramExit exit = expectStop([&] {
    for (; opened < 30; ++opened) {
      scramble(m.page, rng);  // nothing under the window compresses
      m.console.locate(25, 1);
      p.windows.openWindow(1, 1, 25, 80, 0x07, 0, 0, 0);
    }
  });
  EXPECT_NE(exit.status, 0);
  EXPECT_TRUE(exit.keepScreen);
  // At least 7 full-page saves fit, and the failing open leaves the count at the number of windows
  // already opened.
  EXPECT_GE(opened, 7);
  EXPECT_EQ(p.windows.windowCount(), opened);
  // With the cursor on row 25, the message ends up on row 24.
  EXPECT_EQ(m.page.rowText(24).substr(0, 22), "Window save area full:");
}

}  // namespace
}  // namespace vx
