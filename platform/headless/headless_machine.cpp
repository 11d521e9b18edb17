/*
 * Stands in for the machine in tests, with a virtual clock nowMs_ that moves only through waits,
 * pause, tone, advanceMs and runInteractive. Keys typed for later wait in scheduled_ until
 * pumpInput finds them due. Scripted sensor commands put their end times in wakes_, so the wait
 * returns false there. waitForInput tries, in order: keys already queued, a due wake, real
 * descriptors, the next scripted key, the timeout and onIdle, and throws HeadlessIdle when nothing
 * is left. Detached and interactive runs are only recorded, and their durations are taken from the
 * test's fields.
 */
#include "platform/headless/headless_machine.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <limits>

namespace vx {

HeadlessMachine::HeadlessMachine() { setTime(1992, 12, 12, 10, 0, 0); }

void HeadlessMachine::setTime(int year, int month, int day, int hour, int minute, int second) {
  baseDays_ = dayNumber(year, month, day);
  // For 10:00:00 this gives (600 + 0) x 60 + 0 = 36,000 s, so 36,000,000 ms. nowMs_ may pass a
  // day's length, and localTime carries the extra days.
  nowMs_ = ((hour * 60LL + minute) * 60LL + second) * 1000LL;
}

void HeadlessMachine::typeText(std::string_view text) {
  // The cast keeps bytes above 127 as their own codes. Keys beyond the queue's capacity of 64 are
  // dropped.
  for (char c : text) keys.push(PcKey::character(static_cast<std::uint8_t>(c)));
}

void HeadlessMachine::pumpInput() {
  // scheduled_ is ordered by time, so every key due by now is delivered, earliest first.
  while (!scheduled_.empty() && scheduled_.begin()->first <= nowMs_) {
    keys.push(scheduled_.begin()->second);
    scheduled_.erase(scheduled_.begin());
  }
}

bool HeadlessMachine::waitForInput(std::int64_t timeout_ms) {
  ++presents;
  if (onWait) onWait(*this);
  pumpInput();
  if (!keys.empty()) return true;
  // A scripted command that has come to its end wakes the wait at once.
  if (!wakes_.empty() && *wakes_.begin() <= nowMs_) {
    wakes_.erase(wakes_.begin(), wakes_.upper_bound(nowMs_));
    return false;
  }
  // For example, now 1000 and timeout 500 give a deadline of 1500. A wake at 1200 pulls it to
  // 1200, and a key due at 1300 then does not count as first.
  std::int64_t deadline = timeout_ms < 0 ? std::numeric_limits<std::int64_t>::max() : nowMs_ + timeout_ms;
  const bool toWake = !wakes_.empty() && *wakes_.begin() < deadline;
  if (toWake) deadline = *wakes_.begin();
  const bool keyFirst = !scheduled_.empty() && scheduled_.begin()->first <= deadline;
  if (!watchedDescriptors().empty()) {
    // A wait without end hands the test its turn first: a real command that nothing follows (no monitor runs in
    // the test) would otherwise hold the wait for good.
    if (timeout_ms < 0 && !toWake && !keyFirst && onIdle) {
      onIdle(*this);
      pumpInput();
      if (!keys.empty()) return true;
    }
    // The real wait stops at the next key's time, or at the deadline when one is set, and
    // otherwise has no limit (-1).
    const std::int64_t until = keyFirst ? scheduled_.begin()->first
                               : (timeout_ms >= 0 || toWake) ? deadline
                                                             : -1;
    if (waitForDescriptors(until)) {
      pumpInput();
      return !keys.empty();
    }
  }
  if (keyFirst) {
    // std::max keeps the clock from going backwards.
    nowMs_ = std::max(nowMs_, scheduled_.begin()->first);
    pumpInput();
    return true;
  }
  if (timeout_ms >= 0 || toWake) {
    // The timeout elapses on the virtual clock. Wakes up to the new time are dropped so they
    // cannot end the next wait.
    nowMs_ = std::max(nowMs_, deadline);
    wakes_.erase(wakes_.begin(), wakes_.upper_bound(nowMs_));
    return false;
  }
  if (onIdle) onIdle(*this);
  pumpInput();
  if (!keys.empty()) return true;
  // onIdle may script only later keys; the repeated wait then jumps the clock to them.
  if (!scheduled_.empty()) return waitForInput(timeout_ms);
  throw HeadlessIdle{};
}

bool HeadlessMachine::waitForDescriptors(std::int64_t until) {
  std::vector<pollfd> fds;
  for (const int fd : watchedDescriptors()) fds.push_back(pollfd{fd, POLLIN, 0});
  // With until 1500 and now 1000, the poll waits 500 real ms, clamped to what poll's int accepts.
  const std::int64_t wait = until < 0 ? -1 : std::max<std::int64_t>(0, until - nowMs_);
  const auto start = std::chrono::steady_clock::now();
  const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::min<std::int64_t>(wait, INT32_MAX)));
  const std::int64_t took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  if (ready > 0) {
    // The clock moves by the real time taken. For a bounded wait it is capped at wait, so it never
    // passes until.
    nowMs_ += until < 0 ? took : std::min(took, wait);
    return true;
  }
  return false;
}

