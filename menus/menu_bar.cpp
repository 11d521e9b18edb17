// Pending implementation (menu bar work): bodies below only keep the build linking.
#include "menus/menu_bar.h"
#include "core/program.h"
namespace vx {
void MenuBar::pullDownMenu(std::int16_t& position) { position = 0; }
void MenuBar::drawMenuItem(int, int, int, int, int, int) {}
int MenuBar::nextHotKeyItem(std::string_view, char, int current) { return current; }
}  // namespace vx
