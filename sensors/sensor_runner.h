#pragma once
// The sensor runner and the child exit-code capture.
#include <cstdint>

namespace vx {

struct Program;

struct ExitCapture {
  std::uint8_t terminationType = 0;  // 0 normal, 1 Ctrl-C, 2 critical error (another abnormal end)
  std::uint8_t exitCode = 0;
};

class SensorRunner {
 public:
  explicit SensorRunner(Program& program) : prog_(program) {}

  void runSensors(bool force);
  void armExitCapture();
  ExitCapture takeExitCapture();

  std::int32_t lastSensorRun = 0;
  std::uint16_t lastTroubleCount = 0;

 private:
  Program& prog_;
};

}  // namespace vx
