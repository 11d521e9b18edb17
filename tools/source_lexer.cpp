/*
 * Splits a line of a readable source into words, reading "..." texts and '.' characters with their
 * escapes, reads bounded whole numbers, and writes byte texts back in the escaped form the
 * splitter accepts. splitWords walks the line once with one index; at a quote it hands over to
 * readQuoted, which calls readEscape for each backslash. Both helpers advance that same index and
 * give the first fault as a message, which ends the split. With the default quote, a text written
 * by quoteText reads back through splitWords as the same bytes.
 */
#include "tools/source_lexer.h"

#include <cstdio>

namespace vx::tools {

namespace {

// Gives -1 for anything not hexadecimal; parseNumber also uses it for decimal digits and rejects a
// digit at or above the base.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One escape after the backslash at line[i - 1]: adds its byte to `text` and moves `i` past it, or gives the
// fault.
std::optional<std::string> readEscape(std::string_view line, std::size_t& i, std::string& text) {
  if (i >= line.size()) return std::nullopt;  // a backslash at the end: the text is left unclosed
  const char e = line[i++];
  if (e == 'x') {
    // Each digit is checked against the line's end, so "\x4" at the end of a line is a fault
    // rather than a read past it.
    const int hi = i < line.size() ? hexDigit(line[i]) : -1;
    const int lo = i + 1 < line.size() ? hexDigit(line[i + 1]) : -1;
    if (hi < 0 || lo < 0) return "\\x needs two hexadecimal digits";
    // "\x41" gives 4 * 16 + 1 = 65, the byte 'A'; any byte from 0 to 255 can be written this way.
    text += static_cast<char>(hi * 16 + lo);
    i += 2;
    return std::nullopt;
  }
  // Only these three take a backslash, so "\n" or "\t" is a fault.
  if (e != '"' && e != '\'' && e != '\\') return std::string("unknown escape \\") + e + " (use \\\", \\', \\\\ or \\xNN)";
  text += e;
  return std::nullopt;
}

// A quoted word starting at the quote line[i]: its text with the escapes read, `i` moved past its closing quote;
// or the fault.
std::optional<std::string> readQuoted(std::string_view line, std::size_t& i, Word& word) {
  // The caller has already seen a quote at line[i].
  const char quote = line[i++];
  word.quoted = quote == '"';
  word.character = quote == '\'';
  bool closed = false;
  while (i < line.size()) {
    const char d = line[i++];
    if (d == quote) {
      closed = true;
      break;
    }
    if (d == '\\') {
      if (auto fault = readEscape(line, i, word.text)) return fault;
      continue;
    }
    // A raw byte above 0x7F is refused and must be written as an escape instead.
    if (static_cast<unsigned char>(d) >= 0x80) return "a character outside ASCII: write it as \\xNN (code page 437)";
    word.text += d;
  }
  if (!closed) return std::string("the text has no closing ") + quote;
  // '' and 'ab' fault here; '\x41' is one byte and passes.
  if (word.character && word.text.size() != 1) return "'...' must hold exactly one character";
  return std::nullopt;
}

// '\r' counts as blank so that lines ending in CR LF split the same as LF lines.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

SplitLine splitWords(std::string_view line) {
  SplitLine out;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (blank(c)) {
      ++i;
      continue;
    }
    // A # starts a comment only where a word would begin; inside an unquoted word such as a#b it
    // stays part of the word.
    if (c == '#') {
      out.comment = true;
      break;
    }
    Word word;
    // A quote opens a text only at the start of a word: ab"c is one plain word, while "ab"cd gives
    // two words.
    if (c == '"' || c == '\'') {
      if (auto fault = readQuoted(line, i, word)) {
        // The words read before the fault stay in out.words; the faulty word is dropped.
        out.fault = *fault;
        return out;
      }
    } else {
      while (i < line.size() && !blank(line[i])) word.text += line[i++];
    }
    out.words.push_back(std::move(word));
  }
  return out;
}

std::optional<long> parseNumber(std::string_view text, long low, long high) {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  std::size_t i = 0;
  if (text[0] == '-' || text[0] == '+') {
    negative = text[0] == '-';
    i = 1;
  }
  int base = 10;
  // A 0x prefix needs a digit after it: "0x" alone stays decimal and fails at the x, while "0x1A"
  // reads as 26.
  if (text.size() > i + 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A lone "-" or "+" has no digits and is refused.
  if (i >= text.size()) return std::nullopt;
  long value = 0;
  for (; i < text.size(); ++i) {
    const int d = hexDigit(text[i]);
    if (d < 0 || d >= base) return std::nullopt;
    value = value * base + d;
    // Any magnitude above 1,000,000,000 is refused, whatever low and high allow.
    if (value > 1'000'000'000L) return std::nullopt;
  }
  if (negative) value = -value;
  // The range is checked after the sign is applied, so "-5" fails when low is 0.
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::string quoteText(std::string_view bytes, char quote) {
  std::string out(1, quote);
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (c == quote || c == '\\') {
      out += '\\';
      out += c;
    } else if (u >= 0x20 && u < 0x7F) {
      out += c;
    } else {
      char hex[8];
      // A byte such as 0x1B is written as \x1B, in upper-case hexadecimal.
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  out += quote;
  return out;
}

std::string atLine(int line, std::string_view message) { return "line " + std::to_string(line) + ": " + std::string(message); }

}  // namespace vx::tools
