#pragma once
// The command shell behind Alt+D and the File menu: a full-screen window, the notice, an interactive command
// processor, and the monitor screen back as it was.
#include "platform/machine.h"
#include "screen/window_stack.h"

namespace vx {

void runDosShell(Machine& machine, WindowStack& windows);

}  // namespace vx
