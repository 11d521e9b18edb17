#pragma once
// The PC text page and the few BIOS data-area fields the system reads. This is the single truth of what is on
// the screen: the terminal presenter only mirrors it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vx {

struct TextCell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const TextCell&, const TextCell&) = default;
};

// BIOS data area fields (segment 0040h), each at its stated offset on a PC.
struct BiosData {
  std::uint16_t equipmentWord = 0x0020;  // 0040:0010; bits 4-5 = 10b: 80-column colour
  std::uint8_t keyboardFlags = 0;        // 0040:0017; bit 7 = insert toggle
  std::uint8_t videoMode = 3;            // 0040:0049
  std::uint16_t columns = 80;            // 0040:004A
  std::uint8_t cursorColumn = 0;         // 0040:0050, 0-based
  std::uint8_t cursorRow = 0;            // 0040:0051, 0-based
  std::uint8_t cursorEndLine = 7;        // 0040:0060
  std::uint8_t cursorStartLine = 6;      // 0040:0061; bit 5 set hides the cursor
  std::uint8_t rowsMinusOne = 24;        // 0040:0084

  static constexpr std::uint8_t kInsertBit = 0x80;
  static constexpr std::uint8_t kCursorHiddenBit = 0x20;
  bool insertOn() const { return (keyboardFlags & kInsertBit) != 0; }
  bool cursorVisible() const { return (cursorStartLine & kCursorHiddenBit) == 0; }
};

class TextPage {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kMaxRows = 43;
  // Text video memory of the first page: 16 KiB, more than 80 x 43 cells; writes past it are dropped.
  static constexpr std::size_t kMemoryBytes = 0x4000;

  TextPage();

  int rows() const { return bios.rowsMinusOne + 1; }
  void setRows(int rows);  // 25 or 43; the mode switch clears the page in 07h

  // Raw access by byte offset, as on the PC. Reads outside the memory give 0, writes are dropped.
  std::uint8_t byteAt(std::size_t offset) const { return offset < kMemoryBytes ? memory_[offset] : 0; }
  void setByte(std::size_t offset, std::uint8_t value) {
    if (offset < kMemoryBytes) memory_[offset] = value;
  }

  // 1-based cell access within the visible page.
  TextCell cell(int row, int column) const;
  void setCell(int row, int column, TextCell cell);
  // The characters of one row as bytes (code page 437), 80 of them; for tests and dumps.
  std::string rowText(int row) const;
  void clear(std::uint8_t attr);

  BiosData bios;

 private:
  std::array<std::uint8_t, kMemoryBytes> memory_{};
};

}  // namespace vx
