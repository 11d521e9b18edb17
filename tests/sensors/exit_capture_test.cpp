// The exit-code capture: what a command's end answers, and the arm/take contract.
#include <gtest/gtest.h>

#include <csignal>

#include "core/program.h"
#include "platform/headless/headless_machine.h"
#include "sensors/sensor_runner.h"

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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exitAnswerOf(c.outcome), c.answer)
        << "started " << c.outcome.started << " signalled " << c.outcome.signalled << " code "
        << c.outcome.exitCode << " signal " << c.outcome.signal;
  }
}

TEST(ExitCapture, FirstAnswerAfterArmingStandsAndALaterRunWithoutOneKeepsIt) {
  HeadlessMachine m;
  Program p(m);
  SensorRunner& s = p.sensors;
  EXPECT_EQ(s.takeExitCapture(), (ExitCapture{0, 0}));  // nothing caught yet

  s.armExitCapture();
  s.exitCodeHook({0, 2});
  s.exitCodeHook({0, 0});  // a second answer in the same run is not taken
  EXPECT_EQ(s.takeExitCapture(), (ExitCapture{0, 2}));

  s.exitCodeHook({0, 7});  // not armed: nothing is caught
  s.armExitCapture();
  s.armExitCapture();      // arming twice loses nothing
  EXPECT_EQ(s.takeExitCapture(), (ExitCapture{0, 2}));

  s.armExitCapture();
  s.exitCodeHook({1, 2});
  EXPECT_EQ(s.takeExitCapture(), (ExitCapture{1, 2}));
}

}  // namespace
}  // namespace vx
