// The sensor runner: once per sample interval every defined sensor's command runs through the command
// processor, one after the other, beside the monitor's passes; its result shows as a coloured bar under the
// sensor's title on the two rows at the foot of the screen.
#include "sensors/sensor_runner.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <string>
#include <vector>

#include "common/alert.h"
#include "common/numbers.h"
#include "screen/strip.h"

namespace vx {

namespace {

struct SensorPlace {
  int column;
  int width;
};
// Sensors 1 to 6; element 0 unused.
constexpr std::array<SensorPlace, 7> kPlaces{{{0, 0}, {2, 13}, {16, 12}, {29, 12}, {42, 12}, {55, 12}, {68, 12}}};

constexpr std::int64_t kSecondsPerDay = 86400;
// After Ctrl-C, how long the command has to end by itself before everything of it is ended; then from SIGTERM
// to SIGKILL.
constexpr std::int64_t kInterruptGraceMs = 2000;
constexpr std::int64_t kEndStepMs = 1000;
// The first line quoted in the alert line, at most this long; of a longer run of text before its line end only
// this much is kept to look at.
constexpr std::size_t kFirstLineChars = 200;
constexpr std::size_t kLineKept = 1024;
// Output is read in slices of this size, all that is there at each look.
constexpr std::size_t kSliceBytes = 16 * 1024;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string quoted(const std::string& raw) {
  std::size_t from = 0, to = raw.size();
  while (from < to && isBlank(raw[from])) ++from;
  while (to > from && isBlank(raw[to - 1])) --to;
  return alertName(std::string_view(raw).substr(from, std::min(to - from, kFirstLineChars)));
}

bool anythingIn(const std::string& text) {
  for (const char c : text)
    if (!isBlank(c)) return true;
  return false;
}

}  // namespace

SensorResult sensorResultOf(const ExitCapture& capture, bool timedOut, std::int64_t limitSeconds, bool interrupted,
                            bool started) {
  if (!started) return {2, ItemState::Alarm, "the command processor could not be started"};
  if (timedOut) return {2, ItemState::Alarm, "timed out after " + std::to_string(limitSeconds) + " s"};
  if (capture.terminationType != 0) {
    if (interrupted) return {2, ItemState::Alarm, "ended by Ctrl-C"};
    return {2, ItemState::Alarm, "ended by signal " + std::to_string(capture.exitCode)};
  }
  const int code = capture.exitCode;
  const std::string exit = "exit " + std::to_string(code);
  // The command processor's own word that the command could not be found or run: the check is broken, an alarm.
  if (code == 127) return {2, ItemState::Alarm, "command not found (" + exit + ")"};
  if (code == 126) return {2, ItemState::Alarm, "command cannot run (" + exit + ")"};
  if (code == 0) return {0, ItemState::Normal, exit};
  if (code == 1) return {1, ItemState::Warning, exit};
  if (code == 2) return {2, ItemState::Alarm, exit};
  // The check could not tell: no bar, not counted, but never called normal.
  return {code, ItemState::Unknown, exit};
}

void FirstLine::take(std::string_view output) {
  for (const char c : output) {
    if (done_) return;
    if (c == '\n') {
      if (anythingIn(current_)) {
        found_ = quoted(current_);
        done_ = true;
      }
      current_.clear();
    } else if (current_.size() < kLineKept) {
      current_ += c;
    }
  }
}

std::string FirstLine::line() const {
  if (done_) return found_;
  return anythingIn(current_) ? quoted(current_) : std::string();
}

std::int64_t SensorRunner::secondsNow() {
  const LocalTime t = machine_.localTime();
  const std::int64_t day = t.days();
  if (!firstDay_) firstDay_ = day;
  return (day - *firstDay_) * kSecondsPerDay + roundHalfEven(t.secondsSinceMidnight());
}

double SensorRunner::intervalSeconds() const {
  // Samples follow one another at most once a second: an interval of 0 (or one shorter than a second) would
  // otherwise start the commands again the moment they end.
  return std::max(1.0, static_cast<double>(store_.settings.sampleSeconds));
}

bool SensorRunner::due() {
  const std::int64_t now = secondsNow();
  // The days count, so a midnight passed needs no rule and intervals of a day or more elapse. A clock set back
  // before the last run finds the interval elapsed, as a reading that seemed to be past midnight did.
  return now < lastSensorRun || static_cast<double>(now) >= static_cast<double>(lastSensorRun) + intervalSeconds();
}

void SensorRunner::work(bool force) {
  forced_ = forced_ || force;
  for (;;) {
    if (command_) {
      if (!followCommand()) return;
    } else if (next_ > 0) {
      if (!startNextSensor()) finishSample();
    } else if (forced_ || due()) {
      startSample();
    } else {
      return;
    }
  }
}

void SensorRunner::startSample() {
  forced_ = false;
  count_ = 0;
  items_.clear();
  next_ = 1;
}

bool SensorRunner::startNextSensor() {
  for (; next_ <= 6; ++next_) {
    Place& place = places_[static_cast<std::size_t>(next_)];
    if (!store_.sensorDefined(next_)) {
      place = Place{Look::Idle, {}, false, std::nullopt};
      continue;
    }
    startCommand(next_++);
    return true;
  }
  return false;
}

void SensorRunner::startCommand(int i) {
  const SensorRecord& sensor = store_.sensors[static_cast<std::size_t>(i)];
  Place& place = places_[static_cast<std::size_t>(i)];
  // The bar keeps the previous result until this one is known.
  place.look = Look::Defined;
  place.title = trimRight(std::string_view(sensor.title.data(), sensor.title.size()));
  place.running = true;

  // The whole field as stored, trailing blanks included; a zero byte cannot pass to the processor and ends
  // the line there.
  std::string line(sensor.command.data(), sensor.command.size());
  if (auto nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
  sensor_ = i;
  step_ = Step::Running;
  startedMs_ = machine_.monotonicMs();
  timedOut_ = interrupted_ = false;
  outcome_.reset();
  firstLine_ = FirstLine{};
  capture_.armExitCapture();
  command_ = machine_.startSensorCommand(machine_.commandProcessor(), line);
  if (!command_) finishCommand(ProcessOutcome{});
}

void SensorRunner::takeOutput() {
  // Read to the end of what is there and dropped but for the first line: nothing of it reaches the screen.
  std::array<char, kSliceBytes> slice;
  for (;;) {
    const long got = command_->readOutput(slice.data(), slice.size());
    if (got <= 0) return;
    firstLine_.take(std::string_view(slice.data(), static_cast<std::size_t>(got)));
  }
}

bool SensorRunner::followCommand() {
  takeOutput();
  if (!outcome_) outcome_ = command_->outcome();
  // A plain end ends the run; after Ctrl-C or at the limit the run waits until nothing of the command is left.
  if (outcome_ && (step_ == Step::Running || command_->nothingLeft())) {
    takeOutput();
    finishCommand(*outcome_);
    return true;
  }
  const std::int64_t now = machine_.monotonicMs();
  switch (step_) {
    case Step::Running:
      if (limitMs_ > 0 && now >= startedMs_ + limitMs_) {
        timedOut_ = true;
        command_->interrupt();
        command_->endAll(SIGTERM);
        step_ = Step::Ending;
        stepAtMs_ = now + kEndStepMs;
      }
      break;
    case Step::Interrupted:
      // A command that ignores Ctrl-C is ended as at the time limit, so Ctrl-C always frees the sensor.
      if (now >= stepAtMs_) {
        command_->endAll(SIGTERM);
        step_ = Step::Ending;
        stepAtMs_ = now + kEndStepMs;
      }
      break;
    case Step::Ending:
      if (now >= stepAtMs_) {
        command_->endAll(SIGKILL);
        step_ = Step::Killed;
      }
      break;
    case Step::Killed: break;
  }
  // A signal just sent may have ended it: looked at again at once.
  if (!outcome_) outcome_ = command_->outcome();
  if (outcome_ && step_ != Step::Running && command_->nothingLeft()) {
    takeOutput();
    finishCommand(*outcome_);
    return true;
  }
  return false;
}

void SensorRunner::interrupt() {
  if (!command_ || step_ != Step::Running) return;
  interrupted_ = true;
  command_->interrupt();
  step_ = Step::Interrupted;
  stepAtMs_ = machine_.monotonicMs() + kInterruptGraceMs;
}

std::optional<std::int64_t> SensorRunner::msUntilDue() {
  const std::int64_t now = machine_.monotonicMs();
  if (command_) {
    switch (step_) {
      case Step::Running:
        if (limitMs_ <= 0) return std::nullopt;
        return std::max<std::int64_t>(0, startedMs_ + limitMs_ - now);
      case Step::Interrupted:
      case Step::Ending: return std::max<std::int64_t>(0, stepAtMs_ - now);
      case Step::Killed: return std::nullopt;
    }
  }
  if (forced_ || next_ > 0 || due()) return 0;
  // A sample with no sensor to run and nothing to record has nothing to show: the pass's end takes it.
  bool anyDefined = false;
  for (int i = 1; i <= 6; ++i) anyDefined = anyDefined || store_.sensorDefined(i);
  if (!anyDefined && !status_.recordingOn) return std::nullopt;
  // The next sample at its whole second (the reading rounds, so a wait woken earlier may find it due sooner).
  const double at = static_cast<double>(lastSensorRun) + intervalSeconds();
  const LocalTime t = machine_.localTime();
  const double seconds = static_cast<double>((t.days() - firstDay_.value_or(t.days())) * kSecondsPerDay) +
                         t.secondsSinceMidnight();
  return std::max<std::int64_t>(1, static_cast<std::int64_t>((at - seconds) * 1000.0) + 1);
}

void SensorRunner::finishCommand(const ProcessOutcome& outcome) {
  ProcessOutcome ended = outcome;
  ended.timedOut = timedOut_;
  capture_.exitCodeHook(exitAnswerOf(ended));
  const ExitCapture capture = capture_.takeExitCapture();
  const SensorResult result = sensorResultOf(capture, timedOut_, limitMs_ / 1000, interrupted_, outcome.started);
  command_.reset();

  Place& place = places_[static_cast<std::size_t>(sensor_)];
  place.running = false;
  place.status = result.status;
  if (result.status == 1 || result.status == 2) ++count_;
  if (alert_.commandSet()) {
    const std::string& title = place.title;
    items_.push_back(AlertItem{"sensor " + std::to_string(sensor_),
                               "sensor " + (title.empty() ? std::to_string(sensor_) : alertName(title)),
                               ItemKind::Sensor, result.state, result.words, firstLine_.line()});
  }
}

void SensorRunner::finishSample() {
  next_ = 0;
  if (lastTroubleCount < count_) soundAlert(machine_);
  lastTroubleCount = count_;
  if (alert_.commandSet()) alert_.sensorsJudged(items_);
  if (status_.recordingOn) recorder_.recordData();
  lastSensorRun = secondsNow();
}

void SensorRunner::draw() {
  const int titleRow = status_.sensorRow;
  const int barRow = titleRow + 1;
  const int idle = attributeOf(7, 1), titleArea = attributeOf(1, 3), runningTitle = attributeOf(14, 3);
  for (int i = 1; i <= 6; ++i) {
    const Place& place = places_[static_cast<std::size_t>(i)];
    const auto [c, w] = kPlaces[static_cast<std::size_t>(i)];
    const std::string blanks(static_cast<std::size_t>(w), ' ');
    if (place.look == Look::Untouched) continue;
    if (place.look == Look::Idle) {
      screen_.printAt(titleRow, c, idle, blanks);
      screen_.printAt(barRow, c, idle, blanks);
      continue;
    }
    // The title turns yellow while its command runs, so the operator sees which sensor is at work.
    const int offset = (w - static_cast<int>(place.title.size())) / 2;
    screen_.printAt(titleRow, c, titleArea, blanks);
    screen_.printAt(titleRow, c + offset, place.running ? runningTitle : titleArea, place.title);
    if (!place.status) continue;
    // Any status but 0, 1 and 2 leaves the bar cleared.
    screen_.printAt(barRow, c, titleArea, blanks);
    if (*place.status == 0) drawStrip(screen_, barRow, c, w, StripState::kNormal);
    if (*place.status == 1) drawStrip(screen_, barRow, c, w, StripState::kWarning);
    if (*place.status == 2) drawStrip(screen_, barRow, c, w, StripState::kAlarm);
  }
}

}  // namespace vx
