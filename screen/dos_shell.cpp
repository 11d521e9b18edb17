// The command shell behind Alt+D and the File menu: a blank full-screen window with the notice, the terminal
// handed to the command processor, and the monitor screen put back as it was when the processor ends.
#include "screen/dos_shell.h"

#include <optional>
#include <string>
#include <string_view>

namespace vx {

namespace {
constexpr std::string_view kNotice = "Type EXIT to Return to Vantorix . . .";
constexpr const char* kDefaultProcessor = "/bin/sh";
}  // namespace

void runDosShell(Machine& machine, WindowStack& windows) {
  windows.openWindow(1, 1, 25, 80, attributeOf(7, 0), 0, 0, 1);
  machine.console.writeLine(kNotice);
  // COMSPEC names the command processor; without it the user's own shell, whose line editing and history
  // the operator expects at an interactive prompt (sensor commands keep COMSPEC or the system shell).
  std::string processor = kDefaultProcessor;
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const std::optional<std::string> value = machine.environment(name);
    if (value && !value->empty()) {
      processor = *value;
      break;
    }
  }
  // A processor that cannot be started leaves nothing to do but close the window again. The watch goes on
  // while the processor has the terminal.
  machine.runInteractive(processor, kNotice, windows.timedWork());
  windows.closeWindow();
}

}  // namespace vx
