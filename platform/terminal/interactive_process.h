#pragma once
// Runs the command processor interactively on the terminal (the DOS shell of the menu) and waits for it.
#include <string>

#include "platform/machine.h"

namespace vx {

// Starts processor with no arguments (argv[0] its name; a name without a slash is looked up in PATH) on the
// terminal behind inFd and outFd (inFd becomes its standard input, outFd its output and error; it gets no other
// descriptor of this process) and waits for it to end. The processor gets the default handling of every signal;
// meanwhile this process ignores SIGINT and SIGQUIT, so a Ctrl-C typed in the shell ends nothing here.
// Afterwards this process group has the terminal's foreground again, whatever the shell did with it.
// While it runs, `work` (when given) is called whenever it is due; between calls this process sleeps until the
// processor ends or the work is due again. started is false when the processor could not be run at all.
ProcessOutcome runInteractively(const std::string& processor, int inFd, int outFd, const TimedWork& work = {});

}  // namespace vx
