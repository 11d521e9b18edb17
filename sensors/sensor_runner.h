#pragma once
// The sensor runner and the child exit-code capture.
#include <cstdint>
#include <string>

namespace vx {

struct Program;
struct ProcessOutcome;

struct ExitCapture {
  std::uint8_t terminationType = 0;  // 0 normal, 1 Ctrl-C, 2 critical error (another abnormal end)
  std::uint8_t exitCode = 0;
  friend bool operator==(const ExitCapture&, const ExitCapture&) = default;
};

// The answer a command's end gives to the capture: a normal exit is type 0 with its code; an end by SIGINT is
// type 1, by another signal type 2. A processor's own exit status 129-192 is a child it lost to signal
// status - 128, read the same way. A processor that never started is an abnormal end.
ExitCapture exitAnswerOf(const ProcessOutcome& outcome);

class SensorRunner {
 public:
  explicit SensorRunner(Program& program) : prog_(program) {}

  void runSensors(bool force);
  void armExitCapture();
  ExitCapture takeExitCapture();
  // Where the end of the command run between arming and taking is reported; only the first answer after
  // arming is kept, and nothing is kept while the capture is not armed.
  void exitCodeHook(ExitCapture answer);

  std::int32_t lastSensorRun = 0;
  std::uint16_t lastTroubleCount = 0;

 private:
  // Runs one command field through the command processor between arming and taking the capture.
  ExitCapture runCommandField(const std::string& command);
  std::int32_t secondsNow();

  Program& prog_;
  // The capture: installed while armed, the first answer caught, and the answer kept across runs.
  bool captureArmed_ = false;
  bool caught_ = false;
  ExitCapture captured_{};
};

}  // namespace vx
