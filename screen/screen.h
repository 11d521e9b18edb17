#pragma once
// Screen output primitives: colour attributes and direct writes into the text page. Nothing here moves the
// cursor, scrolls or wraps (beyond memory order); callers place every string themselves.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/text_page.h"

namespace vx {

struct AttributeParts {
  int foreground = 0;  // bits 0-2
  int background = 0;  // bits 4-6
  int bright = 0;      // bit 3
  int blink = 0;       // bit 7
  friend bool operator==(const AttributeParts&, const AttributeParts&) = default;
};

// Foreground 0-31 (16-31 blink), background 0-7. Never yields 8: dark grey on black becomes light grey, since
// 08h is the run marker of saved screen areas.
int attributeOf(int foreground, int background);
int attributeWithFlags(int foreground, int background, int bright, int blink);
AttributeParts splitAttribute(int attribute);

// How status strips are drawn (screen/strip.h): by their colours, or also by their characters.
enum class StripLook { kColours, kShapes };

class Screen {
 public:
  explicit Screen(TextPage& page) : page_(page) {}

  // Chosen once at start-up, for the terminal the page is shown on.
  StripLook stripLook = StripLook::kColours;

  // Writes text (code page 437 bytes) from (row, column) onward, all in one attribute; past column 80 it goes
  // on at column 1 of the next row.
  void printAt(int row, int column, int attribute, std::string_view text);
  // The same down one column.
  void printDown(int row, int column, int attribute, std::string_view text);
  void fillRect(int row, int column, int height, int width, int attribute, std::uint8_t character);
  // Blocks are height x width cells, row by row. Height or width below 1 copy nothing.
  void saveRect(int row, int column, int height, int width, std::span<TextCell> block) const;
  void restoreRect(int row, int column, int height, int width, std::span<const TextCell> block);
  // Copies block line `blockLine` (1-based, width cells each) to screen row topRow + screenLine - 1.
  void restoreRow(int screenLine, int blockLine, int topRow, int column, int width, std::span<const TextCell> block);

  TextPage& page() { return page_; }

 private:
  std::size_t offsetOf(int row, int column) const;
  TextPage& page_;
};

}  // namespace vx
