#pragma once
// PULLMENU and DISPITEM: the menu bar with its pull-downs, and the drawing of one pull-down entry.
#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

struct Program;

class MenuBar {
 public:
  explicit MenuBar(Program& program) : prog_(program) {}

  // Runs the menu from position (100 x menu + item) and writes the choice back: 100 x menu + item, 100 x menu
  // for a bar menu without items, 0 for Esc.
  void pullDownMenu(std::int16_t& position);
  void drawMenuItem(int menu, int item, int attribute, int hotAttribute, int separatorAttribute, int style);
  static int nextHotKeyItem(std::string_view hotKeys, char key, int current);

 private:
  Program& prog_;
};

}  // namespace vx
