/*
 * Writes characters and attributes straight into the text page's memory, two bytes per cell,
 * character first, at 1-based rows and columns; the attribute helpers build and split the byte
 * each write carries.
 */
#include "screen/screen.h"

namespace vx {

// Foreground is wrapped to 0-31 and background to 0-7; 16-31 is a blinking foreground, the extra
// 112 setting bit 7: foreground 17 on background 1 gives 33+112=145 (91h). Attribute 8 comes out
// as 7.
int attributeOf(int foreground, int background) {
  const int f = ((foreground % 32) + 32) % 32;
  const int b = ((background % 8) + 8) % 8;
  int a = b * 16 + f;
  if (f > 15) a += 112;
  if (a == 8) a = 7;
  return a;
}

// Bright adds 8 and blink adds 16, which attributeOf turns into bit 7: foreground 4, background 1,
// both set gives 28, then 16+28+112=156 (9Ch).
int attributeWithFlags(int foreground, int background, int bright, int blink) {
  int f = ((foreground % 8) + 8) % 8;
  if (bright != 0) f += 8;
  if (blink != 0) f += 16;
  return attributeOf(f, background);
}

// The low three bits, bits 4-6, bit 3 and bit 7, in that order.
AttributeParts splitAttribute(int attribute) {
  return AttributeParts{attribute & 7, (attribute >> 4) & 7, (attribute >> 3) & 1, (attribute >> 7) & 1};
}

// Row 2, column 3 on an 80-column page: (1*80+2)*2=164. A position before the page gives
// TextPage::kMemoryBytes instead of a wrapped unsigned offset.
std::size_t Screen::offsetOf(int row, int column) const {
  const long long offset = (static_cast<long long>(row - 1) * page_.bios.columns + (column - 1)) * 2;
  return offset < 0 ? TextPage::kMemoryBytes : static_cast<std::size_t>(offset);
}

void Screen::printAt(int row, int column, int attribute, std::string_view text) {
  std::size_t offset = offsetOf(row, column);
  for (char c : text) {
    page_.setByte(offset, static_cast<std::uint8_t>(c));
    page_.setByte(offset + 1, static_cast<std::uint8_t>(attribute));
    offset += 2;
  }
}

// Each step moves 160 bytes, one row of 80 two-byte cells.
void Screen::printDown(int row, int column, int attribute, std::string_view text) {
  std::size_t offset = offsetOf(row, column);
  for (char c : text) {
    page_.setByte(offset, static_cast<std::uint8_t>(c));
    page_.setByte(offset + 1, static_cast<std::uint8_t>(attribute));
    offset += 160;
  }
}

void Screen::fillRect(int row, int column, int height, int width, int attribute, std::uint8_t character) {
  if (height < 1 || width < 1) return;
  const std::size_t start = offsetOf(row, column);
  for (int r = 0; r < height; ++r) {
    std::size_t offset = start + static_cast<std::size_t>(r) * 160;
    for (int c = 0; c < width; ++c, offset += 2) {
      page_.setByte(offset, character);
      page_.setByte(offset + 1, static_cast<std::uint8_t>(attribute));
    }
  }
}

void Screen::saveRect(int row, int column, int height, int width, std::span<TextCell> block) const {
  if (height < 1 || width < 1) return;
  const std::size_t start = offsetOf(row, column);
  std::size_t i = 0;
  for (int r = 0; r < height; ++r) {
    std::size_t offset = start + static_cast<std::size_t>(r) * 160;
    for (int c = 0; c < width && i < block.size(); ++c, offset += 2, ++i)
      block[i] = TextCell{page_.byteAt(offset), page_.byteAt(offset + 1)};
  }
}

void Screen::restoreRect(int row, int column, int height, int width, std::span<const TextCell> block) {
  if (height < 1 || width < 1) return;
  const std::size_t start = offsetOf(row, column);
  std::size_t i = 0;
  for (int r = 0; r < height; ++r) {
    std::size_t offset = start + static_cast<std::size_t>(r) * 160;
    for (int c = 0; c < width && i < block.size(); ++c, offset += 2, ++i) {
      page_.setByte(offset, block[i].ch);
      page_.setByte(offset + 1, block[i].attr);
    }
  }
}

void Screen::restoreRow(int screenLine, int blockLine, int topRow, int column, int width,
                        std::span<const TextCell> block) {
  if (width < 1 || blockLine < 1) return;
  const std::size_t first = static_cast<std::size_t>(blockLine - 1) * static_cast<std::size_t>(width);
  if (first >= block.size()) return;
  const std::size_t count = std::min(block.size() - first, static_cast<std::size_t>(width));
  restoreRect(topRow + screenLine - 1, column, 1, static_cast<int>(count), block.subspan(first, count));
}

}  // namespace vx
