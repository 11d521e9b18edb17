#pragma once
// The screen file of the help viewer, decoded and encoded in this one place. All numbers little-endian.
//
// One-file form: a directory, then the screen records.
//   0        2   count: screens 0..count are in the directory
//   2 + 4n   4   file offset of the record of screen n
// A screen record (at offset 0 of its own file in the per-screen form):
//   0   2   style word: bits 0-3 frame, 4-5 shadow, 6-9 opening effect, 10-11 mode, 12-13 help line
//   2   1   window attribute
//   3   2   not used
//   5   1   top row      6  1  left column      7  1  height (lines visible)      8  1  width
//   9   1   stored lines
//   10  2   attrBytes    12  2  charBytes
//   14  ... the stored lines run-length encoded as saved window areas are: attribute stream, character stream
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/text_page.h"

namespace vx {

// The viewer's working storage: 4,502 words for the encoded data (two bytes a word) and 4,502 decoded cells.
inline constexpr std::size_t kHelpStorageWords = 4502;
inline constexpr std::size_t kHelpEncodedBytes = 2 * kHelpStorageWords;
inline constexpr std::size_t kHelpCells = kHelpStorageWords;
inline constexpr std::size_t kScreenHeaderBytes = 14;

struct ScreenHeader {
  std::uint16_t style = 0;
  std::uint8_t attribute = 0x07;
  std::uint8_t row = 1, column = 1, height = 1, width = 1, lines = 0;
  std::uint16_t attrBytes = 0, charBytes = 0;

  int frameStyle() const { return style & 0x0F; }
  int shadowStyle() const { return (style >> 4) & 0x03; }
  int effect() const { return (style >> 6) & 0x0F; }
  int mode() const { return (style >> 10) & 0x03; }
  int helpLine() const { return (style >> 12) & 0x03; }
  static std::uint16_t makeStyle(int frame, int shadow, int effect, int mode, int helpLine) {
    return static_cast<std::uint16_t>((frame & 0x0F) | (shadow & 0x03) << 4 | (effect & 0x0F) << 6 |
                                      (mode & 0x03) << 10 | (helpLine & 0x03) << 12);
  }
};

// One screen as the viewer holds it: the header and its stored lines, decoded within the working storage.
struct HelpScreen {
  ScreenHeader header;
  int storedLines = 0;          // lines in cells: the header's count, cut to what the storage holds
  std::vector<TextCell> cells;  // storedLines x width; cells the file does not give are blanks in the attribute
};

struct HelpScreenResult {
  std::optional<HelpScreen> screen;
  std::string fault;  // why nothing can be shown, when screen is empty
};

struct ScreenDirectory {
  int count = 0;                       // screens 0..count
  std::vector<std::uint32_t> offsets;  // count + 1 of them
};

// The directory of a one-file screen file; empty when the file is too short for its count.
std::optional<ScreenDirectory> readScreenDirectory(std::span<const std::uint8_t> file);

// The record at offset. Refused (no screen) when the header is not all in the file or the text area is empty;
// encoded data the file does not hold, or that exceeds the working storage, is left out, and stored lines past
// the storage are dropped.
HelpScreenResult readScreenAt(std::span<const std::uint8_t> file, std::size_t offset);

// Screen n of a file: with oneFile through the directory (a negative number, or one above the count, gives
// screen 0); otherwise the record at offset 0.
HelpScreenResult readHelpScreen(std::span<const std::uint8_t> file, int screenNumber, bool oneFile);

// A record for the given cells (lines x width of them, lines taken from the header); fills in attrBytes and
// charBytes.
std::vector<std::uint8_t> encodeScreenRecord(ScreenHeader header, std::span<const TextCell> cells);

// A one-file screen file from the records of screens 0..records.size() - 1; a screen without a record
// (empty vector) points at screen 0's.
std::vector<std::uint8_t> encodeScreenFile(std::span<const std::vector<std::uint8_t>> records);

}  // namespace vx
