// The command processor run on the headless machine: real processes, scripted keys.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/headless/headless_machine.h"
#include "platform/program_exit.h"
#include "platform/running_command.h"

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

TEST(CommandRunner, CtrlCTypedBeforeTheRunLeavesTheCommandAloneAndStaysQueued) {
  HeadlessMachine m;
  m.type(PcKey::character(3));
  m.type(PcKey::scanCode(0));
  m.type(PcKey::character('x'));
  ProcessOutcome out = m.runCommand("/bin/sh", "sleep 0.3; exit 0");
  ASSERT_TRUE(out.started);
  EXPECT_FALSE(out.signalled) << out.signal;
  EXPECT_EQ(out.exitCode, 0);
  ASSERT_EQ(m.keys.size(), 3u);
  EXPECT_EQ(m.keys.pop(), PcKey::character(3));
  EXPECT_EQ(m.keys.pop(), PcKey::scanCode(0));
  EXPECT_EQ(m.keys.pop(), PcKey::character('x'));
}

TEST(CommandRunner, RealFloodsNeverHoldTheRun) {
  struct Case {
    const char* what;
    const char* command;
    bool interrupted;  // Ctrl-C is typed at 100 ms and ends it
  };
  const Case cases[] = {
      {"a command that never stops writing", "yes", true},
      {"a program left writing after the command ended", "yes & sleep 0.2; exit 3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessMachine m;
    if (c.interrupted) m.typeAfter(100, PcKey::character(3));
    const ProcessOutcome out = m.runCommand("/bin/sh", c.command);
    ASSERT_TRUE(out.started);
    if (c.interrupted) {
      EXPECT_TRUE((out.signalled && out.signal == SIGINT) || out.exitCode == 130) << out.signal << " " << out.exitCode;
    } else {
      EXPECT_FALSE(out.signalled);
      EXPECT_EQ(out.exitCode, 3);
    }
    EXPECT_EQ(m.page.rowText(24).substr(0, 2), "y ") << "the page ends with the flood's last lines";
  }
}

// A process that is still there: not gone and not a zombie waiting for its parent (init in a container may be
// slow to reap the orphans).
bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return false;
  return line[close + 2] != 'Z' && line[close + 2] != 'X';
}

// Waits, with a generous limit, for a process to be gone.
bool goneSoon(pid_t pid) {
  for (int i = 0; i < 1000 && running(pid); ++i) ::usleep(10'000);
  return !running(pid);
}

// A headless machine that calls `during` at each wait of a run once the command has written its pid file.
class WatchedMachine : public HeadlessMachine {
 public:
  std::string pidFile;
  std::function<void(pid_t)> during;
  pid_t seen = 0;
  bool waitForInput(std::int64_t timeout_ms) override {
    std::ifstream in(pidFile);
    pid_t pid = 0;
    if (seen == 0 && (in >> pid) && pid > 0) {
      seen = pid;
      during(pid);
    }
    return HeadlessMachine::waitForInput(timeout_ms);
  }
};

struct GroupCase {
  const char* what;
  const char* command;  // writes the pid of the process to watch into the file named P
};
const GroupCase kGroupCases[] = {
    {"the processor itself", "echo $$ >\"$P\"; sleep 30; exit 0"},
    {"a program the processor left in the background", "sleep 30 & echo $! >\"$P\"; wait"},
    {"a group that ignores SIGTERM", "trap '' TERM; sleep 30 & echo $! >\"$P\"; wait"},
};

TEST(CommandRunner, ProgramEndingDuringARunEndsTheCommandsWholeGroup) {
  const std::string pidFile = std::filesystem::temp_directory_path() / ("vx-group-" + std::to_string(getpid()));
  for (const GroupCase& c : kGroupCases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(pidFile);
    WatchedMachine m;
    m.pidFile = pidFile;
    m.during = [](pid_t) { throw ProgramExit{128 + SIGTERM, false, {}}; };
    bool ended = false;
    try {
      m.runCommand("/bin/sh", std::string("P=") + pidFile + "; " + c.command);
    } catch (const ProgramExit& end) {
      ended = end.status == 128 + SIGTERM;
    }
    EXPECT_TRUE(ended) << "the end of the program passes through the run";
    ASSERT_NE(m.seen, 0);
    EXPECT_TRUE(goneSoon(m.seen)) << "pid " << m.seen << " outlived the program";
    EXPECT_EQ(runningCommand(), 0);
  }
  std::filesystem::remove(pidFile);
}

TEST(CommandRunner, SignalHandlersEndTheRunningGroupThroughItsSlot) {
  // What a fatal-signal handler does in the middle of a run: the noted group ends, and the run then finds
  // its processor gone and reports an abnormal end.
  const std::string pidFile = std::filesystem::temp_directory_path() / ("vx-slot-" + std::to_string(getpid()));
  for (const GroupCase& c : kGroupCases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(pidFile);
    WatchedMachine m;
    m.pidFile = pidFile;
    pid_t noted = 0;
    m.during = [&](pid_t) {
      noted = runningCommand();
      endRunningCommand();
    };
    const ProcessOutcome out = m.runCommand("/bin/sh", std::string("P=") + pidFile + "; " + c.command);
    EXPECT_GT(noted, 0) << "the running group was noted";
    ASSERT_NE(m.seen, 0);
    EXPECT_TRUE(goneSoon(m.seen)) << "pid " << m.seen;
    EXPECT_TRUE(out.signalled || out.exitCode >= 128) << out.exitCode;
    EXPECT_EQ(runningCommand(), 0);
  }
  std::filesystem::remove(pidFile);
}

// The descriptors a process has open: number and what each leads to.
std::string descriptorsOf(pid_t pid) {
  std::string list;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  std::vector<int> numbers;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    numbers.push_back(std::stoi(entry.path().filename().string()));
  std::sort(numbers.begin(), numbers.end());
  for (int fd : numbers) {
    std::error_code ignored;
    const std::string target = std::filesystem::read_symlink(folder + "/" + std::to_string(fd), ignored).string();
    list += std::to_string(fd) + " " + (target.rfind("pipe:", 0) == 0 ? std::string("pipe") : target) + "\n";
  }
  return list;
}

std::string commOf(pid_t pid) {
  std::string comm;
  std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), comm);
  return comm;
}

TEST(CommandRunner, CommandGetsExactlyItsThreeDescriptors) {
  // A descriptor of this process without close-on-exec, as a library might leave one: the command sees none
  // of them either.
  const int stray = ::open("/dev/zero", O_RDONLY);
  ASSERT_GE(stray, 3);
  const std::string pidFile = std::filesystem::temp_directory_path() / ("vx-fds-" + std::to_string(getpid()));
  std::filesystem::remove(pidFile);
  WatchedMachine m;
  m.pidFile = pidFile;
  std::string seen;
  m.during = [&](pid_t pid) {
    for (int i = 0; i < 1000 && commOf(pid) != "sleep"; ++i) ::usleep(10'000);
    seen = descriptorsOf(pid);
    m.typeAfter(0, PcKey::character(3));
  };
  m.runCommand("/bin/sh", "echo $$ >\"" + pidFile + "\"; exec sleep 30");
  EXPECT_EQ(seen, "0 /dev/null\n1 pipe\n2 pipe\n");
  ::close(stray);
  std::filesystem::remove(pidFile);
}

}  // namespace
}  // namespace vx
