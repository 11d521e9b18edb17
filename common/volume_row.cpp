// A volume block's row of figures, whole or in short form.
#include "common/volume_row.h"

#include <array>
#include <cmath>

#include "common/numbers.h"

namespace vx {

namespace {

constexpr std::size_t kEntriesWidth = 5;    // "#####", a blank follows
constexpr std::size_t kSpaceWidth = 6;      // "###.##"
constexpr std::size_t kThousandsWidth = 9;  // "##,###.##"

std::uint64_t powerOfTen(int n) {
  std::uint64_t p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

int digitCount(std::uint64_t n) {
  int d = 1;
  while (n >= 10) n /= 10, ++d;
  return d;
}

std::string padLeft(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// A negative figure (a hand-made reply can hold one) keeps its sign before the short form of its size.
std::string signedShort(std::int64_t value, ShortUnit unit) {
  const std::uint64_t size = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  return (value < 0 ? "-" : "") + shortFigure(size, unit);
}

}  // namespace

std::string shortFigure(std::uint64_t value, ShortUnit unit) {
  // The figure is digits x 10^scale; a megabyte figure comes in hundredths.
  std::uint64_t digits = value;
  int scale = unit == ShortUnit::Megabytes ? -2 : 0;
  // Three significant digits, the dropped part rounded half up; 999.5 becomes 1000, written as 100 x 10.
  if (const int drop = digitCount(digits) - 3; drop > 0) {
    const std::uint64_t p = powerOfTen(drop);
    digits = (digits + p / 2) / p;
    scale += drop;
    if (digits == 1000) {
      digits = 100;
      ++scale;
    }
  }
  // The letter of the largest group of three the leading digit reaches.
  static constexpr std::array<const char*, 4> kEntryLetters = {"", "k", "M", "G"};
  static constexpr std::array<const char*, 4> kSpaceLetters = {"", "G", "T", "P"};
  const auto& letters = unit == ShortUnit::Megabytes ? kSpaceLetters : kEntryLetters;
  const int leading = digitCount(digits) - 1 + scale;
  int group = leading < 0 ? 0 : leading / 3;
  if (group >= static_cast<int>(letters.size())) group = static_cast<int>(letters.size()) - 1;
  const int exponent = scale - 3 * group;  // the shown figure is digits x 10^exponent
  std::string text;
  if (exponent >= 0) {
    text = std::to_string(digits * powerOfTen(exponent));
  } else {
    const auto decimals = static_cast<std::size_t>(-exponent);
    std::string d = std::to_string(digits);
    if (d.size() <= decimals) d.insert(0, decimals + 1 - d.size(), '0');
    text = d.substr(0, d.size() - decimals) + "." + d.substr(d.size() - decimals);
  }
  return text + letters[static_cast<std::size_t>(group)];
}

VolumeRowText volumeRowText(std::optional<std::int64_t> entries, double megabytes) {
  const bool netWare3 = !entries.has_value();
  VolumeRowText row;
  row.entries = netWare3 ? " --" : formatPicture(static_cast<double>(*entries), Picture::Int5Blank);
  row.space = formatPicture(megabytes, netWare3 ? Picture::Thousands9 : Picture::Fixed6);
  const std::size_t spaceWidth = netWare3 ? kThousandsWidth : kSpaceWidth;
  const bool fits = row.space.size() <= spaceWidth && (netWare3 || row.entries.size() <= kEntriesWidth + 1);
  if (fits) return row;
  row.space = padLeft(signedShort(std::llround(megabytes * 100), ShortUnit::Megabytes), spaceWidth);
  if (!netWare3) row.entries = padLeft(signedShort(*entries, ShortUnit::Entries), kEntriesWidth) + " ";
  return row;
}

}  // namespace vx
