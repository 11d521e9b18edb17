#pragma once
// The process group of the command that runs now, kept where a signal handler can reach it: whatever ends the
// program (the main flow unwinding, a second ending signal, a crash) ends the running command with it, since
// the command runs in a session of its own and would otherwise outlive the program.
#include <sys/types.h>

namespace vx {

// Notes the process group of the command that has started (0: no command runs).
void noteRunningCommand(pid_t group);
// The group noted, 0 when none.
pid_t runningCommand();
// Ends the noted group: SIGTERM, and SIGKILL when something of it is still there after about a second.
// Reaps the group's leader (the command processor, a child of this process) when it has ended, and forgets
// the group. Only async-signal-safe calls, so the fatal-signal handlers use it as the main flow does.
void endRunningCommand();

}  // namespace vx
