#include "common/numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/visible_text.h"

namespace vx {

namespace {

// The decimal digits of a positive finite value rounded to `digits` significant digits, without trailing
// zeros, and the decimal exponent of the first digit (1234.5 gives "12345" and 3).
struct Decimal {
  std::string digits;
  int exponent = 0;
};

// The shortest digits (at most `digits` of them) that read back as the same value at its precision, so the
// double nearest 85.15 is written 85.15 and not 85.15000000000001.
Decimal significantDigits(double magnitude, int digits, bool single) {
  char buf[64];
  for (int precision = 1; precision <= digits; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, magnitude);
    const double back = std::strtod(buf, nullptr);
    const bool same = single ? static_cast<float>(back) == static_cast<float>(magnitude) : back == magnitude;
    if (same || precision == digits) break;
  }
  Decimal d;
  const std::string text(buf);
  const std::size_t e = text.find('e');
  for (std::size_t i = 0; i < e; ++i)
    if (text[i] != '.') d.digits.push_back(text[i]);
  d.exponent = std::atoi(text.c_str() + e + 1);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

std::string wholeDigits(double magnitude) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", magnitude);
  return buf;
}

// Groups the integer part of a fixed-point text in threes: "12345.60" -> "12,345.60".
std::string withThousands(const std::string& fixed) {
  std::size_t start = fixed[0] == '-' ? 1 : 0;
  std::size_t point = fixed.find('.');
  if (point == std::string::npos) point = fixed.size();
  std::string out = fixed.substr(0, start);
  for (std::size_t i = start; i < point; ++i) {
    out.push_back(fixed[i]);
    const std::size_t left = point - i - 1;
    if (left > 0 && left % 3 == 0) out.push_back(',');
  }
  out += fixed.substr(point);
  return out;
}

std::string rightAligned(const std::string& text, std::size_t width) {
  if (text.size() > width) return "%" + text;  // too wide: written in full behind the overflow mark
  return std::string(width - text.size(), ' ') + text;
}

std::string fixedTwo(double value) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.2f", value);
  std::string text(buf);
  if (text == "-0.00") text = "0.00";
  return text;
}

std::string integerText(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-Inf" : "Inf");
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.0f", std::round(value));
  std::string text(buf);
  if (text == "-0") text = "0";
  return text;
}

// The number text with at most `digits` significant digits; the exponent form starts where the precision's own
// digits (7 or 16) end, whatever `digits` is.
std::string numberTextWith(double value, Precision precision, int digits) {
  const int range = precision == Precision::Single ? 7 : 16;
  if (precision == Precision::Single) {
    // Beyond the single range the value is infinite, as the single it stands for would be.
    if (std::fabs(value) > std::numeric_limits<float>::max()) value = value < 0 ? -HUGE_VAL : HUGE_VAL;
    else value = static_cast<double>(static_cast<float>(value));
  }
  if (std::isnan(value)) return " NaN";
  const std::string sign = value < 0 ? "-" : " ";
  const double magnitude = std::fabs(value);
  if (std::isinf(magnitude)) return sign + "Inf";
  if (magnitude == 0) return " 0";
  // Whole numbers show every digit they have.
  if (magnitude < 1e16 && magnitude == std::floor(magnitude)) return sign + wholeDigits(magnitude);

  const Decimal d = significantDigits(magnitude, digits, precision == Precision::Single);
  const int count = static_cast<int>(d.digits.size());
  std::string body;
  if (d.exponent >= range || d.exponent < -range) {
    // Out of the ordinary range: mantissa and exponent.
    body = d.digits.substr(0, 1);
    if (count > 1) body += "." + d.digits.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "E%c%02d", d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
    body += exp;
  } else if (d.exponent < 0) {
    body = "." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;  // no zero before the point
  } else {
    const int whole = d.exponent + 1;
    if (count <= whole) {
      body = d.digits + std::string(static_cast<std::size_t>(whole - count), '0');
    } else {
      body = d.digits.substr(0, static_cast<std::size_t>(whole)) + "." + d.digits.substr(static_cast<std::size_t>(whole));
    }
  }
  return sign + body;
}

}  // namespace

std::string numberText(double value, Precision precision) {
  return numberTextWith(value, precision, precision == Precision::Single ? 7 : 16);
}

// Nine significant digits tell every single apart.
std::string exactText(float value) { return numberTextWith(value, Precision::Single, 9); }

