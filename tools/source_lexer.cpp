#include "tools/source_lexer.h"

#include <cstdio>

namespace vx::tools {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

SplitLine splitWords(std::string_view line) {
  SplitLine out;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') {
      out.comment = true;
      break;
    }
    Word word;
    if (c == '"' || c == '\'') {
      const char quote = c;
      word.quoted = quote == '"';
      word.character = quote == '\'';
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == quote) {
          closed = true;
          break;
        }
        if (d == '\\') {
          if (i >= line.size()) break;
          const char e = line[i++];
          if (e == 'x') {
            const int hi = i < line.size() ? hexDigit(line[i]) : -1;
            const int lo = i + 1 < line.size() ? hexDigit(line[i + 1]) : -1;
            if (hi < 0 || lo < 0) {
              out.fault = "\\x needs two hexadecimal digits";
              return out;
            }
            word.text += static_cast<char>(hi * 16 + lo);
            i += 2;
            continue;
          }
          if (e != '"' && e != '\'' && e != '\\') {
            out.fault = std::string("unknown escape \\") + e + " (use \\\", \\', \\\\ or \\xNN)";
            return out;
          }
          word.text += e;
          continue;
        }
        if (static_cast<unsigned char>(d) >= 0x80) {
          out.fault = "a character outside ASCII: write it as \\xNN (code page 437)";
          return out;
        }
        word.text += d;
      }
      if (!closed) {
        out.fault = std::string("the text has no closing ") + quote;
        return out;
      }
      if (word.character && word.text.size() != 1) {
        out.fault = "'...' must hold exactly one character";
        return out;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word.text += line[i++];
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
  if (text.size() > i + 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return std::nullopt;
  long value = 0;
  for (; i < text.size(); ++i) {
    const int d = hexDigit(text[i]);
    if (d < 0 || d >= base) return std::nullopt;
    value = value * base + d;
    if (value > 1'000'000'000L) return std::nullopt;
  }
  if (negative) value = -value;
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
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  out += quote;
  return out;
}

std::string atLine(int line, std::string_view message) { return "line " + std::to_string(line) + ": " + std::string(message); }

}  // namespace vx::tools
