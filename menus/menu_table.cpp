/*
 * Holds the menu table in fixed 31 by 31 arrays and fills it three ways: loadMenu reads the file,
 * capped at kMenuFileReadLimit bytes, and passes the bytes to loadMenuBytes, which decodes them
 * with decodeMenuFile and only then copies headers, entries, texts, colours and the reserved
 * block. clearMenu resets the counts, and setMenuItem grows lastMenu, barMenuCount, lastItem and
 * width as items are set. A failed load reports through the shared status's lastExitKey and leaves
 * the table as it was.
 */
#include "menus/menu_table.h"

#include <algorithm>
#include <vector>

#include "menus/menu_file.h"
#include "platform/files.h"

namespace vx {

namespace {

// The largest sound menu file is about 250 KB (31 menus of 31 entries with 255-character texts); what lies past
// this is never read.
constexpr std::size_t kMenuFileReadLimit = 1 << 20;

// lastMenu and lastItem are public and can hold any value, so loops bound by them are clamped to
// 0..30 to stay inside the arrays: -1 gives 0, 40 gives 30.
int clampIndex(int value) { return std::clamp(value, 0, MenuTable::kEntries - 1); }

}  // namespace

void MenuTable::clearMenu(bool withText) {
  const int menus = clampIndex(lastMenu);
  for (int m = 0; m <= menus; ++m) {
    const auto mi = static_cast<std::size_t>(m);
    const int items = clampIndex(headers[mi].lastItem);
    for (int k = 0; k <= items; ++k) {
      const auto ki = static_cast<std::size_t>(k);
      entries[mi][ki].kind = ' ';
      entries[mi][ki].hotKey = ' ';
      entries[mi][ki].helpIndex = 0;
      if (withText) texts[mi][ki].clear();
    }
    headers[mi].lastItem = 0;
    headers[mi].width = 0;
  }
  lastMenu = 0;
  barMenuCount = 0;
}

void MenuTable::loadMenu(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  const files::FileStatus status = files::readWhole(path, bytes, kMenuFileReadLimit);
  if (!status.ok()) {
    status_.lastExitKey = static_cast<std::int16_t>(-status.dosError);
    return;
  }
  loadMenuBytes(bytes);
}

bool MenuTable::loadMenuBytes(std::span<const std::uint8_t> bytes) {
  // Decoding comes before any assignment, so a refused file changes nothing in the table.
  MenuFileResult decoded = decodeMenuFile(bytes);
  if (!decoded.image) {
    status_.lastExitKey = -kInvalidData;
    return false;
  }
  const MenuFileImage& image = *decoded.image;
  reserved = image.reserved;
  const auto& c = image.colours;
  colours = MenuColours{c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10]};
  lastMenu = static_cast<std::int16_t>(image.menus.size() - 1);
  barMenuCount = static_cast<std::int16_t>(image.barMenuCount);
  for (std::size_t m = 0; m < image.menus.size(); ++m) {
    const MenuFileMenu& menu = image.menus[m];
    headers[m].width = menu.width;
    headers[m].lastItem = static_cast<std::int16_t>(menu.entries.size() - 1);
    for (std::size_t k = 0; k < menu.entries.size(); ++k) {
      const MenuFileEntry& e = menu.entries[k];
      entries[m][k] = MenuEntry{e.kind, e.helpIndex, e.hotKey};
      texts[m][k] = e.text;
    }
  }
  // Menu 0 names the help file: entry 2 the name, entry 3 the extension of per-screen files.
  status_.helpSource.fileName = padRight(texts[0][2], 12);
  status_.helpSource.extension = padRight(texts[0][3], 4);
  return true;
}

void MenuTable::setMenuItem(int menu, int item, int code, std::string_view text) {
  if (menu < 0 || menu >= kMenus || item < 0 || item >= kEntries) return;
  const auto mi = static_cast<std::size_t>(menu);
  const auto ki = static_cast<std::size_t>(item);
  MenuEntry& entry = entries[mi][ki];
  MenuHeader& header = headers[mi];

  // Emptying an entry keeps its kind, and the header's lastItem and width are left as they were.
  if (code == -4) {
    texts[mi][ki].clear();
    entry.hotKey = ' ';
    entry.helpIndex = 0;
    return;
  }
  if (code == 5) {
    entry.hotKey = text.empty() ? ' ' : static_cast<std::uint8_t>(text.front());
    return;
  }
  if (code < -3 || code > 2) return;

  // The kind codes follow from this: -3 gives 125 (separator), 0 gives 128 (inactive), 2 gives 130
  // (checked item).
  entry.kind = static_cast<std::uint8_t>(code + 128);
  if (header.lastItem < item) header.lastItem = static_cast<std::int16_t>(item);
  if (!text.empty()) texts[mi][ki] = trimRight(text);
  // Only menus 1..10 that hold an item beyond entry 0 raise barMenuCount: setting item 3 of menu 4
  // while the count is 2 makes it 4.
  if (menu <= kMaxBarMenus && menu > barMenuCount && header.lastItem > 0) barMenuCount = static_cast<std::int16_t>(menu);
  if (menu > lastMenu && menu < 30) lastMenu = static_cast<std::int16_t>(menu);
  // Item 0 is left out of the width, and the length is capped to fit a signed 16-bit width: a
  // 40-character item 2 widens a 30-column menu to 40.
  const int length = static_cast<int>(std::min<std::size_t>(text.size(), 32767));
  if (length > header.width && item > 0) header.width = static_cast<std::int16_t>(length);
}

}  // namespace vx