namespace {

// A scripted sensor command on the virtual clock.
class ScriptedSensorCommand : public SensorCommand {
 public:
  ScriptedSensorCommand(HeadlessMachine& machine, const HeadlessMachine::ScriptedCommand& script, std::size_t start)
      : machine_(machine), script_(script), start_(start), endsAt_(machine.nowMs() + script.runsMs) {
    // Registering the end makes the program's wait return when the command finishes.
    machine_.wakeAt(endsAt_);
  }
  long readOutput(char* buffer, std::size_t size) override {
    if (given_ < script_.output.size()) {
      const std::size_t n = std::min(size, script_.output.size() - given_);
      std::copy_n(script_.output.data() + given_, n, buffer);
      given_ += n;
      return static_cast<long>(n);
    }
    // Once the output is used up, this returns -1 until the end time and 0 after it.
    return ended() ? 0 : -1;
  }
  std::optional<ProcessOutcome> outcome() override {
    if (!ended()) return std::nullopt;
    ProcessOutcome out;
    out.started = true;
    // A signal received takes precedence over the scripted ending. A signalled end reports exit
    // code 0.
    const int signal = endedBy_ != 0 ? endedBy_ : script_.signal;
    out.signalled = signal != 0;
    out.signal = signal;
    out.exitCode = signal != 0 ? 0 : script_.exitCode;
    return out;
  }
  bool nothingLeft() override { return ended(); }
  void interrupt() override { receive(SIGINT); }
  void endAll(int signal) override { receive(signal); }

 private:
  bool ended() const { return endedBy_ != 0 || machine_.nowMs() >= endsAt_; }
  void receive(int signal) {
    // Every signal is recorded, even one ignored or sent after the end. The index is used instead
    // of a reference because scriptedStarts may reallocate.
    machine_.scriptedStarts[start_].signals.push_back(signal);
    if (ended() || (script_.ignoresEnding && signal != SIGKILL)) return;
    endedBy_ = signal;
    // An ending by signal wakes the current wait at once.
    machine_.wakeAt(machine_.nowMs());
  }

  HeadlessMachine& machine_;
  HeadlessMachine::ScriptedCommand script_;
  std::size_t start_;
  std::int64_t endsAt_;
  std::size_t given_ = 0;
  int endedBy_ = 0;
};

}  // namespace

std::unique_ptr<SensorCommand> HeadlessMachine::startSensorCommand(const std::string& processor,
                                                                   const std::string& commandLine) {
  std::string line = commandLine;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  const auto script = scriptedCommands.find(line);
  if (script == scriptedCommands.end()) return Machine::startSensorCommand(processor, commandLine);
  scriptedStarts.push_back(CommandStart{nowMs_, line, {}});
  return std::make_unique<ScriptedSensorCommand>(*this, script->second, scriptedStarts.size() - 1);
}

