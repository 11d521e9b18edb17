// The command processor run on the headless machine: real processes, scripted keys.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "platform/headless/headless_machine.h"

namespace vx {
namespace {

std::string pageText(HeadlessMachine& m) {
  std::string all;
  for (int r = 1; r <= m.page.rows(); ++r) all += m.page.rowText(r) + "\n";
  return all;
}

TEST(CommandRunner, ExitStatusOfTheProcessor) {
  HeadlessMachine m;
  for (int code : {0, 1, 2, 3, 200}) {
    ProcessOutcome out = m.runCommand("/bin/sh", "exit " + std::to_string(code) + "      ");
    EXPECT_TRUE(out.started);
    EXPECT_FALSE(out.signalled) << code;
    EXPECT_EQ(out.exitCode, code);
  }
}

TEST(CommandRunner, KilledProcessorReportsItsSignal) {
  HeadlessMachine m;
  ProcessOutcome out = m.runCommand("/bin/sh", "kill -TERM $$");
  EXPECT_TRUE(out.started);
  EXPECT_TRUE(out.signalled);
  EXPECT_EQ(out.signal, SIGTERM);
}

TEST(CommandRunner, ProcessorThatCannotStart) {
  HeadlessMachine m;
  for (const char* processor : {"/nonexistent/sh", "/dev/null", ""}) {
    ProcessOutcome out = m.runCommand(processor, "exit 0");
    EXPECT_FALSE(out.started) << processor;
  }
}

TEST(CommandRunner, OutputLandsOnThePageAsConsoleText) {
  HeadlessMachine m;
  m.console.setColours(7, 0);
  m.console.locate(5, 1);
  m.console.setAttribute(0x1E);
  ProcessOutcome out = m.runCommand("/bin/sh", "echo hello; echo oops >&2; printf 'a\\033[2Jb'");
  EXPECT_TRUE(out.started);
  EXPECT_EQ(m.page.rowText(5).substr(0, 5), "hello");
  EXPECT_EQ(m.page.rowText(6).substr(0, 4), "oops");
  // An escape sequence is three glyphs on the page, never a command to the terminal.
  EXPECT_EQ(m.page.rowText(7).substr(0, 6), "a\x1b[2Jb");
  EXPECT_EQ(m.page.cell(5, 1).attr, 0x1E);
  EXPECT_EQ(m.console.row(), 7);
  EXPECT_GT(m.presents, 0);
}

TEST(CommandRunner, StandardInputIsEmpty) {
  HeadlessMachine m;
  ProcessOutcome out = m.runCommand("/bin/sh", "read line; exit $?");
  EXPECT_NE(out.exitCode, 0);  // end of file at once, no waiting on the terminal
}

TEST(CommandRunner, CtrlCTypedDuringTheRunInterruptsIt) {
  HeadlessMachine m;
  m.type(PcKey::character('x'));
  m.typeAfter(100, PcKey::character(3));
  m.typeAfter(150, PcKey::scanCode(59));
  ProcessOutcome out = m.runCommand("/bin/sh", "sleep 5");
  ASSERT_TRUE(out.started);
  const bool interrupted = (out.signalled && out.signal == SIGINT) || (!out.signalled && out.exitCode == 130);
  EXPECT_TRUE(interrupted) << out.signalled << " " << out.signal << " " << out.exitCode;
  EXPECT_GE(m.nowMs(), 36'000'000 + 100);  // the machine's clock went along with the run
  // Ctrl-C is gone from the buffer; the other keys wait for the monitor, in order.
  m.advanceMs(1000);
  m.pumpInput();
  ASSERT_EQ(m.keys.size(), 2u);
  EXPECT_EQ(m.keys.pop(), PcKey::character('x'));
  EXPECT_EQ(m.keys.pop(), PcKey::scanCode(59));
}

TEST(CommandRunner, CtrlBreakInterruptsToo) {
  HeadlessMachine m;
  m.typeAfter(50, PcKey::scanCode(0));
  ProcessOutcome out = m.runCommand("/bin/sh", "sleep 5; exit 0");
  ASSERT_TRUE(out.started);
  EXPECT_TRUE(out.signalled || out.exitCode == 130);
  EXPECT_TRUE(m.keys.empty());
}

TEST(CommandRunner, BackgroundChildHoldingTheOutputDoesNotHoldTheRun) {
  HeadlessMachine m;
  ProcessOutcome out = m.runCommand("/bin/sh", "sleep 3 & echo started; exit 4");
  EXPECT_TRUE(out.started);
  EXPECT_EQ(out.exitCode, 4);
  EXPECT_NE(pageText(m).find("started"), std::string::npos);
}

}  // namespace
}  // namespace vx
