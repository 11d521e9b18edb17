/*
 * Maps PC text colours onto a terminal's colours: an entry of the 256-colour cube or grey ramp
 * chosen by least squared RGB distance, an index among 16 ANSI colours, or a whole SGR sequence
 * for an attribute byte.
 */
#include "platform/terminal/vga_colours.h"

#include <array>

namespace vx::vga {
namespace {

constexpr std::array<Rgb, 16> kPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// Entry i (16-255) of the 256-colour palette: a 6x6x6 cube, then 24 greys.
Rgb entry256(int i) {
  // Grey ramp: entry 232 gives level 8, entry 255 gives 8 + 10 * 23 = 238.
  if (i >= 232) {
    const int level = 8 + 10 * (i - 232);
    return {level, level, level};
  }
  constexpr std::array<int, 6> kLevels = {0, 95, 135, 175, 215, 255};
  // Cube digits in base 6, red first: entry 196 gives n = 180, so levels [5], [0], [0], which is
  // {255, 0, 0}.
  const int n = i - 16;
  return {kLevels[n / 36], kLevels[(n / 6) % 6], kLevels[n % 6]};
}

int distance(Rgb a, Rgb b) {
  return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

}  // namespace

Rgb palette(int pcColour) { return kPalette[pcColour & 0x0F]; }

int nearest256(int pcColour) {
  const Rgb want = palette(pcColour);
  // Only a strictly smaller distance replaces best, so a tie keeps the lower index.
  int best = 16;
  for (int i = 17; i < 256; ++i) {
    if (distance(entry256(i), want) < distance(entry256(best), want)) best = i;
  }
  return best;
}

int ansiIndex(int pcColour) { return kAnsiOfPc[pcColour & 0x07] + (pcColour & 0x08); }

std::string sgr(std::uint8_t attr) {
  const SplitAttribute a = split(attr);
  const int fg = ansiIndex(a.foreground);
  // The leading 0 resets everything first, so a blink from the attribute before does not carry
  // over.
  std::string out = "\x1b[0;";
  // ANSI index 9 gives 91: bright foregrounds use 90-97; the background is 0-7 from split, so it
  // stays 40-47.
  out += std::to_string(fg < 8 ? 30 + fg : 90 + fg - 8);
  out += ';';
  out += std::to_string(40 + ansiIndex(a.background));
  if (a.blink) out += ";5";
  out += 'm';
  return out;
}

}  // namespace vx::vga
