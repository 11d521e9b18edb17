#include "common/numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

namespace vx {
namespace {

TEST(NumberText, WritesSignPositionAndShortestDigits) {
  struct Case { double value; Precision precision; const char* want; };
  const std::vector<Case> cases = {
      {0, Precision::Single, " 0"},
      {23, Precision::Single, " 23"},
      {-1, Precision::Single, "-1"},
      {0.5, Precision::Single, " .5"},
      {12.30, Precision::Single, " 12.3"},
      {3.00, Precision::Single, " 3"},
      {0.25, Precision::Single, " .25"},
      {0.12, Precision::Single, " .12"},          // the single 0.12 is 0.119999997...: seven digits give .12
      {0.0625, Precision::Single, " .0625"},
      {-0.5, Precision::Single, "-.5"},
      {2.5, Precision::Single, " 2.5"},
      {300, Precision::Single, " 300"},
      {1000, Precision::Single, " 1000"},
      {16777216, Precision::Single, " 16777216"},  // whole numbers keep all their digits
      {1234567.5, Precision::Single, " 1234568"},
      {2457.6, Precision::Double, " 2457.6"},
      {12.29, Precision::Double, " 12.29"},
      {0.1 + 0.2, Precision::Double, " .3"},       // sixteen digits hide the binary residue
      {1.0 / 3.0, Precision::Double, " .3333333333333333"},
      {1.0 / 3.0, Precision::Single, " .3333333"},
      {2457600000.0, Precision::Double, " 2457600000"},
      {1e-9, Precision::Single, " 1E-09"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(numberText(c.value, c.precision), c.want) << c.value << (c.precision == Precision::Single ? " single" : " double");
}

// The text a dialog shows of a setting reads back as that very single: seven digits where they do, more where a
// neighbour would otherwise take its place.
TEST(ExactText, ReadsBackAsTheSameSingle) {
  struct Case { float value; const char* want; };
  const std::vector<Case> cases = {
      {3600, " 3600"},
      {1.25f, " 1.25"},
      {-100, "-100"},
      {.0625f, " .0625"},
      {1e-5f, " .00001"},
      {1e-9f, " 1E-09"},
      {.1f, " .1"},
      {0x1.000002p0f, " 1.0000001"},      // seven digits give " 1"
      {0x1.99999cp-4f, " .10000001"},     // seven digits give " .1"
      {3.4028235e38f, " 3.4028235E+38"},  // seven digits give " 3.402823E+38", beyond the largest single
  };
  for (const Case& c : cases) EXPECT_EQ(exactText(c.value), c.want) << c.value;
  // Across the whole range, bit patterns a prime apart.
  for (std::uint32_t bits = 1; bits < 0x7F800000U; bits += 104729) {
    const float value = std::bit_cast<float>(bits);
    for (const float v : {value, -value}) {
      const std::optional<float> back = readSingle(exactText(v));
      ASSERT_TRUE(back.has_value()) << exactText(v);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(*back), std::bit_cast<std::uint32_t>(v)) << exactText(v);
    }
  }
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  struct Case { double value; std::int64_t want; };
  for (const Case& c : std::vector<Case>{{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
                                         {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {655360.5, 655360}, {1e300, INT64_MAX}})
    EXPECT_EQ(roundHalfEven(c.value), c.want) << c.value;
}

TEST(RoundTo, TwoDecimalsHalvesUpward) {
  struct Case { double x; double want; };
  // x / 0.01 in double precision: .295 (59 of 200), 1.005 and .145 fall just short of the half and go down.
  for (const Case& c : std::vector<Case>{{12.288, 12.29}, {0.116, 0.12}, {0.114, 0.11}, {0.125, 0.13},
                                         {-0.125, -0.12}, {102.4, 102.4}, {2457.6, 2457.6}, {59.0 / 200, 0.29},
                                         {1.005, 1.0}, {0.145, 0.14}})
    EXPECT_NEAR(roundTo(c.x, -2), c.want, 1e-9) << c.x;
  EXPECT_DOUBLE_EQ(roundTo(1234.0, 2), 1200.0);
  // Two decimals come back as the double nearest the decimal figure, so the number text is the figure itself.
  EXPECT_EQ(numberText(roundTo(8515.0 * 4096 / 4096 / 100, -2), Precision::Double), " 85.15");
  EXPECT_EQ(numberText(roundTo(34877440.0 / 1e6, -2), Precision::Double), " 34.88");
}

TEST(FormatPicture, RightAlignsAndMarksOverflow) {
  struct Case { double value; Picture picture; const char* want; };
  const std::vector<Case> cases = {
      {-1, Picture::Int3, " -1"},
      {5, Picture::Int3, "  5"},
      {99.6, Picture::Int3, "100"},
      {-99, Picture::Int3, "-99"},
      {1000, Picture::Int3, "%1000"},
      {-100, Picture::Int3, "%-100"},
      {7572, Picture::Int5Blank, " 7572 "},
      {0, Picture::Int5Blank, "    0 "},
      {123456, Picture::Int5Blank, "%123456 "},
      {102.4, Picture::Fixed6, "102.40"},
      {307.2, Picture::Fixed6, "307.20"},
      {0.5, Picture::Fixed6, "  0.50"},
      {12.29, Picture::Fixed6, " 12.29"},
      {2457.6, Picture::Fixed6, "%2457.60"},
      {2457.6, Picture::Thousands9, " 2,457.60"},
      {99999.99, Picture::Thousands9, "99,999.99"},
      {102.4, Picture::Thousands9, "   102.40"},
      {123456.78, Picture::Thousands9, "%123,456.78"},
      {-1234.5, Picture::Thousands9, "-1,234.50"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatPicture(c.value, c.picture), c.want) << c.value;
}

TEST(ReadNumber, TakesTheLongestLeadingNumber) {
  struct Case { const char* text; double want; };
  const std::vector<Case> cases = {
      {"15x", 15}, {"abc", 0}, {"", 0}, {" .25", 0.25}, {"  3", 3}, {" .3  ", 0.3}, {"-1", -1},
      {"1 5", 15}, {"0625", 625}, {"2.5.1", 2.5}, {"1e2", 100}, {"15e", 15}, {".", 0}, {"-", 0}, {" 60 ", 60},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(readNumber(c.text), c.want) << '"' << c.text << '"';
}

// A typed setting is a single: text without a number, or a number single precision cannot hold, is no value at
// all, so the caller keeps the old one; a number too small for it is simply 0.
TEST(ReadSingle, RefusesTextWithoutANumberAndWhatSinglePrecisionCannotHold) {
  struct Case { const char* text; std::optional<float> want; };
  const std::vector<Case> cases = {
      {" .25", 0.25F}, {"15x", 15.0F}, {"0", 0.0F}, {" 0  ", 0.0F}, {"-4", -4.0F},
      {"abc", std::nullopt}, {"", std::nullopt}, {"    ", std::nullopt}, {".", std::nullopt}, {"-x", std::nullopt},
      {"3.4e38", 3.4e38F}, {"-3.4e38", -3.4e38F}, {"1e-50", 0.0F},
      {"1e39", std::nullopt}, {"-1e39", std::nullopt}, {"9e99", std::nullopt}, {"1e400", std::nullopt},
      {"3.5e38", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(readSingle(c.text), c.want) << '"' << c.text << '"';
}

}  // namespace
}  // namespace vx
