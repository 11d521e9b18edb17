// Fuzzes the menu file reader: any bytes either load into a table within its limits or are refused cleanly, and
// every pull-down of a table that loads opens on the page, where the menu puts it or moved there by the window stack.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/program.h"
#include "menus/menu_file.h"
#include "platform/headless/headless_machine.h"
#include "platform/keys.h"

namespace {

// Opens bar menu m's pull-down and checks the window the stack really opened, then leaves with Esc twice.
void openPullDown(vx::Program& program, vx::HeadlessMachine& machine, int m) {
  const vx::MenuTable& t = program.menu;
  const int shadow = t.colours.menuShadow;
  const int width = t.headers[static_cast<std::size_t>(m)].width + 4;
  const int height = t.headers[static_cast<std::size_t>(m)].lastItem + 2;
  bool checked = false;
  machine.onIdle = [&](vx::HeadlessMachine& mc) {
    if (!checked) {
      checked = true;
      if (program.windows.windowCount() != 2) __builtin_trap();
      const vx::WindowRecord& w = program.windows.top();
      if (w.row < 1 || w.column < 1) __builtin_trap();
      // The window stack keeps a window and its shadow off the bottom row; a shadow on the right of a pull-down
      // moved against the right edge is cut there, as every drawing is cut at column 80.
      const int right = w.column + width - 1;
      const int bottom = w.row + height - 1 + (shadow == 1 || shadow == 2 ? 1 : 0);
      if (right > 80 || bottom > 25) __builtin_trap();
    }
    mc.type(vx::PcKey::character(27));
  };
  std::int16_t position = static_cast<std::int16_t>(100 * m + 1);
  program.menuBar.pullDownMenu(position);
  if (!checked || position != 0 || program.windows.windowCount() != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  vx::HeadlessMachine machine;
  vx::Program program(machine);
  program.menu.clearMenu(true);
  if (!program.menu.loadMenuBytes(bytes)) {
    if (program.status.lastExitKey != -vx::MenuTable::kInvalidData || program.menu.lastMenu != 0) __builtin_trap();
    return 0;
  }
  const vx::MenuTable& t = program.menu;
  if (t.lastMenu < 0 || t.lastMenu > 30 || t.barMenuCount < 0 || t.barMenuCount > 10 || t.barMenuCount > t.lastMenu)
    __builtin_trap();
  for (int m = 0; m <= t.lastMenu; ++m)
    if (t.headers[static_cast<std::size_t>(m)].lastItem < 0 || t.headers[static_cast<std::size_t>(m)].lastItem > 30)
      __builtin_trap();
  if (program.status.helpSource.fileName.size() != 12 || program.status.helpSource.extension.size() != 4) __builtin_trap();
  // What loads encodes back to a file that decodes to the same menus.
  const vx::MenuFileResult first = vx::decodeMenuFile(bytes);
  const vx::MenuFileResult again = vx::decodeMenuFile(vx::encodeMenuFile(*first.image));
  if (!again.image || !(*again.image == *first.image)) __builtin_trap();

  for (int m = 1; m <= t.barMenuCount; ++m)
    if (t.headers[static_cast<std::size_t>(m)].lastItem > 0) openPullDown(program, machine, m);
  return 0;
}
