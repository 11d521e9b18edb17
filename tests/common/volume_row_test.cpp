// A volume row's figures: whole where they fit the block, both in short form where they do not.
#include "common/volume_row.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx {
namespace {

TEST(ShortFigure, ThreeSignificantDigitsRoundedHalfUpAndALetter) {
  struct Case { std::uint64_t value; ShortUnit unit; const char* text; };
  const std::vector<Case> cases{
      {850, ShortUnit::Entries, "850"},
      {1000, ShortUnit::Entries, "1.00k"},
      {98'200'000, ShortUnit::Entries, "98.2M"},
      {120'000'000, ShortUnit::Entries, "120M"},
      {2'147'483'647, ShortUnit::Entries, "2.15G"},
      {999'499, ShortUnit::Entries, "999k"},
      {999'500, ShortUnit::Entries, "1.00M"},  // 999.5 thousand rounds up into the next letter
      {9'994'999, ShortUnit::Entries, "9.99M"},
      {9'995'000, ShortUnit::Entries, "10.0M"},  // 9.995 million
      // Megabytes in hundredths.
      {102'400'000, ShortUnit::Megabytes, "1.02T"},  // 1,024,000 MB
      {204'800'000, ShortUnit::Megabytes, "2.05T"},
      {99'950'000, ShortUnit::Megabytes, "1.00T"},  // 999.5 GB
      {999'500, ShortUnit::Megabytes, "10.0G"},     // 9.995 GB
      {999'499, ShortUnit::Megabytes, "9.99G"},
      {245'760, ShortUnit::Megabytes, "2.46G"},
      {28'000'000'000, ShortUnit::Megabytes, "280T"},
      {150'000'000'000, ShortUnit::Megabytes, "1.50P"},
      {51'225, ShortUnit::Megabytes, "512"},  // below a gigabyte: megabytes, three digits
      {1'250, ShortUnit::Megabytes, "12.5"},
      {5, ShortUnit::Megabytes, "0.05"},
      {0, ShortUnit::Megabytes, "0.00"},
      {0, ShortUnit::Entries, "0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shortFigure(c.value, c.unit), c.text) << c.value << (c.unit == ShortUnit::Entries ? " entries" : " MB/100");
}

TEST(VolumeRowText, WholeWhereTheyFitBothShortWhereEitherDoesNot) {
  struct Case { std::optional<std::int64_t> entries; double megabytes; const char* row; };
  const std::vector<Case> cases{
      {1234, 12.29, " 1234  12.29"},
      {99999, 999.99, "99999 999.99"},  // the widest that fits
      {98'200'000, 1'024'000.00, "98.2M  1.02T"},
      {120'000'000, 2'048'000.00, " 120M  2.05T"},
      {5, 2457.60, "    5  2.46G"},           // space alone too wide: both figures short
      {100000, 4.10, " 100k   4.10"},           // entries alone too wide
      {-5, 2457.60, "   -5  2.46G"},
      {std::nullopt, 40'960.00, " --40,960.00"},  // NetWare 3: thousands fit up to 99,999.99
      {std::nullopt, 99'999.99, " --99,999.99"},
      {std::nullopt, 100'000.00, " --     100G"},
      {std::nullopt, 8'796'093.02, " --    8.80T"},
  };
  for (const Case& c : cases) {
    const VolumeRowText row = volumeRowText(c.entries, c.megabytes);
    EXPECT_EQ(row.entries + row.space, c.row) << c.megabytes;
  }
}

}  // namespace
}  // namespace vx
