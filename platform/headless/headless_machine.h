#pragma once
// The machine for tests: the page in memory, a virtual clock that only moves when the program waits, scripted
// keys delivered at virtual times, and every tone recorded.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace vx {

// Thrown when the program would wait forever and the test has scripted nothing more.
struct HeadlessIdle {};

struct ToneRecord {
  std::int64_t atMs = 0;
  int frequency = 0;
  int ticks = 0;
  friend bool operator==(const ToneRecord&, const ToneRecord&) = default;
};

class HeadlessMachine : public Machine {
 public:
  HeadlessMachine();

  // Clock: starts at 12 December 1992, 10:00:00.
  void setTime(int year, int month, int day, int hour, int minute, int second);
  void advanceMs(std::int64_t ms) { nowMs_ += ms; }
  std::int64_t nowMs() const { return nowMs_; }

  // Keys: typed now, or at a virtual time from now.
  void type(PcKey key) { keys.push(key); }
  void typeText(std::string_view text);
  void typeAfter(std::int64_t delayMs, PcKey key) { scheduled_.emplace(nowMs_ + delayMs, key); }
  // Called when the program waits without limit and nothing is scripted; it may type keys. When it types
  // none, the wait throws HeadlessIdle.
  std::function<void(HeadlessMachine&)> onIdle;
  // Called on every wait for input, before anything is delivered (tests look at the page here).
  std::function<void(HeadlessMachine&)> onWait;

  std::vector<ToneRecord> tones;
  int bells = 0;
  int presents = 0;
  int pauses = 0;
  std::int64_t pausedMs = 0;

  // Environment and program path seen by the system.
  std::map<std::string, std::string> env;
  std::string exePath = "/opt/vantorix/vantorix";
  bool has43Rows = true;
  bool colours = true;  // false: a display without colours

  // Interactive command processor runs: the processors asked for, and whether they start.
  std::vector<std::string> interactiveRuns;
  bool interactiveStarts = true;
  std::function<void(HeadlessMachine&)> duringInteractive;
  // How long an interactive processor stays on the virtual clock; the timed work is done meanwhile.
  std::int64_t interactiveRunsMs = 0;

  // Detached commands are not run: each start is recorded with its virtual time, also one made while another
  // runs (which the real machine refuses). A started command stays for detachedRunsMs of the virtual clock,
  // or until its own limit ends it, whichever comes first.
  struct DetachedStart {
    std::int64_t atMs = 0;
    DetachedCommand command;
  };
  std::vector<DetachedStart> detachedStarts;
  std::int64_t detachedRunsMs = 0;
  bool detachedStartsFail = false;  // as when the process table is full
  // The ending status of each command started, in order (0 from the first beyond the list); one its own limit
  // ends is not delivered whatever its status.
  std::vector<int> detachedStatuses;

  // Sensor commands a test scripts, by their command line with trailing blanks removed: they run on the virtual
  // clock and never touch a process. Every other command runs for real, and while it does the waits follow the
  // real time (the virtual clock moves as much as the wait really took), so its output and end wake them.
  struct ScriptedCommand {
    std::int64_t runsMs = 0;  // from its start to its end
    int exitCode = 0;
    int signal = 0;           // ends by this signal when it comes to its end (0: exits with exitCode)
    std::string output;       // all there at its start
    bool ignoresEnding = false;  // SIGINT and SIGTERM leave it running; SIGKILL ends it
  };
  std::map<std::string, ScriptedCommand> scriptedCommands;
  struct CommandStart {
    std::int64_t atMs = 0;
    std::string commandLine;
    std::vector<int> signals;  // what the monitor sent it, in order
  };
  std::vector<CommandStart> scriptedStarts;
  std::unique_ptr<SensorCommand> startSensorCommand(const std::string& processor,
                                                    const std::string& commandLine) override;
  // The wait returns false at this virtual time at the latest (a scripted command's end).
  void wakeAt(std::int64_t atMs) { wakes_.insert(atMs); }

  void pumpInput() override;
  bool waitForInput(std::int64_t timeout_ms) override;
  void present() override { ++presents; }
  void presentSoon() override { ++presents; }
  void pause(std::int64_t ms) override;
  LocalTime localTime() override;
  std::int64_t monotonicMs() override { return nowMs_; }
  void tone(int frequency, int ticks) override;
  bool setTextRows(int rows) override;
  bool showsColours() override { return colours; }
  std::optional<std::string> environment(const std::string& name) override;
  std::string executablePath() override { return exePath; }
  bool runInteractive(const std::string& processor, std::string_view notice, const TimedWork& work) override;
  bool startDetached(const DetachedCommand& command) override;
  bool detachedRunning() override;
  bool detachedDelivered() override;
  void bell() override { ++bells; }

 private:
  std::int64_t baseDays_ = 0;  // days since 1 January 1970 of the clock's start date
  std::int64_t nowMs_ = 0;     // virtual milliseconds since midnight of the start date
  std::multimap<std::int64_t, PcKey> scheduled_;
  std::multiset<std::int64_t> wakes_;
  // Waits for real for the watched descriptors, up to the virtual time `until` (-1: no limit); the virtual clock
  // moves as much as the wait took. True when one of them woke it.
  bool waitForDescriptors(std::int64_t until);
};

}  // namespace vx
