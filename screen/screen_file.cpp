/*
 * Decodes and encodes the help viewer's screen file, with every read bounds-checked first. A
 * screen is read by finding its offset, through the directory in the one-file form, and handing it
 * to readScreenAt. That takes the header, cuts the encoded streams and stored lines to the working
 * storage, and expands them into cells. Writing runs the other way: encodeScreenRecord compresses
 * one screen's cells behind a 14-byte header, and encodeScreenFile lays the records after a
 * directory of their offsets.
 */
#include "screen/screen_file.h"

#include <algorithm>

#include "screen/window_stack.h"

namespace vx {

namespace {

// Compares count with the bytes left after offset instead of adding them, so a huge offset or
// count cannot wrap around and pass.
bool has(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t count) {
  return offset <= bytes.size() && count <= bytes.size() - offset;
}
// Little-endian: the lower address holds the low byte; callers check both bytes with has first.
std::uint16_t word(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
std::uint32_t dword(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(word(bytes, offset)) | static_cast<std::uint32_t>(word(bytes, offset + 2)) << 16;
}
void putWord(std::vector<std::uint8_t>& out, std::size_t offset, std::uint16_t value) {
  out[offset] = static_cast<std::uint8_t>(value & 0xFF);
  out[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}
void putDword(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value) {
  putWord(out, offset, static_cast<std::uint16_t>(value & 0xFFFF));
  putWord(out, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

std::optional<ScreenDirectory> readScreenDirectory(std::span<const std::uint8_t> file) {
  if (!has(file, 0, 2)) return std::nullopt;
  ScreenDirectory dir;
  dir.count = word(file, 0);
  // The count names the last screen number, so a count of 2 means three entries, which need bytes
  // 2 to 13.
  const std::size_t entries = static_cast<std::size_t>(dir.count) + 1;
  if (!has(file, 2, 4 * entries)) return std::nullopt;
  dir.offsets.reserve(entries);
  for (std::size_t n = 0; n < entries; ++n) dir.offsets.push_back(dword(file, 2 + 4 * n));
  return dir;
}

HelpScreenResult readScreenAt(std::span<const std::uint8_t> file, std::size_t offset) {
  if (!has(file, offset, kScreenHeaderBytes)) return {std::nullopt, "the screen's header lies past the end of the file"};
  HelpScreen screen;
  ScreenHeader& h = screen.header;
  h.style = word(file, offset);
  h.attribute = file[offset + 2];
  h.row = file[offset + 5];
  h.column = file[offset + 6];
  h.height = file[offset + 7];
  h.width = file[offset + 8];
  h.lines = file[offset + 9];
  h.attrBytes = word(file, offset + 10);
  h.charBytes = word(file, offset + 12);
  // Checked before the width is used as a divisor for the stored lines below.
  if (h.height < 1 || h.width < 1) return {std::nullopt, "the screen's text area is empty"};

  // The encoded streams, as far as the file and the working storage hold them; the attribute stream comes first,
  // so a cut shortens the character stream before it touches the attributes.
  const std::size_t start = offset + kScreenHeaderBytes;
  // Start cannot pass the end of the file, because the header check covered offset + 14. Example:
  // attrBytes 100, charBytes 200 and 150 bytes left give 150 available, 100 for attributes and 50
  // for characters.
  const std::size_t available = std::min({file.size() - start, kHelpEncodedBytes,
                                          static_cast<std::size_t>(h.attrBytes) + h.charBytes});
  const int attrBytes = static_cast<int>(std::min<std::size_t>(h.attrBytes, available));
  const int charBytes = static_cast<int>(std::min<std::size_t>(h.charBytes, available - static_cast<std::size_t>(attrBytes)));

  // With width 80 the 4,502 cells hold 56 lines, so a header asking for 60 keeps 56.
  screen.storedLines = static_cast<int>(std::min<std::size_t>(h.lines, kHelpCells / h.width));
  // Blanks go in first, so every cell the cut streams leave undecoded still shows the window
  // attribute.
  screen.cells.assign(static_cast<std::size_t>(screen.storedLines) * h.width, TextCell{' ', h.attribute});
  expandCells(file.subspan(start, available), attrBytes, charBytes, screen.cells);
  return {std::move(screen), {}};
}

HelpScreenResult readHelpScreen(std::span<const std::uint8_t> file, int screenNumber, bool oneFile) {
  if (!oneFile) return readScreenAt(file, 0);
  if (!has(file, 0, 2)) return {std::nullopt, "the file ends before its screen count"};
  const int count = word(file, 0);
  int n = screenNumber;
  if (n < 0 || n > count) n = 0;
  const std::size_t entry = 2 + 4 * static_cast<std::size_t>(n);
  if (!has(file, entry, 4)) return {std::nullopt, "the directory entry lies past the end of the file"};
  return readScreenAt(file, dword(file, entry));
}

std::vector<std::uint8_t> encodeScreenRecord(ScreenHeader header, std::span<const TextCell> cells) {
  // Cells past lines x width are not encoded; if fewer cells are given, only those are encoded.
  const std::size_t count = std::min(cells.size(), static_cast<std::size_t>(header.lines) * header.width);
  const EncodedCells encoded = compressCells(cells.first(count));
  header.attrBytes = static_cast<std::uint16_t>(encoded.attrBytes);
  header.charBytes = static_cast<std::uint16_t>(encoded.charBytes);
  std::vector<std::uint8_t> out(kScreenHeaderBytes, 0);
  putWord(out, 0, header.style);
  out[2] = header.attribute;
  out[5] = header.row;
  out[6] = header.column;
  out[7] = header.height;
  out[8] = header.width;
  out[9] = header.lines;
  putWord(out, 10, header.attrBytes);
  putWord(out, 12, header.charBytes);
  out.insert(out.end(), encoded.bytes.begin(), encoded.bytes.end());
  return out;
}

std::vector<std::uint8_t> encodeScreenFile(std::span<const std::vector<std::uint8_t>> records) {
  if (records.empty()) return {0, 0};
  const std::size_t entries = records.size();
  std::vector<std::uint8_t> out(2 + 4 * entries, 0);
  putWord(out, 0, static_cast<std::uint16_t>(entries - 1));
  std::vector<std::uint32_t> offsets(entries, 0);
  for (std::size_t n = 0; n < entries; ++n) {
    if (records[n].empty()) continue;
    // Each offset is taken before its insert, so the records sit back to back after the directory:
    // records of 30 and 40 bytes behind a two-entry, 10-byte directory land at 10 and 40.
    offsets[n] = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), records[n].begin(), records[n].end());
  }
  // An empty record gets screen 0's offset, which the first pass has already fixed.
  for (std::size_t n = 0; n < entries; ++n) putDword(out, 2 + 4 * n, records[n].empty() ? offsets[0] : offsets[n]);
  return out;
}

}  // namespace vx
