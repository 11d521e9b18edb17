// Fuzzes the menu file reader: any bytes either load into a table within its limits or are refused cleanly.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/program.h"
#include "menus/menu_file.h"
#include "platform/headless/headless_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  vx::HeadlessMachine machine;
  vx::Program program(machine);
  program.menu.clearMenu(true);
  if (!program.menu.loadMenuBytes(bytes)) {
    if (program.lastExitKey != -vx::MenuTable::kInvalidData || program.menu.lastMenu != 0) __builtin_trap();
    return 0;
  }
  const vx::MenuTable& t = program.menu;
  if (t.lastMenu < 0 || t.lastMenu > 30 || t.barMenuCount < 0 || t.barMenuCount > 10 || t.barMenuCount > t.lastMenu)
    __builtin_trap();
  for (int m = 0; m <= t.lastMenu; ++m)
    if (t.headers[static_cast<std::size_t>(m)].lastItem < 0 || t.headers[static_cast<std::size_t>(m)].lastItem > 30)
      __builtin_trap();
  if (program.helpSource.fileName.size() != 12 || program.helpSource.extension.size() != 4) __builtin_trap();
  // What loads encodes back to a file that decodes to the same menus.
  const vx::MenuFileResult first = vx::decodeMenuFile(bytes);
  const vx::MenuFileResult again = vx::decodeMenuFile(vx::encodeMenuFile(*first.image));
  if (!again.image || !(*again.image == *first.image)) __builtin_trap();
  return 0;
}
