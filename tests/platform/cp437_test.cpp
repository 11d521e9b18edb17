/*
 * Checks the CP437 glyph mapping against sample characters, then checks every code from 1 to 255.
 * Each must give a distinct glyph one column wide, and printable codes must map back to themselves
 * through fromUnicode. The last test checks UTF-8 encoding at one, two, three and four bytes.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>

#include "platform/terminal/presenter.h"

namespace vx {
namespace {

TEST(Cp437, StandardGlyphs) {
  struct Case {
    std::uint8_t ch;
    char32_t glyph;
  };
  // Code 0x00 shows as a space and 0xFF as the no-break space U+00A0, so blank cells stay one
  // column wide.
  const Case cases[] = {{0x00, U' '}, {0x01, U'☺'}, {0x10, U'►'}, {0x11, U'◄'}, {0x1E, U'▲'}, {0x1F, U'▼'},
                        {0x41, U'A'}, {0x7F, U'⌂'}, {0x80, U'Ç'}, {0xB0, U'░'}, {0xB3, U'│'}, {0xC4, U'─'},
                        {0xC9, U'╔'}, {0xCD, U'═'}, {0xDB, U'█'}, {0xDF, U'▀'}, {0xE1, U'ß'}, {0xF8, U'°'},
                        {0xFB, U'√'}, {0xFE, U'■'}, {0xFF, 0x00A0}};
  for (const Case& c : cases) EXPECT_EQ(cp437::glyph(c.ch), c.glyph) << "character " << int(c.ch);
}

TEST(Cp437, EveryCharacterIsOneDistinctPrintableColumn) {
  // wcwidth depends on the locale, so a UTF-8 locale is set first.
  useUtf8Locale();
  std::set<char32_t> seen;
  // Starts at 1 because 0x00 shares its glyph, a space, with 0x20.
  for (int ch = 1; ch < 256; ++ch) {
    const char32_t g = cp437::glyph(static_cast<std::uint8_t>(ch));
    EXPECT_TRUE(seen.insert(g).second) << "character " << ch << " repeats a glyph";
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(g)), 1) << "character " << ch;
    // Codes below 0x20 and 0x7F are not required to map back.
    if (ch >= 0x20 && ch != 0x7F) {
      EXPECT_EQ(cp437::fromUnicode(g), std::optional<std::uint8_t>(static_cast<std::uint8_t>(ch)))
          << "character " << ch;
    }
  }
}

TEST(Cp437, Utf8Encoding) {
  std::string out;
  cp437::appendUtf8(out, U'A');
  cp437::appendUtf8(out, U'é');
  cp437::appendUtf8(out, U'►');
  cp437::appendUtf8(out, 0x1F600);
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x96\xBA\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace vx
