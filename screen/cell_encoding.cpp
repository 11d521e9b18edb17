// Run-length encoding of saved screen areas, also the storage format of the help screen file.
//
// A block of cells is written as two streams: first its attributes in cell order, then its characters. Each
// stream is a sequence of maximal runs of equal bytes; a run of 4 or more is written as marker, value and a 16-bit
// little-endian length (marker 08h for attributes, 1Ah for characters), a shorter run as the byte repeated.
// A run of the marker byte itself is always written in marker form, whatever its length: written plainly it
// would be read back as the start of a marker, and the cell would come back wrong.
#include <algorithm>

#include "screen/window_stack.h"

namespace vx {

namespace {

constexpr std::uint8_t kAttributeMarker = 0x08;
constexpr std::uint8_t kCharacterMarker = 0x1A;
constexpr std::size_t kLongestRun = 0xFFFF;

// Appends the encoding of one stream; `byteOf` picks the attribute or the character of a cell.
template <typename ByteOf>
void encodeStream(std::span<const TextCell> block, std::uint8_t marker, ByteOf byteOf, std::vector<std::uint8_t>& out) {
  std::size_t i = 0;
  while (i < block.size()) {
    const std::uint8_t value = byteOf(block[i]);
    std::size_t run = 1;
    while (i + run < block.size() && run < kLongestRun && byteOf(block[i + run]) == value) ++run;
    if (run >= 4 || value == marker) {
      out.push_back(marker);
      out.push_back(value);
      out.push_back(static_cast<std::uint8_t>(run & 0xFF));
      out.push_back(static_cast<std::uint8_t>(run >> 8));
    } else {
      out.insert(out.end(), run, value);
    }
    i += run;
  }
}

// Decodes one stream into the cells of `out` from the first one on, setting the field `store` names; stops at
// the end of the stream, at a marker whose value and length are cut off, or when `out` is full. Returns the number
// of cells given.
template <typename Store>
std::size_t decodeStream(std::span<const std::uint8_t> stream, std::uint8_t marker, std::span<TextCell> out,
                         Store store) {
  std::size_t cell = 0;
  std::size_t i = 0;
  while (i < stream.size() && cell < out.size()) {
    if (stream[i] == marker) {
      if (i + 3 >= stream.size()) break;
      const std::uint8_t value = stream[i + 1];
      const std::size_t length = stream[i + 2] | (static_cast<std::size_t>(stream[i + 3]) << 8);
      const std::size_t count = std::min(length, out.size() - cell);
      for (std::size_t k = 0; k < count; ++k) store(out[cell + k], value);
      cell += count;
      i += 4;
    } else {
      store(out[cell++], stream[i++]);
    }
  }
  return cell;
}

}  // namespace

EncodedCells compressCells(std::span<const TextCell> block) {
  EncodedCells encoded;
  encodeStream(block, kAttributeMarker, [](const TextCell& c) { return c.attr; }, encoded.bytes);
  encoded.attrBytes = static_cast<int>(encoded.bytes.size());
  encodeStream(block, kCharacterMarker, [](const TextCell& c) { return c.ch; }, encoded.bytes);
  encoded.charBytes = static_cast<int>(encoded.bytes.size()) - encoded.attrBytes;
  return encoded;
}

std::size_t expandCells(std::span<const std::uint8_t> data, int attrBytes, int charBytes, std::span<TextCell> out) {
  const std::size_t attrLength = std::min(data.size(), static_cast<std::size_t>(std::max(attrBytes, 0)));
  const std::size_t charLength =
      std::min(data.size() - attrLength, static_cast<std::size_t>(std::max(charBytes, 0)));
  const std::size_t attrCells = decodeStream(data.first(attrLength), kAttributeMarker, out,
                                             [](TextCell& c, std::uint8_t v) { c.attr = v; });
  const std::size_t charCells = decodeStream(data.subspan(attrLength, charLength), kCharacterMarker, out,
                                             [](TextCell& c, std::uint8_t v) { c.ch = v; });
  return std::min(attrCells, charCells);
}

}  // namespace vx
