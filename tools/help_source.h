#pragma once
// The readable help source that vxhelp compiles into the one-file screen file, and the dump that writes a
// screen file back in the same form. The format:
//
//   # a comment (outside text lines)
//   screen 12                 starts screen 12; screen 0 must exist (numbers past the directory show it)
//   mode 1                    0 framed, 1 framed and scrolling, 2 and 3 the bare text area
//   frame 2                   frame style 0-15        shadow 2       shadow style 0-3
//   effect 1                  opening effect 0-15     helpline on    the "ESC - Cancel" line: on, off or 0-3
//   colour white on blue      the window's attribute: [blink] foreground [on background], or 0xNN
//   area 4 8 16 64            the text area: top row, left column, visible lines, characters per line
//   |A text line              one stored line: everything after the bar, padded with blanks
//
// Markup inside text lines (each line starts in the window's colour):
//   {yellow}  {white on red}  {blink lightred on black}   a colour for what follows; a foreground alone keeps the
//                                                         current background
//   {/}        back to the window's colour
//   {#196}     the character with that code page 437 code; {#196*40} forty of them
//   {fill}     blanks in the current colour to the end of the line
//   {{         a literal {
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vx::tools {

struct HelpSourceResult {
  std::vector<std::uint8_t> file;   // the one-file screen file
  std::vector<std::string> faults;  // "line N: ..."; the file is only good when there are none
  bool ok() const { return faults.empty(); }
};

// Screens must fit a page of pageRows rows and 80 columns and the viewer's working storage.
HelpSourceResult compileHelpSource(std::string_view source, int pageRows = 25);

// The screens of a one-file screen file in source form; fault is set when the file cannot be read back.
struct HelpDumpResult {
  std::string text;
  std::string fault;
};
HelpDumpResult dumpHelpFile(std::span<const std::uint8_t> file);

}  // namespace vx::tools
