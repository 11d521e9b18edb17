/*
 * Checks compressCells and expandCells, which code a block of text cells as an attribute section
 * followed by a character section. Round trips, byte sizes, marker bytes, long runs and damaged
 * input are each tested.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "screen/window_stack.h"

namespace vx {
namespace {

std::vector<TextCell> cellsOf(std::vector<std::uint8_t> attrs, std::vector<std::uint8_t> chars) {
  std::vector<TextCell> block;
  for (std::size_t i = 0; i < attrs.size(); ++i) block.push_back(TextCell{chars[i], attrs[i]});
  return block;
}

// Fills the output with 0xEE first, so any cell that expandCells fails to write shows up as a
// mismatch.
std::vector<TextCell> roundTrip(const std::vector<TextCell>& block) {
  const EncodedCells e = compressCells(block);
  std::vector<TextCell> back(block.size(), TextCell{0xEE, 0xEE});
  EXPECT_EQ(expandCells(e.bytes, e.attrBytes, e.charBytes, back), block.size());
  return back;
}

TEST(CellEncoding, EncodesRunsOfFourAndMoreWithMarkersAndShortRunsPlainly) {
  const auto block = cellsOf({7, 7, 7, 7, 7, 112}, {'A', 'A', 'A', 'A', 'A', 'A'});
  const EncodedCells e = compressCells(block);
  // The two section sizes, 5 and 4, add up to the nine bytes expected below.
  EXPECT_EQ(e.attrBytes, 5);
  EXPECT_EQ(e.charBytes, 4);
  EXPECT_EQ(e.bytes, (std::vector<std::uint8_t>{0x08, 0x07, 0x05, 0x00, 0x70, 0x1A, 0x41, 0x06, 0x00}));
  EXPECT_EQ(roundTrip(block), block);

  // A run of three equal cells stays below the four-cell threshold, so it is written byte for
  // byte: attributes first, then characters.
  const auto three = cellsOf({1, 1, 1, 2}, {'x', 'x', 'x', 'y'});
  EXPECT_EQ(compressCells(three).bytes, (std::vector<std::uint8_t>{1, 1, 1, 2, 'x', 'x', 'x', 'y'}));
}

TEST(CellEncoding, MarkerBytesAreAlwaysWrittenAsMarkerRunsSoTheyComeBackExactly) {
  const auto block = cellsOf({0x08, 0x07, 0x08, 0x08}, {0x1A, 'A', 0x1A, 0x1A});
  const EncodedCells e = compressCells(block);
  // Even a single 0x08 attribute or 0x1A character goes out as a marker run, which is why this
  // block needs nine bytes per section.
  EXPECT_EQ(e.bytes, (std::vector<std::uint8_t>{0x08, 0x08, 0x01, 0x00, 0x07, 0x08, 0x08, 0x02, 0x00,  //
                                                0x1A, 0x1A, 0x01, 0x00, 0x41, 0x1A, 0x1A, 0x02, 0x00}));
  EXPECT_EQ(e.attrBytes, 9);
  EXPECT_EQ(e.charBytes, 9);
  EXPECT_EQ(roundTrip(block), block);
}

TEST(CellEncoding, RandomBlocksOfEveryByteValueAndLongRunsRoundTrip) {
  std::mt19937 rng(1992);
  for (int round = 0; round < 200; ++round) {
    std::vector<TextCell> block(1 + rng() % 2049);
    // Short alphabets make runs of every length; the full one makes every byte value appear.
    const unsigned alphabet = round % 3 == 0 ? 256 : 2 + round % 5;
    for (auto& c : block) {
      c.ch = static_cast<std::uint8_t>(0x18 + rng() % alphabet);
      c.attr = static_cast<std::uint8_t>(0x06 + rng() % alphabet);
    }
    ASSERT_EQ(roundTrip(block), block) << "round " << round;
  }
  // A run longer than a 16-bit length splits into several marker runs.
  const std::vector<TextCell> longRun(70000, TextCell{'z', 0x1F});
  // 70000 cells exceed a 16-bit length of 65535, so the attribute section spends 8 bytes on more
  // than one run.
  EXPECT_EQ(compressCells(longRun).attrBytes, 8);
  EXPECT_EQ(roundTrip(longRun), longRun);
}

TEST(CellEncoding, ExpandingNeverReadsPastItsDataNorWritesPastItsOutput) {
  std::vector<TextCell> out(4, TextCell{'.', 0x07});
  // A run of 300 cells into 4 cells of output, and a marker cut off after its value.
  const std::vector<std::uint8_t> data{0x08, 0x1F, 0x2C, 0x01, 0x41, 0x1A};
  // The run is clipped to the four output cells, so all four take 0x1F. Only one character comes
  // before the cut-off marker, which matches the count of 1.
  EXPECT_EQ(expandCells(data, 4, 2, out), 1u);
  EXPECT_EQ(out[0], (TextCell{'A', 0x1F}));
  EXPECT_EQ(out[3], (TextCell{'.', 0x1F}));
  // Lengths beyond the data given, and negative ones, stop at the data.
  std::vector<TextCell> more(4, TextCell{'.', 0x07});
  EXPECT_EQ(expandCells(std::span<const std::uint8_t>(data).first(2), 100, 100, more), 0u);
  EXPECT_EQ(expandCells(data, -5, -5, more), 0u);
  EXPECT_EQ(more, (std::vector<TextCell>(4, TextCell{'.', 0x07})));
}

}  // namespace
}  // namespace vx