void HeadlessMachine::pause(std::int64_t ms) {
  ++pauses;
  pausedMs += ms;
  nowMs_ += ms;
}

LocalTime HeadlessMachine::localTime() {
  const std::int64_t dayMs = 86'400'000;
  // For example, nowMs_ of 90,000,000 is one day on with 3,600,000 ms left, which reads as
  // 01:00:00.000.
  const std::int64_t days = baseDays_ + nowMs_ / dayMs;
  std::int64_t ms = nowMs_ % dayMs;
  LocalTime t;
  const CivilDate date = civilDate(days);
  t.year = date.year, t.month = date.month, t.day = date.day;
  t.hour = static_cast<int>(ms / 3'600'000);
  ms %= 3'600'000;
  t.minute = static_cast<int>(ms / 60'000);
  ms %= 60'000;
  t.second = static_cast<int>(ms / 1000);
  t.millisecond = static_cast<int>(ms % 1000);
  return t;
}

void HeadlessMachine::tone(int frequency, int ticks) {
  tones.push_back(ToneRecord{nowMs_, frequency, ticks});
  // The tone's length is rounded from 18.2 ticks a second: 9 ticks give 494.5 + 0.5, which
  // truncates to 495 ms.
  nowMs_ += static_cast<std::int64_t>(ticks * 1000.0 / 18.2 + 0.5);
}

bool HeadlessMachine::setTextRows(int rows) {
  // Only 43 rows can be refused; any other count is passed straight to the page.
  if (rows == 43 && !has43Rows) return false;
  page.setRows(rows);
  return true;
}

std::optional<std::string> HeadlessMachine::environment(const std::string& name) {
  auto it = env.find(name);
  if (it == env.end()) return std::nullopt;
  return it->second;
}

bool HeadlessMachine::runInteractive(const std::string& processor, std::string_view, const TimedWork& work) {
  interactiveRuns.push_back(processor);
  if (!interactiveStarts) return false;
  if (duringInteractive) duringInteractive(*this);
  const std::int64_t end = nowMs_ + interactiveRunsMs;
  for (;;) {
    // work reports the ms until it is next due. The clock jumps by at least 1 ms so the loop
    // always ends, and nullopt jumps straight to the end. work is also called once at the end, or
    // just once when interactiveRunsMs is 0.
    const std::optional<std::int64_t> due = work ? work() : std::nullopt;
    if (nowMs_ >= end) break;
    nowMs_ = due ? std::min(end, nowMs_ + std::max<std::int64_t>(*due, 1)) : end;
  }
  return true;
}

bool HeadlessMachine::startDetached(const DetachedCommand& command) {
  // Unlike the real machine, a start while one runs is recorded too: the caller's own rule is what is tested.
  if (detachedStartsFail) return false;
  detachedStarts.push_back(DetachedStart{nowMs_, command});
  return true;
}

bool HeadlessMachine::detachedRunning() {
  if (detachedStarts.empty()) return false;
  const DetachedStart& last = detachedStarts.back();
  // For example, a start at 0 with detachedRunsMs 5000 and limitMs 3000 counts as running until
  // 3000.
  return nowMs_ < last.atMs + std::min(detachedRunsMs, last.command.limitMs);
}

bool HeadlessMachine::detachedDelivered() {
  if (detachedStarts.empty()) return false;
  const std::size_t n = detachedStarts.size() - 1;
  // A status is delivered only when it is 0 and the run ends strictly before its own limit.
  const int status = n < detachedStatuses.size() ? detachedStatuses[n] : 0;
  return status == 0 && detachedRunsMs < detachedStarts.back().command.limitMs;
}

}  // namespace vx
