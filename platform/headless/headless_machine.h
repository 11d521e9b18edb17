#pragma once
// The machine for tests: the page in memory, a virtual clock that only moves when the program waits, scripted
// keys delivered at virtual times, and every tone recorded.
#include <functional>
#include <map>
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
  void bell() override { ++bells; }

 private:
  std::int64_t baseDays_ = 0;  // days since 1 January 1970 of the clock's start date
  std::int64_t nowMs_ = 0;     // virtual milliseconds since midnight of the start date
  std::multimap<std::int64_t, PcKey> scheduled_;
};

}  // namespace vx
