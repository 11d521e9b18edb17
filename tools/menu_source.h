#pragma once
// The readable menu source that vxmenu compiles into VANTORIX.MNU, and the dump that writes a menu file back
// in the same form. The format:
//
//   # a comment                      (also after anything on a line)
//   barAttr 0x70                     each of the eleven colour words once, decimal or 0x hexadecimal
//   bar 4                            menus 1..4 are on the bar
//   reserved 00 00 ... (16 bytes)    optional, hexadecimal; zeros when left out
//   menu 2                           menus in order from 0; "menu 2 width 20" overrides the computed width
//     0 item    F   20 "File"        entries in order from 0: number, kind, hot key, help screen, text
//     1 checked D   21 " Data recording"
//     2 separator -  0 ""
//
// Kinds: separator (125), shaded (126), blank (127), inactive (128), item (129), checked (130), none (32), or a
// character code 0-255. A hot key is one character, - for none, or '.' for any character ('-', '#', ' ').
// Texts are code page 437: "\xNN" writes any byte, \" and \\ the quote and backslash.
#include <string>
#include <string_view>
#include <vector>

#include "menus/menu_file.h"

namespace vx::tools {

struct MenuSourceResult {
  MenuFileImage image;
  std::vector<std::string> faults;  // "line N: ..."; the image is only good when there are none
  // "line N: warning: ...": what compiles but does not work as its author will expect (a hot key that cannot be
  // typed or shows no letter); given only with no faults, and the image is good all the same.
  std::vector<std::string> warnings;
  bool ok() const { return faults.empty(); }
};

MenuSourceResult compileMenuSource(std::string_view source);
std::string dumpMenuSource(const MenuFileImage& image);

}  // namespace vx::tools
