#pragma once
// Words of a line of the readable data sources: blanks separate words, "..." is a text and '.' one character
// (both with \" \' \\ and \xNN escapes), # starts a comment outside quotes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::tools {

struct Word {
  std::string text;     // decoded
  bool quoted = false;  // written as "..."
  bool character = false;  // written as '.'
};

struct SplitLine {
  std::vector<Word> words;
  std::string fault;     // empty when the line is well formed; words then holds those before the fault
  bool comment = false;  // the line ends in a comment (a # outside quotes)
};

SplitLine splitWords(std::string_view line);

// A whole number in decimal (optionally signed) or 0x hexadecimal, within [low, high].
std::optional<long> parseNumber(std::string_view text, long low, long high);

// A byte text written back with the escapes splitWords reads: printable ASCII as it is, the rest as \xNN.
std::string quoteText(std::string_view bytes, char quote = '"');

// "line N: message"
std::string atLine(int line, std::string_view message);

}  // namespace vx::tools
