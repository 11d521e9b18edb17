#pragma once
// A sensor command running beside the program: the monitor starts it, goes on with its passes, and looks at it
// whenever the one wait wakes (its output or its end make the wait wake on the real machine). Its standard input is
// /dev/null; its standard output and error come back to the monitor and never reach the terminal.
//
// On the real machine a small guard process ("vantorix-sensor") stands between the monitor and the command. The guard
// runs the command processor in a session of its own, takes over whatever of the command loses its parent (a child
// subreaper), reports the processor's end, and on the monitor's word sends signals to the command's group and to
// everything the command started, wherever it went. When the monitor is gone (ended in any way, SIGKILL included)
// the guard ends everything of the command, so no check outlives the monitor.
#include <cstddef>
#include <optional>
#include <string>

namespace vx {

// What became of a command run through the command processor.
struct ProcessOutcome {
  bool started = false;   // false: the processor could not be started at all
  bool signalled = false; // the processor was ended by a signal
  int exitCode = 0;       // its exit status when it ended normally
  int signal = 0;         // the signal when signalled
  bool timedOut = false;  // ended because it ran past its time limit
};

class SensorCommand {
 public:
  virtual ~SensorCommand() = default;
  // Output that is there now, at most size bytes: the count read (> 0), 0 once the output has ended, -1 when
  // nothing is there for now. Never waits.
  virtual long readOutput(char* buffer, std::size_t size) = 0;
  // The command processor's end once it has ended; never waits.
  virtual std::optional<ProcessOutcome> outcome() = 0;
  // Once the processor has ended after an interrupt or an end asked for: true when nothing of the command is left.
  virtual bool nothingLeft() = 0;
  // Ctrl-C: SIGINT to the command's process group (and SIGCONT, so a stopped command sees it).
  virtual void interrupt() = 0;
  // SIGTERM or SIGKILL to everything the command started, its group and what left it alike; after SIGKILL the
  // guard goes on until nothing is left.
  virtual void endAll(int signal) = 0;
};

// PATH for sensor commands: the user's PATH (the system's default when it is unset) with each folder of monitoring
// plugins appended that exists and is not on it yet.
std::string sensorSearchPath(const char* path, bool (*isFolder)(const char* folder));

}  // namespace vx
