/*
 * Writes text onto the page at a cursor kept in the page's BIOS fields, and scrolls the rows up
 * when a line break or a wrap passes the bottom row. locate clamps positions, write acts on
 * control bytes and calls newLine for LF and for wrapping, and the console attribute fills every
 * cell it writes or clears.
 */
#include "platform/console.h"

namespace vx {

void Console::setColours(int foreground, int background) {
  int f = foreground % 32;
  // Example: foreground 20, background 1 gives f=20 and a=16+4=20; since f>15, bit 0x80 is set,
  // giving 0x94.
  int a = (background % 8) * 16 + (f & 15);
  if (f > 15) a |= 0x80;
  attr_ = static_cast<std::uint8_t>(a);
}

void Console::locate(int row, int column) {
  if (row < 1) row = 1;
  if (row > page_.rows()) row = page_.rows();
  if (column < 1) column = 1;
  if (column > TextPage::kColumns) column = TextPage::kColumns;
  page_.bios.cursorRow = static_cast<std::uint8_t>(row - 1);
  page_.bios.cursorColumn = static_cast<std::uint8_t>(column - 1);
}

void Console::newLine() {
  int r = row() + 1;
  if (r > page_.rows()) {
    // Each row from the second on moves up one, so the top row is lost; then the bottom row is
    // blanked in the console colours.
    for (int y = 2; y <= page_.rows(); ++y)
      for (int x = 1; x <= TextPage::kColumns; ++x) page_.setCell(y - 1, x, page_.cell(y, x));
    for (int x = 1; x <= TextPage::kColumns; ++x) page_.setCell(page_.rows(), x, TextCell{' ', attr_});
    r = page_.rows();
  }
  page_.bios.cursorRow = static_cast<std::uint8_t>(r - 1);
  page_.bios.cursorColumn = 0;
}

void Console::write(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    switch (byte) {
      case '\r': page_.bios.cursorColumn = 0; continue;
      case '\n': newLine(); continue;
      case 7: continue;
      case 8:
        if (page_.bios.cursorColumn > 0) --page_.bios.cursorColumn;
        continue;
      case '\t': {
        // Example: at column index 5 this writes 3 spaces, ending at index 8. Each space goes
        // through write, so a tab near column 80 wraps like text.
        int spaces = 8 - (page_.bios.cursorColumn % 8);
        for (int i = 0; i < spaces; ++i) write(" ");
        continue;
      }
      default: break;
    }
    page_.setCell(row(), column(), TextCell{byte, attr_});
    // A glyph written in column 80 wraps at once, so the cursor never rests past column 80.
    if (column() >= TextPage::kColumns) {
      newLine();
    } else {
      ++page_.bios.cursorColumn;
    }
  }
}

void Console::writeLine(std::string_view text) {
  write(text);
  write("\r\n");
}

void Console::clear() {
  for (int r = 1; r <= page_.rows(); ++r)
    for (int c = 1; c <= TextPage::kColumns; ++c) page_.setCell(r, c, TextCell{' ', attr_});
  locate(1, 1);
}

void Console::hideCursor() { page_.bios.cursorStartLine |= BiosData::kCursorHiddenBit; }

void Console::showCursor(std::uint8_t startLine, std::uint8_t endLine) {
  page_.bios.cursorStartLine = static_cast<std::uint8_t>(startLine & 0x1F);
  page_.bios.cursorEndLine = endLine;
}

}  // namespace vx
