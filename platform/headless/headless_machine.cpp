#include "platform/headless/headless_machine.h"

#include <algorithm>
#include <limits>

namespace vx {

HeadlessMachine::HeadlessMachine() { setTime(1992, 12, 12, 10, 0, 0); }

void HeadlessMachine::setTime(int year, int month, int day, int hour, int minute, int second) {
  baseDays_ = dayNumber(year, month, day);
  nowMs_ = ((hour * 60LL + minute) * 60LL + second) * 1000LL;
}

void HeadlessMachine::typeText(std::string_view text) {
  for (char c : text) keys.push(PcKey::character(static_cast<std::uint8_t>(c)));
}

void HeadlessMachine::pumpInput() {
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
  const std::int64_t deadline =
      timeout_ms < 0 ? std::numeric_limits<std::int64_t>::max() : nowMs_ + timeout_ms;
  if (!scheduled_.empty() && scheduled_.begin()->first <= deadline) {
    nowMs_ = std::max(nowMs_, scheduled_.begin()->first);
    pumpInput();
    return true;
  }
  if (timeout_ms >= 0) {
    nowMs_ = deadline;
    return false;
  }
  if (onIdle) onIdle(*this);
  pumpInput();
  if (!keys.empty()) return true;
  if (!scheduled_.empty()) return waitForInput(timeout_ms);
  throw HeadlessIdle{};
}

void HeadlessMachine::pause(std::int64_t ms) {
  ++pauses;
  pausedMs += ms;
  nowMs_ += ms;
}

LocalTime HeadlessMachine::localTime() {
  const std::int64_t dayMs = 86'400'000;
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
  nowMs_ += static_cast<std::int64_t>(ticks * 1000.0 / 18.2 + 0.5);
}

bool HeadlessMachine::setTextRows(int rows) {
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
  return nowMs_ < last.atMs + std::min(detachedRunsMs, last.command.limitMs);
}

}  // namespace vx
