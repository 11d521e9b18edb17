#pragma once
// Plain console output onto the text page: text at the console cursor in the console colours, wrapping at
// column 80 and scrolling at the bottom row like a PC console.
#include <cstdint>
#include <string_view>

#include "platform/text_page.h"

namespace vx {

class Console {
 public:
  explicit Console(TextPage& page) : page_(page) {}

  // Colours as the console takes them: foreground 0-31 (16-31 blink), background 0-7.
  void setColours(int foreground, int background);
  void setAttribute(std::uint8_t attr) { attr_ = attr; }
  std::uint8_t attribute() const { return attr_; }

  // 1-based cursor position; the cursor lives in the BIOS fields of the page.
  void locate(int row, int column);
  int row() const { return page_.bios.cursorRow + 1; }
  int column() const { return page_.bios.cursorColumn + 1; }

  // Writes text at the cursor: CR, LF, BS and TAB act as on a PC console, BEL is dropped, every other byte is a
  // glyph. Wraps after column 80 and scrolls the whole page up at the bottom row.
  void write(std::string_view text);
  void writeLine(std::string_view text);
  // Clears the page in the console colours and puts the cursor home.
  void clear();

  void hideCursor();
  void showCursor(std::uint8_t startLine, std::uint8_t endLine);

 private:
  void newLine();
  TextPage& page_;
  std::uint8_t attr_ = 0x07;
};

}  // namespace vx