std::int64_t roundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLimit = 9.2e18;
  if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  const double below = std::floor(value);
  const double fraction = value - below;
  auto whole = static_cast<std::int64_t>(below);
  if (fraction > 0.5 || (fraction == 0.5 && (whole % 2 != 0))) ++whole;
  return whole;
}

double roundTo(double x, int n) {
  // Divided by the power of ten as a double: a half hundredth that divides to just under the half goes down
  // (59 of 200, .295, gives .29). The last binary digit this leaves (85.15000000000001) stays within the
  // number text's 16 digits.
  const double p = std::pow(10.0, n);
  return std::floor(x / p + 0.5) * p;
}

std::string formatPicture(double value, Picture picture) {
  switch (picture) {
    case Picture::Int3: return rightAligned(integerText(value), 3);
    case Picture::Int5Blank: return rightAligned(integerText(value), 5) + " ";
    case Picture::Fixed6: return rightAligned(fixedTwo(value), 6);
    case Picture::Thousands9: return rightAligned(withThousands(fixedTwo(value)), 9);
  }
  return {};
}

namespace {

// The longest leading decimal number of text, blanks skipped; none when there is none. Infinite when it is too
// large for a double.
std::optional<double> scanNumber(std::string_view text) {
  std::string compact;
  for (char c : text)
    if (c != ' ' && c != '\t') compact.push_back(c);

  std::size_t i = 0;
  const auto isDigit = [&](std::size_t at) { return at < compact.size() && compact[at] >= '0' && compact[at] <= '9'; };
  if (i < compact.size() && (compact[i] == '+' || compact[i] == '-')) ++i;
  std::size_t mantissaDigits = 0;
  while (isDigit(i)) ++i, ++mantissaDigits;
  if (i < compact.size() && compact[i] == '.') {
    ++i;
    while (isDigit(i)) ++i, ++mantissaDigits;
  }
  if (mantissaDigits == 0) return std::nullopt;
  std::size_t end = i;
  // An exponent counts only when digits follow it: "15e" reads as 15.
  if (i < compact.size() && (compact[i] == 'E' || compact[i] == 'e' || compact[i] == 'D' || compact[i] == 'd')) {
    std::size_t j = i + 1;
    if (j < compact.size() && (compact[j] == '+' || compact[j] == '-')) ++j;
    if (isDigit(j)) {
      while (isDigit(j)) ++j;
      end = j;
    }
  }
  std::string number = compact.substr(0, end);
  for (char& c : number)
    if (c == 'D' || c == 'd') c = 'E';
  return std::strtod(number.c_str(), nullptr);
}

// Half a unit in the last place above the largest single: a double from here on rounds to an infinite single.
constexpr double kSingleOverflow = 0x1.ffffffp+127;

}  // namespace

double readNumber(std::string_view text) {
  const double v = scanNumber(text).value_or(0);
  return std::isfinite(v) ? v : 0;
}

std::optional<float> readSingle(std::string_view text) {
  const std::optional<double> v = scanNumber(text);
  if (!v || !std::isfinite(*v) || std::fabs(*v) >= kSingleOverflow) return std::nullopt;
  return static_cast<float>(*v);
}

std::optional<std::int64_t> readWholeSeconds(std::string_view text) {
  constexpr std::int64_t kMostSeconds = 2'147'483'647;
  if (text.empty()) return std::nullopt;
  std::int64_t seconds = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
    if (seconds > kMostSeconds) return std::nullopt;
  }
  return seconds;
}

SecondsSetting readSecondsVariable(const std::optional<std::string_view>& value, const char* variable,
                                   std::int64_t unset, std::int64_t least, std::string_view what,
                                   std::string_view from) {
  SecondsSetting result{unset, {}};
  if (!value || value->empty()) return result;
  const std::optional<std::int64_t> seconds = readWholeSeconds(*value);
  if (!seconds || *seconds < least) {
    result.fault = std::string(variable) + "=" + visibleText(*value) + ": " + std::string(what) +
                   " must be a whole number of seconds from " + std::string(from) + " to 2147483647";
    return result;
  }
  result.seconds = *seconds;
  return result;
}

std::int64_t averageUtilization(double utilizationSum, std::int32_t sampleCount) {
  if (sampleCount == 0) return 0;
  return roundHalfEven(utilizationSum) / sampleCount;
}

double megabytes(std::int32_t blocks, std::int32_t blockSize) {
  const std::int64_t bytes = static_cast<std::int64_t>(blocks) * static_cast<std::int64_t>(blockSize);
  return roundTo(static_cast<double>(bytes) / 1e6, -2);
}

}  // namespace vx
