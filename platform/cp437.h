#pragma once
// Code page 437: the 256 character values of the PC text page and their standard Unicode glyphs. Every byte
// on the page goes out through this one table; nothing is written to the terminal raw.
#include <cstdint>
#include <optional>
#include <string>

namespace vx::cp437 {

// The glyph of a character value: the box drawing, the symbols of 00h-1Fh (10h the right-pointing triangle),
// 7Fh the house, FBh the check mark. 00h shows as a blank.
char32_t glyph(std::uint8_t ch);

// The character value whose glyph is u, when there is one (typed text arrives as UTF-8).
std::optional<std::uint8_t> fromUnicode(char32_t u);

// Appends u to out as UTF-8.
void appendUtf8(std::string& out, char32_t u);

}  // namespace vx::cp437
