#pragma once
// The child exit-code capture: armed before a sensor command runs, taken after it.
#include <cstdint>

namespace vx {

struct ProcessOutcome;

struct ExitCapture {
  std::uint8_t terminationType = 0;  // 0 normal, 1 Ctrl-C, 2 critical error (another abnormal end)
  std::uint8_t exitCode = 0;
  friend bool operator==(const ExitCapture&, const ExitCapture&) = default;
};

// The answer a command's end gives to the capture: a normal exit is type 0 with its code; an end by SIGINT is
// type 1, by another signal type 2. A processor's own exit status 129-192 is a child it lost to signal
// status - 128, read the same way. A processor that never started, or a command ended for running past its
// time limit, is an abnormal end.
ExitCapture exitAnswerOf(const ProcessOutcome& outcome);

class ExitCodeCapture {
 public:
  void armExitCapture();
  ExitCapture takeExitCapture();
  // Where the end of the command run between arming and taking is reported; only the first answer after
  // arming is kept, and nothing is kept while the capture is not armed.
  void exitCodeHook(ExitCapture answer);

 private:
  // Installed while armed, the first answer caught, and the answer kept across runs.
  bool armed_ = false;
  bool caught_ = false;
  ExitCapture captured_{};
};

}  // namespace vx
