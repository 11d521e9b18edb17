#pragma once
// Text from outside the program (a variable's value, a file name, a file's text) made safe to print in a
// message: its control characters written as \xNN, so that it can neither move the cursor nor retitle or clear
// the terminal.
#include <string>
#include <string_view>

namespace vx {

// Bytes below 20h, 7Fh, the C1 controls (80h-9Fh, raw or UTF-8 encoded) and bytes that are not part of a
// well-formed UTF-8 character come out as \xNN (upper-case hexadecimal); everything else, letters of other
// scripts included, as it is.
std::string visibleText(std::string_view text);

}  // namespace vx
