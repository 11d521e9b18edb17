// The exit-code capture: the answer each way a command can end gives the sensor runner.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/machine.h"
#include "sensors/exit_capture.h"

namespace vx {
namespace {

TEST(ExitCapture, AnswerOfEachWayACommandEnds) {
  struct Case {
    ProcessOutcome outcome;
    ExitCapture answer;
  };
  const Case cases[] = {
      {{true, false, 0, 0}, {0, 0}},
      {{true, false, 1, 0}, {0, 1}},
      {{true, false, 3, 0}, {0, 3}},
      {{true, false, 128, 0}, {0, 128}},
      {{true, false, 129, 0}, {2, 1}},      // the processor's child lost to SIGHUP
      {{true, false, 130, 0}, {1, 2}},      // ... to SIGINT: Ctrl-C
      {{true, false, 143, 0}, {2, 15}},
      {{true, false, 192, 0}, {2, 64}},
      {{true, false, 193, 0}, {0, 193}},
      {{true, false, 255, 0}, {0, 255}},
      {{true, true, 0, SIGINT}, {1, SIGINT}},
      {{true, true, 0, SIGKILL}, {2, SIGKILL}},
      {{true, true, 0, SIGSEGV}, {2, SIGSEGV}},
      {{false, false, 0, 0}, {2, 0}},        // never started: an abnormal end, never "ok"
      {{true, false, 0, 0, true}, {2, 0}},   // past its time limit: critical, however the processor ended
      {{true, true, 0, SIGINT, true}, {2, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exitAnswerOf(c.outcome), c.answer)
        << "started " << c.outcome.started << " signalled " << c.outcome.signalled << " code "
        << c.outcome.exitCode << " signal " << c.outcome.signal;
  }
}

}  // namespace
}  // namespace vx
