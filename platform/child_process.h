#pragma once
// Starting a program from this one: everything between fork and exec, shared by every program it starts (the sensor
// commands, the interactive command processor). The child gets the three descriptors it is handed as its standard
// input, output and error and nothing else of this process: every other descriptor is closed on exec, every signal has
// its default action and none is blocked.
#include <sys/types.h>

namespace vx {

struct ChildExec {
  const char* path = nullptr;   // the program; with searchPath, a name without a slash is looked up in PATH
  char* const* argv = nullptr;  // null-terminated
  char* const* envp = nullptr;  // null-terminated; nullptr: this process's environment
  bool searchPath = false;
  int in = 0, out = 1, err = 2;  // become the child's 0, 1 and 2
  bool ownSession = false;       // a session and process group of its own, without a controlling terminal
};

struct ChildStart {
  pid_t pid = -1;  // -1: the program could not be started (the child, if any, is already reaped)
  int error = 0;   // errno of the failed fork or exec
};

// Every signal back to its default action (the handled and the ignored alike: an ignored one would stay ignored
// across exec), none blocked. Async-signal-safe: for a child between fork and exec, or one that never execs.
void restoreDefaultSignals();

// Forks and execs, and returns once exec has happened (or failed). Signals are held off in this process while it forks,
// so no handler of the program runs in the child.
ChildStart startChild(const ChildExec& exec);

}  // namespace vx
