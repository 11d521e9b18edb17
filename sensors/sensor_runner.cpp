// The sensor runner: once per sample interval every defined sensor's command runs through the command
// processor, and its result shows as a coloured bar under the sensor's title on the two rows at the foot of
// the screen.
#include "sensors/sensor_runner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/alert.h"
#include "common/numbers.h"
#include "screen/strip.h"
#include "sensors/sensor_timeout.h"

namespace vx {

namespace {

struct SensorPlace {
  int column;
  int width;
};
// Sensors 1 to 6; element 0 unused.
constexpr std::array<SensorPlace, 7> kPlaces{{{0, 0}, {2, 13}, {16, 12}, {29, 12}, {42, 12}, {55, 12}, {68, 12}}};

constexpr std::int64_t kSecondsPerDay = 86400;

// The time limit of a command; start-up has refused a value that does not read, so here it is simply none.
std::int64_t commandLimitMs(Machine& machine) {
  const std::optional<std::string> value = machine.environment(kSensorTimeoutVariable);
  return parseSensorTimeout(value ? std::optional<std::string_view>(*value) : std::nullopt).limit_ms;
}

}  // namespace

std::int64_t SensorRunner::secondsNow() {
  const LocalTime t = machine_.localTime();
  const std::int64_t day = t.days();
  if (!firstDay_) firstDay_ = day;
  return (day - *firstDay_) * kSecondsPerDay + roundHalfEven(t.secondsSinceMidnight());
}

ExitCapture SensorRunner::runCommandField(const std::string& command) {
  capture_.armExitCapture();
  capture_.exitCodeHook(
      exitAnswerOf(machine_.runCommand(machine_.commandProcessor(), command, commandLimitMs(machine_))));
  return capture_.takeExitCapture();
}

bool SensorRunner::runSensor(int i, std::vector<AlertItem>* items) {
  Screen& screen = *target_;
  const int titleRow = status_.sensorRow;
  const int barRow = titleRow + 1;
  const int idle = attributeOf(7, 1), titleArea = attributeOf(1, 3), running = attributeOf(14, 3);
  const auto [c, w] = kPlaces[static_cast<std::size_t>(i)];
  const std::string blanks(static_cast<std::size_t>(w), ' ');
  if (!store_.sensorDefined(i)) {
    screen.printAt(titleRow, c, idle, blanks);
    screen.printAt(barRow, c, idle, blanks);
    return false;
  }
  const SensorRecord& sensor = store_.sensors[static_cast<std::size_t>(i)];
  const std::string title = trimRight(std::string_view(sensor.title.data(), sensor.title.size()));
  const int offset = (w - static_cast<int>(title.size())) / 2;

  // The title turns yellow while its command runs, so the operator sees which sensor is at work.
  screen.printAt(titleRow, c, titleArea, blanks);
  screen.printAt(titleRow, c + offset, running, title);
  machine_.present();

  // The whole field as stored, trailing blanks included; a zero byte cannot pass to the processor and ends
  // the line there.
  std::string command(sensor.command.data(), sensor.command.size());
  if (auto nul = command.find('\0'); nul != std::string::npos) command.resize(nul);
  const ExitCapture result = runCommandField(command);
  const int status = result.terminationType == 0 ? result.exitCode : 2;

  screen.printAt(titleRow, c, titleArea, blanks);
  screen.printAt(titleRow, c + offset, titleArea, title);
  screen.printAt(barRow, c, titleArea, blanks);
  // Any status but 0, 1 and 2 leaves the bar as cleared and does not count.
  if (status == 0) drawStrip(screen, barRow, c, w, StripState::kNormal);
  if (status == 1) drawStrip(screen, barRow, c, w, StripState::kWarning);
  if (status == 2) drawStrip(screen, barRow, c, w, StripState::kAlarm);
  if (items != nullptr) {
    // A result that draws no bar counts as normal.
    const ItemState state = status == 2 ? ItemState::Alarm : status == 1 ? ItemState::Warning : ItemState::Normal;
    items->push_back(AlertItem{"sensor " + std::to_string(i),
                               "sensor " + (title.empty() ? std::to_string(i) : alertName(title)), ItemKind::Sensor,
                               state, result.terminationType == 0 ? "exit " + std::to_string(status) : "ended abnormally"});
  }
  return status == 1 || status == 2;
}

void SensorRunner::runSensors(bool force) {
  const std::int64_t now = secondsNow();
  // The days count, so a midnight passed needs no rule and intervals of a day or more elapse. A clock set back
  // before the last run finds the interval elapsed, as a reading that seemed to be past midnight did.
  if (!force && now >= lastSensorRun &&
      static_cast<double>(now) <
          static_cast<double>(lastSensorRun) + static_cast<double>(store_.settings.sampleSeconds))
    return;

  std::uint16_t count = 0;
  const bool alertCommand = alert_.commandSet();
  std::vector<AlertItem> items;  // for the alert command: "sensor ROOT DISK alarm: exit 2"
  for (int i = 1; i <= 6; ++i)
    if (runSensor(i, alertCommand ? &items : nullptr)) ++count;

  if (lastTroubleCount < count) soundAlert(machine_);
  lastTroubleCount = count;
  if (alertCommand) alert_.sensorsJudged(items);
  if (status_.recordingOn) recorder_.recordData();
  lastSensorRun = secondsNow();
}

}  // namespace vx

namespace vx {

void SensorRunner::work(bool force) {
  // A run paints all six places, so the page keeps what the latest run showed.
  if (!placesPainted_) placesPage_.setRows(TextPage::kMaxRows);
  const std::int64_t before = lastSensorRun;
  target_ = &placesScreen_;
  runSensors(force);
  target_ = &screen_;
  if (force || lastSensorRun != before) placesPainted_ = true;
}

void SensorRunner::draw() {
  if (!placesPainted_) return;
  for (int row = status_.sensorRow; row <= status_.sensorRow + 1; ++row)
    for (int i = 1; i <= 6; ++i) {
      const auto [c, w] = kPlaces[static_cast<std::size_t>(i)];
      for (int column = c; column < c + w; ++column) machine_.page.setCell(row, column, placesPage_.cell(row, column));
    }
}

std::optional<std::int64_t> SensorRunner::msUntilDue() {
  // Without an interval of its own the sample is taken with the monitor's passes.
  if (!(store_.settings.sampleSeconds > 0)) return std::nullopt;
  const double left =
      static_cast<double>(lastSensorRun) + static_cast<double>(store_.settings.sampleSeconds) - static_cast<double>(secondsNow());
  return left <= 0 ? 0 : static_cast<std::int64_t>(std::ceil(left * 1000));
}

}  // namespace vx
