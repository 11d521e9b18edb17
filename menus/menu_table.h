#pragma once
// MENU: the menu table and the binary menu file VANTORIX.MNU.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/shared_status.h"

namespace vx {

namespace kind {
inline constexpr std::uint8_t kSeparator = 125, kShadedRow = 126, kBlankRow = 127, kInactiveItem = 128, kItem = 129,
                              kCheckedItem = 130;
}

struct MenuHeader {
  std::int16_t lastItem = 0;
  std::int16_t width = 0;
};

struct MenuEntry {
  std::uint8_t kind = ' ';
  std::int16_t helpIndex = 0;
  std::uint8_t hotKey = ' ';
};

struct MenuColours {
  std::int16_t barAttr = 0, barSelectedAttr = 0, barHotAttr = 0, barFrame = 0, menuAttr = 0, menuSelectedAttr = 0,
               menuHotAttr = 0, menuFrame = 0, separatorAttr = 0, pointerAttr = 0, menuShadow = 0;
};

class MenuTable {
 public:
  static constexpr int kMenus = 31;
  static constexpr int kEntries = 31;
  static constexpr int kMaxBarMenus = 10;

  explicit MenuTable(SharedStatus& status) : status_(status) {}

  // Empties every menu up to lastMenu (texts too when withText is set); then no menus remain.
  void clearMenu(bool withText);
  // Loads the file; on failure sets lastExitKey to the negated DOS error code and changes nothing else. A file
  // that is not a sound menu file fails with kInvalidData.
  void loadMenu(const std::string& path);
  // Loads from bytes already read; false when the file is malformed: lastExitKey is then -kInvalidData and
  // nothing else changes. On success lastExitKey is left as it was.
  bool loadMenuBytes(std::span<const std::uint8_t> bytes);
  // Codes -4 (empty the entry), -3..2 (set the kind to code + 128, growing the table as needed), 5 (hot key =
  // first character of text); others change nothing. Menus or items outside 0..30 change nothing.
  void setMenuItem(int menu, int item, int code, std::string_view text);

  // DOS error 13, "invalid data": what a failed load of a damaged menu file reports (negated).
  static constexpr int kInvalidData = 13;

  std::int16_t lastMenu = 0;
  std::int16_t barMenuCount = 0;
  std::array<MenuHeader, kMenus> headers{};
  std::array<std::array<MenuEntry, kEntries>, kMenus> entries{};
  std::array<std::array<std::string, kEntries>, kMenus> texts{};
  MenuColours colours;
  std::array<std::uint8_t, 16> reserved{};

 private:
  SharedStatus& status_;  // lastExitKey of a failed load; the help source the file names
};

}  // namespace vx
