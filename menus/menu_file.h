#pragma once
// The binary menu file VANTORIX.MNU, decoded and encoded in this one place. All numbers little-endian.
//
//   offset  size  content
//   0       54    not read (the encoder writes a signature line)
//   54      16    reserved block, kept but never read
//   70      22    MenuColours, eleven signed 16-bit words
//   92      1     N, the number of menus including menu 0
//   93      1     barMenuCount
//   94      3N    headers: width, lastItem, one byte not read
//   94+3N   ...   entry records of menu 0, 1, ... N-1, entries 0..lastItem each, without gaps:
//                 L (text length), kind, hotKey, helpIndex (signed 16-bit), L text bytes
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

struct MenuFileEntry {
  std::uint8_t kind = ' ';
  std::uint8_t hotKey = ' ';
  std::int16_t helpIndex = 0;
  std::string text;  // code page 437 bytes, at most 255
  friend bool operator==(const MenuFileEntry&, const MenuFileEntry&) = default;
};

struct MenuFileMenu {
  std::uint8_t width = 0;           // as stored in the header
  std::vector<MenuFileEntry> entries;  // entries 0..lastItem; lastItem = size - 1
  friend bool operator==(const MenuFileMenu&, const MenuFileMenu&) = default;
};

struct MenuFileImage {
  std::array<std::uint8_t, 16> reserved{};
  std::array<std::int16_t, 11> colours{};  // barAttr .. menuShadow, in file order
  int barMenuCount = 0;
  std::vector<MenuFileMenu> menus;  // menu 0 first
  friend bool operator==(const MenuFileImage&, const MenuFileImage&) = default;
};

// The table's limits, which every file must keep.
inline constexpr int kMenuFileMaxMenus = 31;      // menus 0..30
inline constexpr int kMenuFileMaxLastItem = 30;   // entries 0..30
inline constexpr int kMenuFileMaxBarMenus = 10;
inline constexpr int kMenuBarColumns = 80;
inline constexpr int kMenuPageRows = 25;

// Names of the eleven colour words, in file order.
inline constexpr std::array<std::string_view, 11> kMenuColourNames{
    "barAttr",   "barSelectedAttr", "barHotAttr",    "barFrame",    "menuAttr",  "menuSelectedAttr",
    "menuHotAttr", "menuFrame",     "separatorAttr", "pointerAttr", "menuShadow"};

struct MenuFileResult {
  std::optional<MenuFileImage> image;
  std::string fault;  // why the bytes are not a menu file, when image is empty
};

// Decodes a whole file. Every count and length is checked against the bytes and the table: a file that ends
// early, more than 31 menus, entries above 30, more than 10 bar menus, bar menus the file does not hold, and menus
// that could not be shown anywhere on the page (findUnshowableMenu) are refused. A pull-down that passes the
// page's edge where it opens is moved by the window stack, and an item longer than its pull-down is cut by it:
// neither is refused. Bytes after the last record are ignored.
MenuFileResult decodeMenuFile(std::span<const std::uint8_t> bytes);

// What is wrong with an image, and where: the menu and entry at fault when there is one (-1 otherwise).
struct MenuImageFault {
  std::string message;  // empty when the image is sound
  int menu = -1;
  int entry = -1;
};

// Checks an image against the table's limits and the screen: bar titles within the bar (column 79 inside a
// framed bar), and every bar menu's pull-down as wide as its longest item text and, with its frame and shadow,
// within the 80 x 25 page where it opens, so the window stack never has to move it.
MenuImageFault findMenuImageFault(const MenuFileImage& image);
// The same, the message alone; empty when the image is fine.
std::string checkMenuImage(const MenuFileImage& image);

// What no screen could show: a bar title past column 80, or a pull-down that with its frame and shadow does not
// fit the 80 x 25 page wherever the window stack puts it (wider than 79 columns, 78 with a shadow on the right;
// higher than 24 rows).
MenuImageFault findUnshowableMenu(const MenuFileImage& image);

// The longest text of entries 1..lastItem: the width a pull-down needs.
int itemWidth(const MenuFileMenu& menu);

// Encodes an image (it should pass checkMenuImage; texts are cut at 255 bytes).
std::vector<std::uint8_t> encodeMenuFile(const MenuFileImage& image);

}  // namespace vx
