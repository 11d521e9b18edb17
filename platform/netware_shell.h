#pragma once
// The emulated NetWare shell: loaded when the environment variable NWSHELL names a network description.
#include <string>

#include "platform/machine.h"

namespace vx {

// Reads NWSHELL from the process environment and loads the described shell into the machine's INT 21h.
// Returns an empty text on success or when NWSHELL is unset; otherwise one line naming the file, the line and
// the fault. Called before the terminal is touched.
std::string loadShellFromEnvironment(Machine& machine);

}  // namespace vx
