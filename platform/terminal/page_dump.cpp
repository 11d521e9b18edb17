#include "platform/terminal/page_dump.h"

#include "platform/cp437.h"
#include "platform/terminal/vga_colours.h"

namespace vx {
namespace {

constexpr std::uint8_t kConsoleAttribute = 0x07;

bool isBlank(TextCell cell) { return cell.ch == ' ' || cell.ch == 0x00 || cell.ch == 0xFF; }

// A cell that looks like the terminal's own empty background: a blank on black, not blinking.
bool looksEmpty(TextCell cell) { return isBlank(cell) && (cell.attr & 0xF0) == 0; }

bool hasText(const TextPage& page, int row) {
  for (int column = 1; column <= TextPage::kColumns; ++column) {
    if (!isBlank(page.cell(row, column))) return true;
  }
  return false;
}

int usedColumns(const TextPage& page, int row) {
  int last = 0;
  for (int column = 1; column <= TextPage::kColumns; ++column) {
    if (!looksEmpty(page.cell(row, column))) last = column;
  }
  return last;
}

// Rows below the last text are left out even when coloured, so a screen of text on a coloured console fits
// the terminal together with the prompt that follows it.
int lastTextRow(const TextPage& page) {
  int lastRow = 0;
  for (int row = 1; row <= page.rows(); ++row) {
    if (hasText(page, row)) lastRow = row;
  }
  return lastRow;
}

}  // namespace

std::string pageAsPlainText(const TextPage& page) {
  const int lastRow = lastTextRow(page);
  std::string out;
  for (int row = 1; row <= lastRow; ++row) {
    int columns = 0;
    for (int column = 1; column <= TextPage::kColumns; ++column) {
      if (!isBlank(page.cell(row, column))) columns = column;
    }
    for (int column = 1; column <= columns; ++column) {
      cp437::appendUtf8(out, cp437::glyph(page.cell(row, column).ch));
    }
    out += '\n';
  }
  return out;
}

std::string pageAsAnsiText(const TextPage& page) {
  const int lastRow = lastTextRow(page);
  std::string out;
  for (int row = 1; row <= lastRow; ++row) {
    const int columns = usedColumns(page, row);
    int current = kConsoleAttribute;  // each row starts in the terminal's own colours
    for (int column = 1; column <= columns; ++column) {
      const TextCell cell = page.cell(row, column);
      if (cell.attr != current) {
        // console grey on black is left to the terminal's own colours, so plain messages read as its text
        out += cell.attr == kConsoleAttribute ? std::string("\x1b[0m") : vga::sgr(cell.attr);
        current = cell.attr;
      }
      cp437::appendUtf8(out, cp437::glyph(cell.ch));
    }
    if (current != kConsoleAttribute) out += "\x1b[0m";
    out += '\n';
  }
  return out;
}

}  // namespace vx
