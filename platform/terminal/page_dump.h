#pragma once
// The page as plain text for the terminal's normal screen, where it stays readable after the program ends
// (the /? help screen, the closing messages): ANSI colours and UTF-8 glyphs, rows down to the last one that
// holds text, each up to its last cell that is not blank in the default colours.
#include <string>

#include "platform/text_page.h"

namespace vx {

std::string pageAsAnsiText(const TextPage& page);
// The same rows as characters only, each without its trailing blanks: for a file, a pipe or a terminal the
// program did not take.
std::string pageAsPlainText(const TextPage& page);

}  // namespace vx
