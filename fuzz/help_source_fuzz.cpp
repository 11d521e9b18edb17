// Fuzzes the help compiler: whatever it accepts, the viewer shows every screen where the screen says, without the
// window stack moving it, and closing it gives back the page exactly.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "core/program.h"
#include "platform/headless/headless_machine.h"
#include "screen/screen_file.h"
#include "tools/help_source.h"

namespace {

// One scratch folder per fuzzing process, made by mkdtemp on first use and reused by every input;
// failing to make it traps. The path ends in '/', so a file name joins on directly.
const std::string& scratchFolder() {
  static const std::string folder = [] {
    std::string pattern = "/tmp/vx-help-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) __builtin_trap();
    return pattern + "/";
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vx::tools::HelpSourceResult compiled = vx::tools::compileHelpSource(text);
  // Inputs the compiler refuses test nothing further.
  if (!compiled.ok()) return 0;
  const auto dir = vx::readScreenDirectory(compiled.file);
  if (!dir) __builtin_trap();
  // Truncated and rewritten for each input, so the viewer always reads this input's compiled file.
  const std::string path = scratchFolder() + "FUZZ.HLP";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(compiled.file.data()), static_cast<std::streamsize>(compiled.file.size()));

  vx::HeadlessMachine machine;
  vx::Program program(machine);
  program.status.helpSource.fileName = vx::padRight("FUZZ.HLP", 12);
  program.status.helpSource.directory = vx::padRight(scratchFolder(), 52);
  // Every cell gets a letter from (r + c) % 26 ('c' at row 1, column 1), so a cell not given back
  // after a screen closes stands out.
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) machine.page.setCell(r, c, vx::TextCell{static_cast<std::uint8_t>('a' + (r + c) % 26), 0x02});
  // Screens 0 through count inclusive, at most 64 per input.
  for (int n = 0; n <= dir->count && n < 64; ++n) {
    const vx::HelpScreenResult screen = vx::readHelpScreen(compiled.file, n, true);
    if (!screen.screen) __builtin_trap();
    const vx::ScreenHeader& h = screen.screen->header;
    // Modes 0 and 1 are framed, so their window starts one row and one column above and left of
    // the text.
    const bool framed = h.mode() <= 1;
    const vx::TextPage before = machine.page;
    bool shown = false;
    // Runs whenever the viewer waits for a key. The first time, it checks that exactly one window
    // stands where the text says. Every time, it types Esc, which closes the screen.
    machine.onIdle = [&](vx::HeadlessMachine& m) {
      if (!shown) {
        shown = true;
        const vx::WindowRecord& w = program.windows.top();
        if (program.windows.windowCount() != 1 || w.row != h.row - (framed ? 1 : 0) ||
            w.column != h.column - (framed ? 1 : 0))
          __builtin_trap();  // the stack moved the window away from its text
      }
      m.type(vx::PcKey::character(27));
    };
    // A negative answer, or a screen that never waited for a key, traps.
    if (program.help.showHelp(n, program.status.helpSource) < 0 || !shown) __builtin_trap();
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        if (!(machine.page.cell(r, c) == before.cell(r, c))) __builtin_trap();  // something left behind
  }
  return 0;
}
