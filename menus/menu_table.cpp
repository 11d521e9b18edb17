// Pending implementation (menu file work): bodies below only keep the build linking.
#include "menus/menu_table.h"
#include "core/program.h"
namespace vx {
void MenuTable::clearMenu(bool) {}
void MenuTable::loadMenu(const std::string&) {}
bool MenuTable::loadMenuBytes(std::span<const std::uint8_t>) { return false; }
void MenuTable::setMenuItem(int, int, int, std::string_view) {}
}  // namespace vx
