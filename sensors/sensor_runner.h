#pragma once
// The sensor runner: the sensor commands, their bars at the foot of the screen, and the recording after them.
#include <cstdint>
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


class SensorRunner {
 public:
  SensorRunner(Machine& machine, Screen& screen, const SettingsStore& store, Recorder& recorder,
               const SharedStatus& status, Alert& alert)
      : machine_(machine), screen_(screen), store_(store), recorder_(recorder), status_(status), alert_(alert) {}

  void runSensors(bool force);

  // The monitor's side of the runner. work: runs the sample when it is due (or when forced), never drawing on
  // the page; draw: paints the six sensor places as the latest run left them; msUntilDue: when work has
  // something to do next; running / interrupt: a command at work, and Ctrl-C typed at the monitor for it.
  void work(bool force = false);
  void draw();
  std::optional<std::int64_t> msUntilDue();
  bool running() const { return false; }
  void interrupt() {}

  // The end of the previous run in seconds counted from midnight of the day the runner first read the clock
  // (0 at start: that midnight), so the days that pass count and every interval elapses.
  std::int64_t lastSensorRun = 0;
  std::uint16_t lastTroubleCount = 0;

 private:
  // Runs one command field through the command processor between arming and taking the capture.
  ExitCapture runCommandField(const std::string& command);
  // Sensor i's turn: an undefined one's place is cleared; a defined one's title turns yellow while its command
  // runs, then its bar shows the result. Returns whether it is in trouble (yellow or red), the sensor added to
  // `items` for the alert command when given.
  bool runSensor(int i, std::vector<AlertItem>* items);
  std::int64_t secondsNow();

  Machine& machine_;
  Screen& screen_;
  // work() paints its run here; draw() copies the sensor places onto the screen.
  TextPage placesPage_;
  Screen placesScreen_{placesPage_};
  Screen* target_ = &screen_;
  bool placesPainted_ = false;
  const SettingsStore& store_;
  Recorder& recorder_;
  const SharedStatus& status_;  // the sensor row, and whether a run is recorded
  Alert& alert_;
  ExitCodeCapture capture_;
  std::optional<std::int64_t> firstDay_;  // the day number of the first clock reading
};

}  // namespace vx
