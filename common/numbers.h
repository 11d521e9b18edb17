#pragma once
// Numbers as the system writes and reads them: the number text (sign position, no zero before the point,
// shortest form with 7 or 16 significant digits), round half to even, roundTo, the panel pictures, and
// reading a number back from text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

enum class Precision { Single, Double };

// " 23", "-1", " .5", " 12.3", " 2457.6"; no trailing blank (files add it).
std::string numberText(double value, Precision precision);
// The number text of a single with as many significant digits as it takes to read back as that very single (at
// most 9, where numberText stops at 7): " 1.0000001" for the single just above 1, which numberText writes " 1".
std::string exactText(float value);
// Round to the nearest integer, halves to even.
std::int64_t roundHalfEven(double value);
// floor(x / 10^n + 0.5) * 10^n in double precision.
double roundTo(double x, int n);

// A server's average utilization, as the panel shows it and the recording keeps it: the sum rounded half to
// even, divided by the sample count, truncated. A server with no samples averages 0.
std::int64_t averageUtilization(double utilizationSum, std::int32_t sampleCount);
// Blocks in megabytes (millions of bytes), rounded to two decimals, as the panel shows a volume's free and total
// space and the recording keeps its free space; the product is formed in 64 bits, so no pair of 32-bit fields
// overflows it.
double megabytes(std::int32_t blocks, std::int32_t blockSize);

enum class Picture { Int3, Int5Blank, Fixed6, Thousands9 };  // "###", "##### ", "###.##", "##,###.##"
// The figure right-aligned in its picture; a value too wide is written in full behind "%".
std::string formatPicture(double value, Picture picture);

// Skips blanks, takes the longest leading decimal number; 0 when there is none.
double readNumber(std::string_view text);
// The number at the start of text as a single, read as readNumber does; none when the text holds no number
// ("abc", blanks) or single precision cannot hold it (it would be infinite), so the setting it was meant for
// keeps its old value.
std::optional<float> readSingle(std::string_view text);
// A count of whole seconds as an environment variable gives it: decimal digits only, at most 2147483647 (about
// 68 years: far from an overflow in milliseconds); none for anything else.
std::optional<std::int64_t> readWholeSeconds(std::string_view text);

// A time setting of the environment in whole seconds.
struct SecondsSetting {
  std::int64_t seconds = 0;
  std::string fault;  // why the value was refused; empty when it was taken
};
// value: the variable's value (nullopt: not set). Unset or empty gives `unset`; anything but a whole number of
// seconds from `least` to 2147483647 is refused with one line naming the variable, its value (control characters
// as \xNN) and `what` it sets: "VANTORIX_IDLE=abc: the time a window waits for a key must be a whole number of
// seconds from 0 (never closed) to 2147483647", where `from` is "0 (never closed)".
SecondsSetting readSecondsVariable(const std::optional<std::string_view>& value, const char* variable,
                                   std::int64_t unset, std::int64_t least, std::string_view what,
                                   std::string_view from);

}  // namespace vx
