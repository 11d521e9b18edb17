#include "platform/visible_text.h"

#include <optional>

#include "platform/cp437.h"

namespace vx {

namespace {

constexpr std::size_t kQuotedMax = 200;

void appendEscaped(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

struct Utf8Character {
  std::size_t length = 0;  // 0: not a well-formed character that is not a control
  char32_t code = 0;
};

// The well-formed UTF-8 character at the start of text that is not a control.
Utf8Character printableCharacter(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return {};
  }
  if (text.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return {};
    code = (code << 6) | (next & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool c1 = code >= 0x80 && code <= 0x9F;
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || c1 || surrogate || code > 0x10FFFF) return {};
  return {length, code};
}

// Appends the character at the start of text in the mode's form; returns the bytes it took.
std::size_t appendOne(std::string& out, std::string_view text, Escape mode) {
  const auto byte = static_cast<unsigned char>(text[0]);
  if (byte >= 0x20 && byte < 0x7F && !(mode == Escape::kAscii && byte == '\\')) {
    out += text[0];
    return 1;
  }
  if (byte >= 0x80 && mode != Escape::kAscii) {
    const Utf8Character c = printableCharacter(text);
    if (c.length != 0 && mode == Escape::kTerminal) {
      out.append(text.substr(0, c.length));
      return c.length;
    }
    if (c.length != 0) {
      // The page shows a character of the code page's upper half as itself; the rest byte by byte below.
      if (const std::optional<std::uint8_t> value = cp437::fromUnicode(c.code); value && *value >= 0x80) {
        out += static_cast<char>(*value);
        return c.length;
      }
    }
  }
  appendEscaped(out, byte);
  return 1;
}

// The text cut at `most` bytes where no \xNN and no character of several bytes is split, "..." marking the cut.
std::string cutQuoted(std::string line, std::size_t most) {
  if (line.size() <= most) return line;
  std::size_t cut = most - 3;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  const std::size_t escape = line.rfind("\\x", cut);
  if (escape != std::string::npos && cut < escape + 4 && cut > escape) cut = escape;
  line.resize(cut);
  return line + "...";
}

}  // namespace

std::string escapedText(std::string_view text, Escape mode) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) text.remove_prefix(appendOne(out, text, mode));
  return out;
}

std::string visibleText(std::string_view text) { return escapedText(text, Escape::kTerminal); }

std::string faultLine(std::string_view whole, std::string_view quoted, Escape mode) {
  return escapedText(whole, mode) + cutQuoted(escapedText(quoted, mode), kQuotedMax);
}

}  // namespace vx
