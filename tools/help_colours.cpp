/*
 * Maps colour names to the 16 text-mode colour numbers and back, and spells an attribute byte with
 * bit 7 as blink, bits 4-6 as background and bits 0-3 as foreground.
 */
#include "tools/help_colours.h"

#include <array>

namespace vx::tools {

namespace {

constexpr std::array<std::string_view, 16> kColourNames{
    "black",    "blue",      "green",      "cyan",      "red",          "magenta",      "brown", "lightgrey",
    "darkgrey", "lightblue", "lightgreen", "lightcyan", "lightred", "lightmagenta", "yellow", "white"};

}  // namespace

std::optional<int> colourIndex(std::string_view name, int limit) {
  for (int i = 0; i < limit; ++i)
    if (kColourNames[static_cast<std::size_t>(i)] == name) return i;
  return std::nullopt;
}

std::string_view colourName(int colour) { return kColourNames[static_cast<std::size_t>(colour & 0x0F)]; }

std::string colourSpec(int attribute) {
  std::string spec = (attribute & 0x80) != 0 ? "blink " : "";
  spec += colourName(attribute);
  spec += " on ";
  // Masking with 7 drops the blink bit, so 0x9E reads as "blink yellow on blue".
  spec += colourName((attribute >> 4) & 7);
  return spec;
}

}  // namespace vx::tools
