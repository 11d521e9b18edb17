#pragma once
// A command started through the command processor and left to run beside the program: it reads a text on its
// standard input, writes to nowhere, runs in a process group of its own without a controlling terminal, and
// is ended when it outlives its time limit (SIGTERM, then SIGKILL), with everything it started. The program never
// waits for it: a small keeper process ("vantorix-alert"), started first, watches it, so the limit holds while
// the program waits in the kernel and after the program has ended. Whatever the command does to its keeper
// (stops it, signals it), the program resumes a stopped keeper and ends one still there past the limit.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace vx {

struct DetachedCommand {
  std::string processor;    // run as `processor -c commandLine`
  std::string commandLine;
  std::string input;        // its standard input, then end of file
  std::vector<std::pair<std::string, std::string>> environment;  // set on top of the program's own
  std::int64_t limitMs = 0; // from its start to SIGTERM
  // The program's last message, started as the program ends: it runs beside one still running.
  bool besideARunningOne = false;
};

// The one detached command of the program on a real machine.
class DetachedProcess {
 public:
  // Starts the command; false when it could not be started. Not waited for.
  bool start(const DetachedCommand& command);
  // True while the keeper is there: anything the command started is left and its limit has not ended it.
  // Reaps an ended keeper.
  bool running();
  // Once running() has said false: whether the command started last ended with status 0 (its message was
  // delivered). False for one that ended otherwise, was ended at its limit, or whose keeper was killed.
  bool delivered() const { return delivered_; }

 private:
  bool delivered_ = false;
  pid_t keeper_ = 0;       // the keeper process, a child of this process; 0 once reaped
  std::int64_t endBy_ = 0; // monotonic ms: past this the program ends the keeper itself
};

}  // namespace vx
