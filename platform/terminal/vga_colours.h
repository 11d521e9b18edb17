#pragma once
// The 16 PC text colours (in PC order: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light
// grey, 8-15 their bright forms) and how they map onto a terminal's colours.
#include <cstdint>
#include <string>

namespace vx::vga {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// The VGA palette of the 16 text colours.
Rgb palette(int pcColour);

// The index among the 256-colour palette's entries 16-255 (the colour cube and grey ramp, which no colour
// theme redefines) that is nearest the VGA colour.
int nearest256(int pcColour);

// The terminal's own colour index for a PC colour: ANSI order swaps blue and red, cyan and brown.
// pcColour 8-15 give 8-15 (the bright colours of a 16-colour terminal).
int ansiIndex(int pcColour);

// The parts of a text attribute byte: foreground bits 0-3, background bits 4-6, blink bit 7. The blink bit
// never brightens the background.
struct SplitAttribute {
  int foreground = 7;
  int background = 0;
  bool blink = false;
};
inline SplitAttribute split(std::uint8_t attr) {
  return SplitAttribute{attr & 0x0F, (attr >> 4) & 0x07, (attr & 0x80) != 0};
}

// A plain ANSI SGR sequence setting an attribute's colours and blink, for text left on the normal screen.
std::string sgr(std::uint8_t attr);

}  // namespace vx::vga
