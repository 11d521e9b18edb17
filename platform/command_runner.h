#pragma once
// Following a command that runs: its output taken in bounded slices onto the page, and between two slices the keys
// (Ctrl-C interrupts it), whatever ends the program (the real machine's key reading acts on the ending signals), the
// time limit and the command's end. Machine::runCommand follows a real child process with it; tests follow doubles of
// the command's output.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace vx {

// What the run of a command watches: its output and its end.
class CommandChild {
 public:
  virtual ~CommandChild() = default;
  // Waits up to wait_ms for output (or the end of output) to be there; returns at once when some is.
  virtual void waitForOutput(std::int64_t wait_ms) = 0;
  // Output that is there now, at most size bytes: the count read (> 0), 0 once the output has ended, -1 when nothing is
  // there for now.
  virtual long readOutput(char* buffer, std::size_t size) = 0;
  // The command processor's end once it has ended; never waits.
  virtual std::optional<ProcessOutcome> ended() = 0;
  // Whether anything of the command's process group is still there.
  virtual bool groupLeft() = 0;
  // Sends sig to the command's whole process group.
  virtual void signalGroup(int sig) = 0;
};

// Follows the command until its processor has ended; limit_ms > 0 ends it when it runs longer (SIGINT as at Ctrl-C and
// SIGTERM to its group, SIGKILL a second later if anything of it is left) and marks the outcome timed out. Ctrl-C sends
// SIGINT to the group; whatever of it is still there 2 seconds later is ended the same way (SIGTERM, SIGKILL a second
// later). Exceptions of the machine (the end of the program) pass through.
ProcessOutcome followCommand(Machine& machine, CommandChild& child, std::int64_t limit_ms);

// The part of a slice of output that is written onto the page: all of it, or of a flood only its end, what a page of
// `rows` rows can show, from the start of a line where one starts there.
std::string_view visibleTail(std::string_view slice, int rows);

// PATH for sensor commands: the user's PATH (the system's default when it is unset) with each folder of monitoring
// plugins appended that exists and is not on it yet.
std::string sensorSearchPath(const char* path, bool (*isFolder)(const char* folder));

}  // namespace vx
