// PULLMENU: the bar of menu titles and the pull-down under the highlighted title, driven from the keyboard
// until the operator chooses or leaves. DISPITEM: one pull-down row drawn by its kind, and the hot-key search.
#include "menus/menu_bar.h"

#include <algorithm>

#include "platform/keys.h"

namespace vx {
namespace {

constexpr char kEnter = '\r';
constexpr char kEsc = '\x1B';
constexpr std::uint8_t kPointer = 16;    // right-pointing triangle in front of the highlighted item
constexpr std::uint8_t kCheckMark = 251;
constexpr std::uint8_t kLightShade = 176;

// Extended keys as the menu reads them: a blank, then the scan code.
std::string extendedKey(std::uint8_t scanCode) { return std::string{' ', static_cast<char>(scanCode)}; }
// Each of these is two characters, a blank then the scan code, so none can equal a one-character
// plain key such as the space that moves right on the bar.
const std::string kF1Key = extendedKey(scan::kF1);
const std::string kUpKey = extendedKey(scan::kUp);
const std::string kDownKey = extendedKey(scan::kDown);
const std::string kLeftKey = extendedKey(scan::kLeft);
const std::string kRightKey = extendedKey(scan::kRight);
const std::string kHomeKey = extendedKey(scan::kHome);
const std::string kEndKey = extendedKey(scan::kEnd);

// Relies on the kind codes from separator to inactive item being consecutive: every kind numbered
// in that range is passed over by the highlight, inactive items included though they are drawn as
// text.
bool isUnselectableKind(std::uint8_t k) { return k >= kind::kSeparator && k <= kind::kInactiveItem; }

// Styles that draw no side lines: their separators and pointer use colours of their own.
bool sidelessStyle(int style) { return style == 0 || (style >= 9 && style <= 12); }

}  // namespace

// A style above 1000 names its own character, so 1205 gives 205 for the left end, the fill and the
// right end alike; every other style picks a fixed triple.
MenuBar::SeparatorChars MenuBar::separatorChars(int style) {
  if (style > 1000) {
    const auto c = static_cast<std::uint8_t>(style - 1000);
    return {c, c, c};
  }
  switch (style) {
    case 1: case 13: case 15: return {195, 196, 180};
    case 2: case 14: case 16: return {204, 205, 185};
    case 3: return {199, 196, 182};
    case 4: return {198, 205, 181};
    case 5: return {176, 176, 176};
    case 6: return {177, 177, 177};
    case 7: return {178, 178, 178};
    case 8: return {219, 219, 219};
    case 12: return {205, 205, 205};
    // 0, 9-11, and styles without characters of their own (negative, 17-1000): a plain single line.
    default: return {196, 196, 196};
  }
}

// hotKeys holds item n's key at index n-1, so starting the search at index current begins with
// item current+1 and wraps to the top. With hot keys "FOF" and current 1 the search finds index 2
// and gives item 3; from current 3 the start lies past the end, the search restarts and gives item
// 1. A key found nowhere leaves current unchanged.
int MenuBar::nextHotKeyItem(std::string_view hotKeys, char key, int current) {
  const std::size_t after = current < 0 ? 0 : static_cast<std::size_t>(current);
  if (after < hotKeys.size()) {
    const std::size_t next = hotKeys.find(key, after);
    if (next != std::string_view::npos) return static_cast<int>(next) + 1;
  }
  const std::size_t first = hotKeys.find(key);
  return first == std::string_view::npos ? current : static_cast<int>(first) + 1;
}

void MenuBar::drawMenuItem(int menu, int item, int attribute, int hotAttribute, int separatorAttribute, int style) {
  const WindowRecord& w = windows_.top();
  Screen& screen = screen_;
  // Item n sits on the window's row plus n, the top frame taking the window's own row.
  const int r = w.row + item;
  const MenuEntry& e = entry(menu, item);
  switch (e.kind) {
    case kind::kInactiveItem:
    case kind::kItem:
    case kind::kCheckedItem: {
      // An item longer than its window is cut at the window's right frame.
      const std::string_view whole = table_.texts[static_cast<std::size_t>(menu)][static_cast<std::size_t>(item)];
      // width - 3 leaves out the left frame, the blank before the text and the right frame; a
      // window narrower than three columns shows no text.
      const std::string_view text = whole.substr(0, static_cast<std::size_t>(std::max(0, w.width - 3)));
      screen.fillRect(r, w.column + 1, 1, w.width - 2, attribute, ' ');
      screen.printAt(r, w.column + 2, attribute, text);
      // Only the first occurrence of the hot key's exact character is recoloured; a text without
      // it shows no marked letter.
      const std::size_t at = text.find(static_cast<char>(e.hotKey));
      if (at != std::string::npos)
        screen.printAt(r, w.column + 2 + static_cast<int>(at), hotAttribute, std::string_view(&text[at], 1));
      if (e.kind == kind::kCheckedItem) screen.printAt(r, w.column + 2, attribute, std::string(1, kCheckMark));
      break;
    }
    case kind::kSeparator: {
      const SeparatorChars c = separatorChars(style);
      // The line is the header width plus two fill cells and both ends, width + 4 cells from the
      // window's left column, so its end characters replace the side frame on that row.
      const int fillCount = std::max(0, static_cast<int>(table_.headers[static_cast<std::size_t>(menu)].width) + 2);
      std::string line(1, static_cast<char>(c.left));
      line.append(static_cast<std::size_t>(fillCount), static_cast<char>(c.fill));
      line.push_back(static_cast<char>(c.right));
      screen.printAt(r, w.column, sidelessStyle(style) ? separatorAttribute : attribute, line);
      break;
    }
    case kind::kShadedRow:
      screen.fillRect(r, w.column + 1, 1, w.width - 2, attribute, kLightShade);
      break;
    default:
      screen.fillRect(r, w.column + 1, 1, w.width - 2, attribute, ' ');
      break;
  }
}

std::string MenuBar::readKey() {
  const PcKey key = windows_.waitKey();
  if (key.extended) return extendedKey(key.code);
  char c = static_cast<char>(key.code);
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return std::string(1, c);
}

int MenuBar::barCount() const { return std::clamp<int>(table_.barMenuCount, 0, MenuTable::kMaxBarMenus); }

// A menu number outside the table reads as having no items, so it is handled like a bar menu
// without a pull-down.
int MenuBar::lastItemOf(int menu) const {
  if (menu < 0 || menu >= MenuTable::kMenus) return 0;
  return std::clamp<int>(table_.headers[static_cast<std::size_t>(menu)].lastItem, 0, MenuTable::kEntries - 1);
}

const MenuEntry& MenuBar::entry(int menu, int item) const {
  static const MenuEntry kNone{};
  if (menu < 0 || menu >= MenuTable::kMenus || item < 0 || item >= MenuTable::kEntries) return kNone;
  return table_.entries[static_cast<std::size_t>(menu)][static_cast<std::size_t>(item)];
}

bool MenuBar::unselectable(int item) const { return isUnselectableKind(entry(menu_, item).kind); }

void MenuBar::drawTitle(int menu, bool highlighted) {
  const std::string& title = table_.texts[static_cast<std::size_t>(menu)][0];
  if (title.empty()) return;
  const MenuColours& colours = table_.colours;
  const int row = barRow_ + barRowOffset_;
  const int column = barColumn_ + titleColumn_[static_cast<std::size_t>(menu)];
  if (highlighted) {
    screen_.printAt(row, column, colours.barSelectedAttr, title);
    return;
  }
  screen_.printAt(row, column, colours.barAttr, title);
  // The first character marks the title, whatever its hot key is.
  screen_.printAt(row, column, colours.barHotAttr, std::string_view(title).substr(0, 1));
}

void MenuBar::openPullDown() {
  const MenuColours& colours = table_.colours;
  WindowStack& windows = windows_;
  drawTitle(menu_, true);
  const int last = lastItemOf(menu_);
  // Because a menu without items still opens a window, Esc, Left and Right can always close one
  // window and Enter's leave two, whichever kind of menu is open.
  if (last == 0) {
    // Two blank cells at the right end of the title row keep exactly one window above the bar.
    windows.openWindow(barRowOffset_ + 1, 79 - barRowOffset_, 1, 2, colours.barAttr, 0, 0, 0);
    hasSelectable_ = false;
  } else {
    const int width = table_.headers[static_cast<std::size_t>(menu_)].width;
    // The pull-down opens under the title's start, one row below the bar's title row: last + 2
    // rows and width + 4 columns hold the frame, a blank each side and every item.
    windows.openWindow(barRowOffset_ + 2, titleColumn_[static_cast<std::size_t>(menu_)] + 1, last + 2, width + 4,
                       colours.menuAttr, colours.menuFrame, colours.menuShadow, 0);
    for (int e = 1; e <= last; ++e)
      drawMenuItem(menu_, e, colours.menuAttr, colours.menuHotAttr, colours.separatorAttr, colours.menuFrame);
    // A start item of 0 or past the end falls back to the first item.
    if (item_ == 0 || item_ > last) item_ = 1;
  }
  // Settle on a selectable item; a menu with none stops after 30 steps.
  int steps = 0;
  while (steps < 30 && unselectable(item_)) {
    ++item_;
    if (item_ > last) item_ = 1;
    ++steps;
  }
  // A menu with no items has nothing selectable even when the loop stopped early; hasSelectable_
  // gates highlighting, movement and item help.
  hasSelectable_ = steps < 30 && last > 0;

  // Index e-1 holds item e's upper-cased hot key and every other kind a NUL, keeping positions
  // aligned with item numbers for nextHotKeyItem; pullDownKey never matches the NUL.
  itemHotKeys_.clear();
  for (int e = 1; e <= last; ++e) {
    const MenuEntry& it = entry(menu_, e);
    char key = '\0';
    if (it.kind == kind::kItem || it.kind == kind::kCheckedItem) {
      key = static_cast<char>(it.hotKey);
      if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
    }
    itemHotKeys_.push_back(key);
  }
}

void MenuBar::highlightItem() {
  if (!hasSelectable_) return;
  const MenuColours& colours = table_.colours;
  drawMenuItem(menu_, item_, colours.menuSelectedAttr, colours.menuSelectedAttr, colours.separatorAttr,
               colours.menuFrame);
  // Sideless styles also mark the highlighted row with a pointer in the first cell inside the
  // window.
  if (sidelessStyle(colours.menuFrame)) {
    const WindowRecord& w = windows_.top();
    screen_.printAt(w.row + item_, w.column + 1, colours.pointerAttr, std::string(1, kPointer));
  }
}

void MenuBar::removeHighlight() {
  const MenuColours& colours = table_.colours;
  drawMenuItem(menu_, item_, colours.menuAttr, colours.menuHotAttr, colours.separatorAttr, colours.menuFrame);
}

// Starts at item_ itself and wraps from last to 1; the loop ends only on a selectable item, so it
// is reached only while hasSelectable_ is true.
void MenuBar::stepForward() {
  const int last = lastItemOf(menu_);
  if (item_ > last) item_ = 1;
  while (unselectable(item_)) {
    ++item_;
    if (item_ > last) item_ = 1;
  }
}

void MenuBar::stepBackward() {
  const int last = lastItemOf(menu_);
  for (;;) {
    if (item_ < 1) item_ = last;
    if (!unselectable(item_)) return;
    --item_;
  }
}

void MenuBar::pullDownMenu(std::int16_t& position, const std::function<void()>& whenOpen) {
  // Position 302 opens menu 3 with its pull-down and item 2 highlighted; 300 leaves only the title
  // of menu 3 highlighted on the bar.
  openBar(position);
  State state = State::Bar;
  if (item_ != 0) {
    openPullDown();
    state = State::PullDown;
  }
  // A notice shown over the menu comes after the highlight, so the menu under it is already as it will wait.
  if (state == State::PullDown) highlightItem();
  if (whenOpen) whenOpen();
  // One key at a time in the state the menu is in, until a key leaves it.
  for (bool left = false; !left;) left = state == State::Bar ? barKey(state, position) : pullDownKey(state, position);
}

void MenuBar::openBar(std::int16_t position) {
  WindowStack& windows = windows_;
  const MenuTable& table = table_;
  const MenuColours& colours = table.colours;
  const int bars = barCount();
  // lastBar_ is at least 1 so menu_ and the Left and Right wrap-around stay in range on a bar with
  // no menus.
  lastBar_ = std::max(1, bars);

  // Position 412 gives menu 4 and item 12; the menu is clamped to the bar, the item only to zero,
  // openPullDown resetting an item past the end.
  menu_ = position / 100;
  item_ = position - 100 * menu_;
  if (menu_ < 1) menu_ = 1;
  if (menu_ > lastBar_) menu_ = lastBar_;
  if (item_ < 0) item_ = 0;

  barHotKeys_.clear();
  titleColumn_.fill(0);
  // Title 1 starts at column 2 of the bar window and each next one two columns after the previous
  // title's end: a four-character title at 2 puts the next at 8.
  titleColumn_[1] = 2;
  for (int k = 1; k <= bars; ++k) {
    barHotKeys_.push_back(static_cast<char>(table.entries[static_cast<std::size_t>(k)][0].hotKey));
    if (k > 1)
      titleColumn_[static_cast<std::size_t>(k)] = titleColumn_[static_cast<std::size_t>(k - 1)] +
                                                  static_cast<int>(table.texts[static_cast<std::size_t>(k - 1)][0].size()) + 2;
  }

  // A framed bar is three rows with menu 0's first text as its frame label and the titles on the
  // middle row; an unframed one is the single top row.
  if (colours.barFrame != 0) {
    windows.openWindow(1, 1, 3, 80, colours.barAttr, colours.barFrame, 0, 0);
    windows.frameLabel(2, table.texts[0][0]);
    barRowOffset_ = 1;
  } else {
    windows.openWindow(1, 1, 1, 80, colours.barAttr, 0, 0, 0);
    barRowOffset_ = 0;
  }
  barRow_ = windows.top().row;
  barColumn_ = windows.top().column;
  for (int k = 1; k <= bars; ++k) drawTitle(k, false);
}

// windowsToClose is 1 from the bar and 2 from a pull-down, closing it and the bar; exitKey is 27
// for Esc and 0 otherwise.
bool MenuBar::leave(std::int16_t& position, int code, std::int16_t exitKey, int windowsToClose) {
  position = static_cast<std::int16_t>(code);
  status_.lastExitKey = exitKey;
  for (int i = 0; i < windowsToClose; ++i) windows_.closeWindow();
  return true;
}

int MenuBar::barHotKeyMenu(const std::string& key) const {
  // Extended keys are two characters and never match a bar hot key.
  if (key.size() != 1) return 0;
  const std::size_t at = barHotKeys_.find(key[0]);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// A title is highlighted and no pull-down is open.
bool MenuBar::barKey(State& state, std::int16_t& position) {
  drawTitle(menu_, true);
  const std::string key = readKey();
  // Enter on a menu without items returns 100 x menu and closes the bar; otherwise the pull-down
  // opens, an item of 0 falling back to item 1.
  if (key == "\r") {
    status_.lastExitKey = 0;
    if (lastItemOf(menu_) == 0) return leave(position, 100 * menu_, 0, 1);
    openPullDown();
    state = State::PullDown;
  } else if (key[0] == kEsc) {
    return leave(position, 0, 27, 1);
  } else if (key == kF1Key) {
    help_.showHelp(entry(menu_, 0).helpIndex, status_.helpSource);
  } else if (key == kLeftKey) {
    drawTitle(menu_, false);
    if (--menu_ < 1) menu_ = lastBar_;
  } else if (key == kRightKey || key == " ") {
    drawTitle(menu_, false);
    if (++menu_ > lastBar_) menu_ = 1;
  } else if (key == kHomeKey) {
    drawTitle(menu_, false);
    menu_ = 1;
  } else if (key == kEndKey) {
    drawTitle(menu_, false);
    menu_ = lastBar_;
  } else if (key == kDownKey) {
    item_ = 1;
    openPullDown();
    state = State::PullDown;
  } else if (const int p = barHotKeyMenu(key); p != 0) {
    status_.lastExitKey = 0;
    drawTitle(menu_, false);
    menu_ = p;
    drawTitle(menu_, true);
    if (lastItemOf(menu_) == 0) return leave(position, 100 * menu_, 0, 1);
    openPullDown();
    state = State::PullDown;
  }
  return false;
}

// Up, Down (or space), Home and End in a pull-down with a selectable item: the highlight moves past the rows that
// cannot be chosen.
void MenuBar::moveHighlight(const std::string& key) {
  // Up and End search upward from their start, Home and Down (or space) downward, so the highlight
  // lands on the nearest selectable row in the direction moved.
  removeHighlight();
  if (key == kUpKey) {
    --item_;
    stepBackward();
  } else if (key == kHomeKey) {
    item_ = 1;
    stepForward();
  } else if (key == kEndKey) {
    item_ = lastItemOf(menu_);
    stepBackward();
  } else {
    ++item_;
    stepForward();
  }
}

// A pull-down, or the placeholder of a menu without entries, is open above the bar.
bool MenuBar::pullDownKey(State& state, std::int16_t& position) {
  WindowStack& windows = windows_;
  highlightItem();
  const std::string key = readKey();
  const int last = lastItemOf(menu_);
  // Enter returns 100 x menu + item_, closing the pull-down (or placeholder) and the bar.
  if (key[0] == kEnter && key.size() == 1) {
    return leave(position, 100 * menu_ + item_, 0, 2);
  } else if (key[0] == kEsc) {
    status_.lastExitKey = keychar::kEsc;
    windows.closeWindow();
    if (last == 0) return leave(position, 0, 27, 1);
    item_ = 0;
    state = State::Bar;
  } else if (key == kF1Key) {
    // F1 shows the highlighted item's help, or the title's help when nothing in the pull-down can
    // be chosen.
    help_.showHelp(hasSelectable_ ? entry(menu_, item_).helpIndex : entry(menu_, 0).helpIndex,
                        status_.helpSource);
  } else if (key == kUpKey || key == kDownKey || key == " " || key == kHomeKey || key == kEndKey) {
    if (hasSelectable_) moveHighlight(key);
  } else if (key == kLeftKey || key == kRightKey) {
    // Left and Right go straight to the neighbouring pull-down, opened at its first item.
    windows.closeWindow();
    drawTitle(menu_, false);
    if (key == kLeftKey) {
      if (--menu_ < 1) menu_ = lastBar_;
    } else {
      if (++menu_ > lastBar_) menu_ = 1;
    }
    item_ = 1;
    openPullDown();
  } else {
    status_.lastExitKey = 0;
    // Bar hot keys switch menus only while a placeholder is open; in a real pull-down every other
    // key is tried as an item hot key.
    const int p = last == 0 ? barHotKeyMenu(key) : 0;
    if (p != 0) {
      windows.closeWindow();
      drawTitle(menu_, false);
      menu_ = p;
      openPullDown();
    } else if (key.size() == 1 && key[0] != '\0' && itemHotKeys_.find(key[0]) != std::string::npos) {
      removeHighlight();
      // An item hot key chooses at once: with the same key on items 1 and 3 and item 1
      // highlighted, it chooses item 3.
      item_ = nextHotKeyItem(itemHotKeys_, key[0], item_);
      highlightItem();
      return leave(position, 100 * menu_ + item_, 0, 2);
    }
  }
  return false;
}

}  // namespace vx
