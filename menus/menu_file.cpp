/*
 * Reads and writes the menu file. The file has a fixed 94-byte header with a signature, reserved
 * bytes, colour words and the menu and bar-menu counts. Three header bytes follow for each menu,
 * then every entry of every menu in order, each as a five-byte head and its text. decodeMenuFile
 * checks each read against the bytes present and builds a MenuFileImage; encodeMenuFile writes the
 * same layout back. decodeMenuFile refuses an image whose counts are out of range, or whose
 * pull-down could not fit the page wherever it stood. findMenuImageFault, behind checkMenuImage,
 * is the stricter check: it lays out the bar titles as the menu bar does and needs each title and
 * pull-down to fit where it would actually open.
 */
#include "menus/menu_file.h"

#include <algorithm>

namespace vx {

namespace {

// Reserved bytes at 54, colour words at 70, the menu count at 92 and the bar-menu count at 93,
// then three-byte menu headers from 94; each entry begins with a five-byte head.
constexpr std::size_t kReservedOffset = 54;
constexpr std::size_t kColoursOffset = 70;
constexpr std::size_t kCountOffset = 92;
constexpr std::size_t kHeadersOffset = 94;
constexpr std::size_t kEntryHeadBytes = 5;
constexpr std::string_view kSignature = "VANTORIX menu file\r\n\x1A";

// A bounded reader over the file's bytes: every read says whether the bytes were there.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // Compares count with the bytes left after offset rather than adding the two, so a huge count
  // cannot wrap around and pass.
  bool has(std::size_t offset, std::size_t count) const {
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }
  std::uint8_t byte(std::size_t offset) const { return bytes_[offset]; }
  // Low byte first: bytes 0x34 then 0x12 read as 0x1234, and a high byte of 0x80 or above gives a
  // negative value.
  std::int16_t word(std::size_t offset) const {
    return static_cast<std::int16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
  }
  std::span<const std::uint8_t> span(std::size_t offset, std::size_t count) const {
    return bytes_.subspan(offset, count);
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// The inverse of Reader::word: -2 is written as 0xFE then 0xFF.
void putWord(std::vector<std::uint8_t>& out, std::size_t offset, std::int16_t value) {
  out[offset] = static_cast<std::uint8_t>(value & 0xFF);
  out[offset + 1] = static_cast<std::uint8_t>((static_cast<std::uint16_t>(value) >> 8) & 0xFF);
}

}  // namespace

// Entry 0, the bar title, does not count, and a menu without items gives 0.
int itemWidth(const MenuFileMenu& menu) {
  std::size_t width = 0;
  for (std::size_t k = 1; k < menu.entries.size(); ++k) width = std::max(width, menu.entries[k].text.size());
  return static_cast<int>(width);
}

namespace {

// The table's limits: the counts of menus, entries and bar menus, and the length of a text.
MenuImageFault findCountFault(const MenuFileImage& image) {
  const int n = static_cast<int>(image.menus.size());
  if (n < 1) return {"the file holds no menus"};
  if (n > kMenuFileMaxMenus) return {"more than 31 menus (" + std::to_string(n) + ")"};
  for (int m = 0; m < n; ++m) {
    const int entries = static_cast<int>(image.menus[static_cast<std::size_t>(m)].entries.size());
    if (entries < 1) return {"menu " + std::to_string(m) + " has no entries", m};
    // Entry 0 is the title, so entries - 1 is the last item; the fault points at the first entry
    // past the limit.
    if (entries - 1 > kMenuFileMaxLastItem)
      return {"menu " + std::to_string(m) + " has entries above 30 (last entry " + std::to_string(entries - 1) + ")", m,
              kMenuFileMaxLastItem + 1};
    for (int k = 0; k < entries; ++k)
      if (image.menus[static_cast<std::size_t>(m)].entries[static_cast<std::size_t>(k)].text.size() > 255)
        return {"menu " + std::to_string(m) + " has a text longer than 255 characters", m, k};
  }
  if (image.barMenuCount < 0 || image.barMenuCount > kMenuFileMaxBarMenus)
    return {"more than 10 bar menus (" + std::to_string(image.barMenuCount) + ")"};
  // Menu 0 is not a bar menu, so n menus hold at most n - 1 bar menus: four menus allow three.
  if (image.barMenuCount > n - 1)
    return {std::to_string(image.barMenuCount) + " bar menus but only " + std::to_string(n - 1) + " menus after menu 0"};
  return {};
}

// The pull-down of bar menu `k`, whose title starts at `titleColumn`: it opens under the title's first letter,
// below the bar: width + 4 columns (frame and a blank each side), one row per entry and the frame. Any shadow
// keeps a window off row 25, and a shadow on the right takes one more column.
MenuImageFault findPullDownFault(const MenuFileImage& image, int k, int titleColumn) {
  const MenuFileMenu& menu = image.menus[static_cast<std::size_t>(k)];
  // A nonzero colour word 3 means a framed bar, which moves pull-downs down a row; word 10 is the
  // shadow, whose styles 2 and 4 take the extra column on the right.
  const bool framedBar = image.colours[3] != 0;
  const int shadow = image.colours[10];
  const int lastItem = static_cast<int>(menu.entries.size()) - 1;
  // A bar menu without items opens no pull-down, so there is nothing to place.
  if (lastItem <= 0) return {};
  const std::string name = "menu " + std::to_string(k);
  if (menu.width < itemWidth(menu))
    return {name + " is " + std::to_string(menu.width) + " wide but its longest item text is " +
                std::to_string(itemWidth(menu)) + " characters",
            k};
  const int left = titleColumn + 1;
  // With the title at column 2 and width 20 the pull-down covers columns 3 to 26, or 27 with a
  // right shadow.
  const int right = left + menu.width + 3 + (shadow == 2 || shadow == 4 ? 1 : 0);
  if (right > kMenuBarColumns) {
    // At fault is the longest item when the width is its length, otherwise the header's width.
    int widest = -1;
    // The loop runs downward without stopping, so widest ends as the lowest-numbered item exactly
    // as long as the width, or -1 when there is none.
    for (int e = lastItem; e >= 1; --e)
      if (static_cast<int>(menu.entries[static_cast<std::size_t>(e)].text.size()) == menu.width) widest = e;
    return {"the pull-down of " + name + " runs past column 80 (columns " + std::to_string(left) + "-" +
                std::to_string(right) + " with its frame" + (shadow != 0 ? " and shadow)" : ")"),
            k, widest};
  }
  const int top = framedBar ? 3 : 2;
  // A framed bar with 20 items and a shadow reaches row 3 + 20 + 1 + 1 = 25, which fits; a 21st
  // item makes 26.
  const int bottom = top + lastItem + 1 + (shadow != 0 ? 1 : 0);
  if (bottom > kMenuPageRows)
    return {"the pull-down of " + name + " runs past row 25 (rows " + std::to_string(top) + "-" +
                std::to_string(bottom) + " with its frame" + (shadow != 0 ? " and shadow)" : ")"),
            k, lastItem};
  return {};
}

}  // namespace

MenuImageFault findMenuImageFault(const MenuFileImage& image) {
  if (MenuImageFault fault = findCountFault(image); !fault.message.empty()) return fault;
  // The bar: title 1 starts at column 2 of the bar window (screen column 3), each next one two columns after the
  // end of the one before; every title must end within the 80 columns, within column 79 inside a framed bar.
  const bool framedBar = image.colours[3] != 0;
  const int lastTitleColumn = framedBar ? kMenuBarColumns - 1 : kMenuBarColumns;
  int titleColumn = 2;
  for (int k = 1; k <= image.barMenuCount; ++k) {
    const int length = static_cast<int>(image.menus[static_cast<std::size_t>(k)].entries[0].text.size());
    // Titles of 4 and 7 characters end at columns 6 and 15, the second starting at 8.
    if (titleColumn + length > lastTitleColumn)
      return {"the bar title of menu " + std::to_string(k) + " runs past column " + std::to_string(lastTitleColumn) +
                  (framedBar ? ", over the bar's frame" : ""),
              k, 0};
    // Each pull-down is checked at its own title's column before the next title, so the first
    // fault in bar order is the one reported.
    if (MenuImageFault fault = findPullDownFault(image, k, titleColumn); !fault.message.empty()) return fault;
    titleColumn += length + 2;
  }
  return {};
}

std::string checkMenuImage(const MenuFileImage& image) { return findMenuImageFault(image).message; }

// This is the looser check decodeMenuFile uses: titles must end within column 80, and a pull-down
// only has to fit somewhere on the page, up to 79 columns wide with its frame (78 with a right
// shadow) and 24 rows high.
MenuImageFault findUnshowableMenu(const MenuFileImage& image) {
  if (MenuImageFault fault = findCountFault(image); !fault.message.empty()) return fault;
  const int shadow = image.colours[10];
  const int widest = kMenuBarColumns - 1 - (shadow == 2 || shadow == 4 ? 1 : 0);
  int titleColumn = 2;
  for (int k = 1; k <= image.barMenuCount; ++k) {
    const MenuFileMenu& menu = image.menus[static_cast<std::size_t>(k)];
    const int length = static_cast<int>(menu.entries[0].text.size());
    const std::string name = "menu " + std::to_string(k);
    if (titleColumn + length > kMenuBarColumns) return {"the bar title of " + name + " runs past column 80", k, 0};
    titleColumn += length + 2;
    const int lastItem = static_cast<int>(menu.entries.size()) - 1;
    if (lastItem <= 0) continue;
    if (menu.width + 4 > widest)
      return {"the pull-down of " + name + " is " + std::to_string(menu.width + 4) +
                  " columns wide with its frame, more than the page holds",
              k};
    if (lastItem + 2 > kMenuPageRows - 1)
      return {"the pull-down of " + name + " is " + std::to_string(lastItem + 2) +
                  " rows high with its frame, more than the page holds",
              k, lastItem};
  }
  return {};
}

MenuFileResult decodeMenuFile(std::span<const std::uint8_t> bytes) {
  const Reader in(bytes);
  // The whole fixed header must be present before any of it is read.
  if (!in.has(0, kHeadersOffset)) return {std::nullopt, "the file ends before its menu count"};
  MenuFileImage image;
  std::copy_n(bytes.begin() + kReservedOffset, image.reserved.size(), image.reserved.begin());
  for (std::size_t w = 0; w < image.colours.size(); ++w) image.colours[w] = in.word(kColoursOffset + 2 * w);
  // Both counts are single bytes, so n is 0 to 255 before the limits apply.
  const int n = in.byte(kCountOffset);
  image.barMenuCount = in.byte(kCountOffset + 1);
  if (n < 1) return {std::nullopt, "the file holds no menus"};
  if (n > kMenuFileMaxMenus) return {std::nullopt, "more than 31 menus (" + std::to_string(n) + ")"};
  if (!in.has(kHeadersOffset, 3 * static_cast<std::size_t>(n))) return {std::nullopt, "the file ends in the menu headers"};

  image.menus.resize(static_cast<std::size_t>(n));
  for (int m = 0; m < n; ++m) {
    const std::size_t at = kHeadersOffset + 3 * static_cast<std::size_t>(m);
    MenuFileMenu& menu = image.menus[static_cast<std::size_t>(m)];
    // Header byte 0 is the width and byte 1 the last item; the third byte is not read, and
    // encodeMenuFile writes it as 0.
    menu.width = in.byte(at);
    const int lastItem = in.byte(at + 1);
    if (lastItem > kMenuFileMaxLastItem)
      return {std::nullopt, "menu " + std::to_string(m) + " has entries above 30 (last entry " +
                                std::to_string(lastItem) + ")"};
    // A header saying 4 gives five entries, entry 0 being the title.
    menu.entries.resize(static_cast<std::size_t>(lastItem) + 1);
  }

  // With two menus the headers take bytes 94 to 99 and the first entry head starts at 100; entries
  // follow menu by menu with no padding.
  std::size_t pos = kHeadersOffset + 3 * static_cast<std::size_t>(n);
  for (int m = 0; m < n; ++m) {
    for (MenuFileEntry& e : image.menus[static_cast<std::size_t>(m)].entries) {
      if (!in.has(pos, kEntryHeadBytes)) return {std::nullopt, "the file ends in the entries of menu " + std::to_string(m)};
      // The entry head holds the text length, kind and hot key, then the help index as a word at
      // bytes 3 and 4.
      const std::size_t length = in.byte(pos);
      e.kind = in.byte(pos + 1);
      e.hotKey = in.byte(pos + 2);
      e.helpIndex = in.word(pos + 3);
      if (!in.has(pos + kEntryHeadBytes, length))
        return {std::nullopt, "the file ends in a text of menu " + std::to_string(m)};
      const auto text = in.span(pos + kEntryHeadBytes, length);
      e.text.assign(text.begin(), text.end());
      pos += kEntryHeadBytes + length;
    }
  }
  // Counts and page limits are checked on the finished image; placement under each title is left
  // to checkMenuImage.
  if (MenuImageFault fault = findUnshowableMenu(image); !fault.message.empty()) return {std::nullopt, fault.message};
  return {std::move(image), {}};
}

std::vector<std::uint8_t> encodeMenuFile(const MenuFileImage& image) {
  const std::size_t n = image.menus.size();
  // The buffer starts as the zeroed header and menu headers, and each entry is appended as it is
  // written.
  std::vector<std::uint8_t> out(kHeadersOffset + 3 * n, 0);
  std::copy(kSignature.begin(), kSignature.end(), out.begin());
  std::copy(image.reserved.begin(), image.reserved.end(), out.begin() + kReservedOffset);
  for (std::size_t w = 0; w < image.colours.size(); ++w) putWord(out, kColoursOffset + 2 * w, image.colours[w]);
  out[kCountOffset] = static_cast<std::uint8_t>(n);
  out[kCountOffset + 1] = static_cast<std::uint8_t>(image.barMenuCount);
  for (std::size_t m = 0; m < n; ++m) {
    const MenuFileMenu& menu = image.menus[m];
    out[kHeadersOffset + 3 * m] = menu.width;
    out[kHeadersOffset + 3 * m + 1] = static_cast<std::uint8_t>(menu.entries.empty() ? 0 : menu.entries.size() - 1);
  }
  for (const MenuFileMenu& menu : image.menus) {
    for (const MenuFileEntry& e : menu.entries) {
      // Texts longer than 255 characters are cut so their length fits its single byte.
      const std::size_t length = std::min<std::size_t>(e.text.size(), 255);
      const std::size_t at = out.size();
      out.resize(at + kEntryHeadBytes + length);
      out[at] = static_cast<std::uint8_t>(length);
      out[at + 1] = e.kind;
      out[at + 2] = e.hotKey;
      putWord(out, at + 3, e.helpIndex);
      std::copy_n(e.text.begin(), length, out.begin() + static_cast<std::ptrdiff_t>(at + kEntryHeadBytes));
    }
  }
  return out;
}

}  // namespace vx
