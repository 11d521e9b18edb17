/*
 * Holds the text memory as character and attribute byte pairs, row after row with 80 cells each;
 * 1-based cell access sits on raw byte access that drops anything past 16 KiB.
 */
#include "platform/text_page.h"

namespace vx {

TextPage::TextPage() { clear(0x07); }

void TextPage::setRows(int rows) {
  // Not checked: the count is stored minus one in a byte.
  bios.rowsMinusOne = static_cast<std::uint8_t>(rows - 1);
  clear(0x07);
}

TextCell TextPage::cell(int row, int column) const {
  // Row 2, column 1 gives (1 * 80 + 0) * 2 = 160; no bounds check here, so a cell past the memory
  // reads as 0.
  const std::size_t offset = (static_cast<std::size_t>(row - 1) * kColumns + static_cast<std::size_t>(column - 1)) * 2;
  return TextCell{byteAt(offset), byteAt(offset + 1)};
}

void TextPage::setCell(int row, int column, TextCell c) {
  // Rows past rows() are not rejected: they land in memory while inside 16 KiB.
  if (row < 1 || column < 1 || column > kColumns) return;
  const std::size_t offset = (static_cast<std::size_t>(row - 1) * kColumns + static_cast<std::size_t>(column - 1)) * 2;
  setByte(offset, c.ch);
  setByte(offset + 1, c.attr);
}

std::string TextPage::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= kColumns; ++column) text.push_back(static_cast<char>(cell(row, column).ch));
  return text;
}

void TextPage::clear(std::uint8_t attr) {
  // Fills the whole memory, not only the visible rows.
  for (std::size_t i = 0; i < kMemoryBytes; i += 2) {
    memory_[i] = ' ';
    memory_[i + 1] = attr;
  }
}

}  // namespace vx
