#pragma once
// PULLMENU and DISPITEM: the menu bar with its pull-downs, and the drawing of one pull-down entry.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/shared_status.h"
#include "menus/menu_table.h"
#include "platform/machine.h"
#include "screen/help_viewer.h"
#include "screen/screen.h"
#include "screen/window_stack.h"

namespace vx {

struct MenuEntry;

class MenuBar {
 public:
  MenuBar(Machine& machine, Screen& screen, WindowStack& windows, HelpViewer& help, MenuTable& table,
          SharedStatus& status)
      : machine_(machine), screen_(screen), windows_(windows), help_(help), table_(table), status_(status) {}

  // Runs the menu from position (100 x menu + item) and writes the choice back: 100 x menu + item, 100 x menu
  // for a bar menu without items, 0 for Esc. whenOpen, when given, runs once the bar and the pull-down are drawn,
  // before the first key is read (a notice shown over the menu).
  void pullDownMenu(std::int16_t& position, const std::function<void()>& whenOpen = {});
  void drawMenuItem(int menu, int item, int attribute, int hotAttribute, int separatorAttribute, int style);
  static int nextHotKeyItem(std::string_view hotKeys, char key, int current);

  // Left, fill and right characters of a separator line for a pull-down frame style.
  struct SeparatorChars {
    std::uint8_t left = 196, fill = 196, right = 196;
    friend bool operator==(const SeparatorChars&, const SeparatorChars&) = default;
  };
  static SeparatorChars separatorChars(int style);

 private:
  enum class State { Bar, PullDown };

  // A key as the menu reads it: letters upper-cased; an extended key is a blank followed by its scan code.
  std::string readKey();
  int barCount() const;
  int lastItemOf(int menu) const;
  const MenuEntry& entry(int menu, int item) const;
  bool unselectable(int item) const;
  void drawTitle(int menu, bool highlighted);
  void openPullDown();
  void highlightItem();
  void removeHighlight();
  void stepForward();
  void stepBackward();
  // The bar window with every title, the start position taken apart into menu and item.
  void openBar(std::int16_t position);
  // One key in each state; true when it left the menu (the choice in position, every window closed).
  bool barKey(State& state, std::int16_t& position);
  bool pullDownKey(State& state, std::int16_t& position);
  void moveHighlight(const std::string& key);
  bool leave(std::int16_t& position, int code, std::int16_t exitKey, int windowsToClose);
  // The bar menu whose hot key this is, 0 when none.
  int barHotKeyMenu(const std::string& key) const;

  Machine& machine_;
  Screen& screen_;
  WindowStack& windows_;
  HelpViewer& help_;
  MenuTable& table_;
  SharedStatus& status_;
  int menu_ = 1;
  int item_ = 0;
  std::array<int, 11> titleColumn_{};
  std::string barHotKeys_;
  std::string itemHotKeys_;
  int barRowOffset_ = 0;
  int barRow_ = 1;
  int barColumn_ = 1;
  bool hasSelectable_ = false;
  int lastBar_ = 1;
};

}  // namespace vx
