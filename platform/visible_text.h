#pragma once
// Text from outside the program (a variable's value, a file name, a file's text) made safe to show: its control
// characters written as \xNN, so that it can neither move the cursor nor retitle or clear the terminal. One
// escaper, in the forms its readers need.
#include <string>
#include <string_view>

namespace vx {

enum class Escape {
  // A message for the terminal: bytes below 20h, 7Fh, the C1 controls (80h-9Fh, raw or UTF-8 encoded) and bytes
  // that are not part of a well-formed UTF-8 character as \xNN (upper-case hexadecimal); everything else, letters
  // of other scripts included, as it is.
  kTerminal,
  // A line for a reader that takes ASCII (the alert command, a recording's warnings): every byte outside printable
  // ASCII, and the backslash that starts an escape, as \xNN.
  kAscii,
  // Text drawn on the text page: the characters code page 437 has as its character values (é as 82h), every other
  // byte outside printable ASCII as \xNN; never one glyph per byte of a UTF-8 character.
  kPage,
};

std::string escapedText(std::string_view text, Escape mode);

// escapedText in the terminal's form.
std::string visibleText(std::string_view text);

// A fault line: `whole` (the paths and names the program puts in the line) as it is, then `quoted` (text quoted
// from a file or another program) cut at 200 characters, "..." marking the cut; both escaped.
std::string faultLine(std::string_view whole, std::string_view quoted, Escape mode = Escape::kTerminal);

}  // namespace vx
