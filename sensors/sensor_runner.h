#pragma once
// The sensor runner: the sensor commands, their bars at the foot of the screen, and the recording after them.
#include <cstdint>
#include <string>

#include "sensors/exit_capture.h"

namespace vx {

struct Program;

class SensorRunner {
 public:
  explicit SensorRunner(Program& program) : prog_(program) {}

  void runSensors(bool force);

  std::int32_t lastSensorRun = 0;
  std::uint16_t lastTroubleCount = 0;

 private:
  // Runs one command field through the command processor between arming and taking the capture.
  ExitCapture runCommandField(const std::string& command);
  std::int32_t secondsNow();

  Program& prog_;
  ExitCodeCapture capture_;
};

}  // namespace vx
