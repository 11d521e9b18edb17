#pragma once
// The sensor runner: the sensor commands, their bars at the foot of the screen, and the recording after them.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/alert.h"
#include "common/settings_store.h"
#include "common/shared_status.h"
#include "platform/machine.h"
#include "screen/screen.h"
#include "sensors/exit_capture.h"
#include "sensors/recorder.h"

namespace vx {

// How a sensor command ended, as its bar and the alert command tell it.
struct SensorResult {
  int status = 0;          // 0, 1, 2: the bar's colour; another value draws no bar and does not count
  ItemState state = ItemState::Normal;
  std::string words;       // "exit 2", "timed out after 60 s", "ended by Ctrl-C", "command not found (exit 127)"
};

// The result of a capture: the exit code of a normal end, an abnormal end red. Exit 126 and 127 are the command
// processor saying the command could not be run or found: red. limitSeconds and interrupted say why the monitor
// ended it, when it did.
SensorResult sensorResultOf(const ExitCapture& capture, bool timedOut, std::int64_t limitSeconds, bool interrupted,
                            bool started);

// The first line of a command's output that is not blank, as the alert line quotes it: blanks around it removed,
// at most 200 characters, control characters as \xNN. Fed the output as it comes; the rest is dropped.
class FirstLine {
 public:
  void take(std::string_view output);
  // The line once the output has ended (a last line without its line end counts).
  std::string line() const;

 private:
  std::string current_;
  std::string found_;
  bool done_ = false;
};

class SensorRunner {
 public:
  SensorRunner(Machine& machine, Screen& screen, const SettingsStore& store, Recorder& recorder,
               const SharedStatus& status, Alert& alert)
      : machine_(machine), screen_(screen), store_(store), recorder_(recorder), status_(status), alert_(alert) {}

  // Never waits: starts a sample when one is due (or forced: the sensor editor asks for one), looks at the
  // running command (its output, its end, its time limit, the steps after Ctrl-C), and when a command has ended
  // takes its result and starts the next defined sensor. After a sample's last sensor: the tone, the alert
  // command's items, the recording line, the time of the run. A sample asked for while one runs starts when it
  // ends. Never draws.
  void work(bool force = false);
  // Paints the six sensor places from what the runner knows: titles (yellow while a command runs) and bars.
  // A place the runner has not reached yet is left as it is.
  void draw();
  // How long until work has something to do (the next sample, the running command's limit or next step);
  // nullopt: nothing is timed (a command runs without limit; its output and end wake the machine's wait).
  std::optional<std::int64_t> msUntilDue();
  bool running() const { return command_ != nullptr; }
  // Ctrl-C while a command runs: SIGINT to it; 2 s later SIGTERM to everything it started, 1 s later SIGKILL.
  void interrupt();
  // The longest a command may run (0: no limit).
  void setTimeLimitMs(std::int64_t limit_ms) { limitMs_ = limit_ms; }

  // The end of the previous run in seconds counted from midnight of the day the runner first read the clock
  // (0 at start: that midnight), so the days that pass count and every interval elapses.
  std::int64_t lastSensorRun = 0;
  std::uint16_t lastTroubleCount = 0;

 private:
  enum class Step { Running, Interrupted, Ending, Killed };
  enum class Look { Untouched, Idle, Defined };
  struct Place {
    Look look = Look::Untouched;
    std::string title;
    bool running = false;
    std::optional<int> status;  // the last result; nullopt: the bar is left as it is
  };

  bool due();
  double intervalSeconds() const;
  void startSample();
  // Goes on from sensor next_: undefined places are cleared, the first defined one starts. False at the end.
  bool startNextSensor();
  void startCommand(int i);
  // Follows the running command one step; true when it has ended and its result is taken.
  bool followCommand();
  void takeOutput();
  void finishCommand(const ProcessOutcome& outcome);
  void finishSample();
  std::int64_t secondsNow();

  Machine& machine_;
  Screen& screen_;
  const SettingsStore& store_;
  Recorder& recorder_;
  const SharedStatus& status_;  // the sensor row, and whether a run is recorded
  Alert& alert_;
  ExitCodeCapture capture_;
  std::optional<std::int64_t> firstDay_;  // the day number of the first clock reading
  std::int64_t limitMs_ = 60'000;

  std::array<Place, 7> places_{};  // sensors 1 to 6; element 0 unused
  bool forced_ = false;            // a sample asked for, started when the running one ends
  int next_ = 0;                   // within a sample: the sensor to look at next; 0: no sample runs
  std::uint16_t count_ = 0;        // the sample's sensors in trouble so far
  std::vector<AlertItem> items_;   // the sample's sensors for the alert command

  // The running command.
  std::unique_ptr<SensorCommand> command_;
  int sensor_ = 0;
  Step step_ = Step::Running;
  std::int64_t startedMs_ = 0;
  std::int64_t stepAtMs_ = 0;  // Interrupted, Ending: when the next step is taken
  bool timedOut_ = false, interrupted_ = false;
  std::optional<ProcessOutcome> outcome_;
  FirstLine firstLine_;
};

}  // namespace vx
