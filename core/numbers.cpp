// Pending implementation (core work): bodies below only keep the build linking.
#include "core/numbers.h"
#include <cmath>
namespace vx {
std::string numberText(double, Precision) { return " 0"; }
std::int64_t roundHalfEven(double value) { return static_cast<std::int64_t>(std::nearbyint(value)); }
double roundTo(double x, int n) { double p = std::pow(10.0, n); return std::floor(x / p + 0.5) * p; }
std::string formatPicture(double, Picture) { return {}; }
double readNumber(std::string_view) { return 0; }
}  // namespace vx
