// The child exit-code capture: armed before a sensor command runs, taken after it. The first answer after
// arming stands; a run that gives none leaves the answer of the previous capture in place.
#include "sensors/exit_capture.h"

#include <csignal>

#include "platform/machine.h"

namespace vx {

namespace {
constexpr std::uint8_t kNormalEnd = 0, kCtrlCEnd = 1, kAbnormalEnd = 2;

ExitCapture signalAnswer(int signal) {
  return ExitCapture{signal == SIGINT ? kCtrlCEnd : kAbnormalEnd, static_cast<std::uint8_t>(signal & 0xFF)};
}
}  // namespace

ExitCapture exitAnswerOf(const ProcessOutcome& outcome) {
  if (!outcome.started) return ExitCapture{kAbnormalEnd, 0};
  // A check ended for running too long is critical, however its processor took the end.
  if (outcome.timedOut) return ExitCapture{kAbnormalEnd, 0};
  if (outcome.signalled) return signalAnswer(outcome.signal);
  if (outcome.exitCode >= 129 && outcome.exitCode <= 192) return signalAnswer(outcome.exitCode - 128);
  return ExitCapture{kNormalEnd, static_cast<std::uint8_t>(outcome.exitCode & 0xFF)};
}

void ExitCodeCapture::armExitCapture() {
  caught_ = false;
  armed_ = true;
}

void ExitCodeCapture::exitCodeHook(ExitCapture answer) {
  if (!armed_ || caught_) return;
  captured_ = answer;
  caught_ = true;
}

ExitCapture ExitCodeCapture::takeExitCapture() {
  armed_ = false;
  return captured_;
}

}  // namespace vx
