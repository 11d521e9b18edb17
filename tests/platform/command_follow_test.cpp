// Following a running command, with doubles of the command's output and end on the headless machine's clock: a flood of
// output, a program writing after the command ended, and a command past its time limit never hold the run away from the
// keys, the end of the program or the command's end.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/command_runner.h"
#include "platform/headless/headless_machine.h"
#include "platform/program_exit.h"

namespace vx {
namespace {

constexpr std::int64_t kStart = 36'000'000;  // the headless clock's start, 10:00:00

// Line n of the flood, 11 characters: "line 000042".
std::string numbered(long n) {
  const std::string digits = std::to_string(n % 1'000'000);
  return "line " + std::string(6 - digits.size(), '0') + digits;
}

// The command's output and end as a test sets them. Output comes as numbered lines ("line 000001") as fast as it is
// read, one virtual millisecond per read, or not at all; the processor ends when told or on the signals it does not
// ignore.
class ScriptedChild : public CommandChild {
 public:
  explicit ScriptedChild(HeadlessMachine& m) : m_(m) {}

  bool floods = false;                                 // writes without end, also after the processor has ended
  std::int64_t endsAtMs = -1;                          // the processor ends by itself at this virtual time (exit 0)
  std::vector<int> ignored;                            // signals that end nothing
  std::vector<std::pair<int, std::int64_t>> received;  // (signal, virtual ms after the start)
  long lines = 0;                                      // lines begun

  void waitForOutput(std::int64_t wait_ms) override {
    guard();
    if (!floods) m_.advanceMs(wait_ms);
  }
  // What is left to write of the line begun last.
  std::size_t pendingSize() const { return pending_.size(); }
  long readOutput(char* buffer, std::size_t size) override {
    guard();
    if (!floods) return -1;
    m_.advanceMs(1);
    // The buffer filled to its end: a line that does not fit goes on in the next read.
    std::size_t used = 0;
    while (used < size) {
      if (pending_.empty()) pending_ = numbered(++lines) + "\n";
      const std::size_t n = pending_.copy(buffer + used, size - used);
      pending_.erase(0, n);
      used += n;
    }
    return static_cast<long>(used);
  }
  std::optional<ProcessOutcome> ended() override {
    if (end_) return end_;
    if (endsAtMs >= 0 && m_.nowMs() - kStart >= endsAtMs) end_ = ProcessOutcome{true, false, 0, 0};
    return end_;
  }
  bool groupLeft() override { return !end_; }
  void signalGroup(int sig) override {
    received.emplace_back(sig, m_.nowMs() - kStart);
    if (sig == SIGCONT || end_) return;
    for (int s : ignored)
      if (s == sig) return;
    end_ = ProcessOutcome{true, true, 0, sig};
    floods = floods && sig != SIGKILL;
  }

 private:
  // A run that never looks up would go on for ever: half a minute of the virtual clock ends the test.
  void guard() const {
    if (m_.nowMs() - kStart > 30'000) throw std::runtime_error("the run kept going for 30 s");
  }
  HeadlessMachine& m_;
  std::optional<ProcessOutcome> end_;
  std::string pending_;  // what is left to write of the line begun last
};

// A machine on which the program's end arrives at a virtual time, as an ending signal does on the real machine: its key
// reading throws.
class EndingMachine : public HeadlessMachine {
 public:
  std::int64_t endAtMs = -1;
  void pumpInput() override {
    if (endAtMs >= 0 && nowMs() - kStart >= endAtMs) throw ProgramExit{128 + SIGTERM, false, {}};
    HeadlessMachine::pumpInput();
  }
};

std::string rowText(Machine& m, int row) { return m.page.rowText(row).substr(0, 11); }

TEST(CommandFollow, FloodOfOutputStillSeesCtrlCAndShowsItsLastLines) {
  EndingMachine m;
  m.typeAfter(200, PcKey::character(3));
  ScriptedChild child(m);
  child.floods = true;
  const ProcessOutcome out = followCommand(m, child, 0);
  EXPECT_TRUE(out.signalled);
  EXPECT_EQ(out.signal, SIGINT);
  EXPECT_LT(m.nowMs() - kStart, 1200) << "Ctrl-C typed at 200 ms was seen within a second";
  ASSERT_FALSE(child.received.empty());
  EXPECT_EQ(child.received.front().first, SIGINT);
  // The page ends with the last lines written: the last whole one, and below it what was written of the next.
  const long whole = child.pendingSize() > 0 ? child.lines - 1 : child.lines;
  EXPECT_EQ(rowText(m, 24), numbered(whole));
  EXPECT_EQ(m.console.row(), 25);
}

TEST(CommandFollow, EndOfTheProgramPassesThroughAFlood) {
  struct Case {
    const char* what;
    std::int64_t processorEndsAtMs;  // -1: it keeps running
  };
  for (const Case& c : {Case{"the command floods", -1}, Case{"a program it left keeps writing", 0}}) {
    SCOPED_TRACE(c.what);
    EndingMachine m;
    m.endAtMs = 300;
    ScriptedChild child(m);
    child.floods = true;
    child.endsAtMs = c.processorEndsAtMs;
    bool ended = false;
    try {
      followCommand(m, child, 0);
    } catch (const ProgramExit& end) {
      ended = end.status == 128 + SIGTERM;
    }
    if (c.processorEndsAtMs < 0) {
      EXPECT_TRUE(ended) << "the program's end passed through the run";
      EXPECT_LT(m.nowMs() - kStart, 1300) << "the end arriving at 300 ms was seen within a second";
    } else {
      EXPECT_FALSE(ended) << "the run was over long before the end came";
    }
  }
}

TEST(CommandFollow, WritingAfterTheCommandEndedDoesNotHoldTheRun) {
  HeadlessMachine m;
  ScriptedChild child(m);
  child.floods = true;
  child.endsAtMs = 100;
  const ProcessOutcome out = followCommand(m, child, 0);
  EXPECT_FALSE(out.signalled);
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_LT(m.nowMs() - kStart, 1100) << "the run ended within a second of the command";
  EXPECT_TRUE(child.received.empty()) << "nothing was sent to the finished command";
}

TEST(CommandFollow, TimeLimitEndsTheCommandAsCtrlCThenTermThenKill) {
  struct Case {
    const char* what;
    std::vector<int> ignored;
    std::vector<int> sent;  // in order
    int endSignal;
  };
  const Case cases[] = {
      {"ends at the interrupt", {}, {SIGINT, SIGTERM, SIGCONT}, SIGINT},
      {"ignores the interrupt", {SIGINT}, {SIGINT, SIGTERM, SIGCONT}, SIGTERM},
      {"ignores both", {SIGINT, SIGTERM}, {SIGINT, SIGTERM, SIGCONT, SIGKILL}, SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessMachine m;
    ScriptedChild child(m);
    child.ignored = c.ignored;
    const ProcessOutcome out = followCommand(m, child, 2000);
    EXPECT_TRUE(out.timedOut);
    EXPECT_TRUE(out.signalled);
    EXPECT_EQ(out.signal, c.endSignal);
    std::vector<int> sent;
    for (const auto& [sig, atMs] : child.received) {
      sent.push_back(sig);
      if (sig == SIGKILL) {
        EXPECT_GE(atMs, 3000) << "SIGKILL a second after the limit";
        EXPECT_LT(atMs, 3100);
      } else {
        EXPECT_GE(atMs, 2000) << "signal " << sig << " at the limit";
        EXPECT_LT(atMs, 2100) << "signal " << sig;
      }
    }
    EXPECT_EQ(sent, c.sent);
  }
}

// Ctrl-C always frees the monitor: what ignores the interrupt is ended 2 seconds later as at the time limit.
TEST(CommandFollow, CtrlCThenTermTwoSecondsLaterThenKillASecondAfter) {
  struct Case {
    const char* what;
    std::vector<int> ignored;
    std::vector<std::pair<int, std::int64_t>> sent;  // (signal, earliest ms after the start)
    int endSignal;
  };
  const Case cases[] = {
      {"ends at the interrupt", {}, {{SIGINT, 500}, {SIGCONT, 500}}, SIGINT},
      {"ignores the interrupt", {SIGINT}, {{SIGINT, 500}, {SIGCONT, 500}, {SIGTERM, 2500}, {SIGCONT, 2500}}, SIGTERM},
      {"ignores both",
       {SIGINT, SIGTERM},
       {{SIGINT, 500}, {SIGCONT, 500}, {SIGTERM, 2500}, {SIGCONT, 2500}, {SIGKILL, 3500}},
       SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessMachine m;
    m.typeAfter(500, PcKey::character(3));
    ScriptedChild child(m);
    child.ignored = c.ignored;
    const ProcessOutcome out = followCommand(m, child, 0);
    EXPECT_FALSE(out.timedOut) << "no time limit was set";
    EXPECT_TRUE(out.signalled);
    EXPECT_EQ(out.signal, c.endSignal);
    ASSERT_EQ(child.received.size(), c.sent.size());
    for (std::size_t i = 0; i < c.sent.size(); ++i) {
      EXPECT_EQ(child.received[i].first, c.sent[i].first) << i;
      EXPECT_GE(child.received[i].second, c.sent[i].second) << i;
      EXPECT_LT(child.received[i].second, c.sent[i].second + 100) << i;
    }
  }
}

TEST(CommandFollow, CommandWithinItsLimitIsLeftAlone) {
  HeadlessMachine m;
  ScriptedChild child(m);
  child.endsAtMs = 1900;
  const ProcessOutcome out = followCommand(m, child, 2000);
  EXPECT_FALSE(out.timedOut);
  EXPECT_FALSE(out.signalled);
  EXPECT_TRUE(child.received.empty());
}

TEST(CommandFollow, WholeSmallOutputButOnlyAPageOfAFlood) {
  EXPECT_EQ(visibleTail("a\nb\n", 25), "a\nb\n");
  const std::string eightK(8192, 'x');
  EXPECT_EQ(visibleTail(eightK, 25), eightK);
  // A flood of short lines: the last 2000 bytes, a page of 25 rows, from the line end before them.
  std::string lines;
  for (int i = 0; i < 1000; ++i) lines += "line " + std::to_string(1000 + i) + "\n";  // 10 bytes each
  EXPECT_EQ(visibleTail(lines, 25), "\n" + lines.substr(8000));
  // Where the cut falls inside a line, from that line's end.
  EXPECT_EQ(visibleTail(lines + "end", 25), "\n" + lines.substr(8010) + "end");
  // One endless line: the last page of it.
  const std::string line(20000, 'y');
  EXPECT_EQ(visibleTail(line, 43).size(), 3440u);
}

bool folderIn(const char* folder) { return std::string(folder) == "/usr/lib/nagios/plugins"; }
bool noFolder(const char*) { return false; }
bool bothFolders(const char*) { return true; }

TEST(CommandFollow, PluginFoldersFollowTheUsersPath) {
  struct Case {
    const char* path;
    bool (*isFolder)(const char*);
    const char* expected;
  };
  const Case cases[] = {
      {"/usr/bin:/bin", folderIn, "/usr/bin:/bin:/usr/lib/nagios/plugins"},
      {"/usr/bin:/bin", bothFolders, "/usr/bin:/bin:/usr/lib/nagios/plugins:/usr/lib/monitoring-plugins"},
      {"/usr/bin:/bin", noFolder, "/usr/bin:/bin"},
      {"/usr/lib/nagios/plugins:/bin", folderIn, "/usr/lib/nagios/plugins:/bin"},
      {"", folderIn, "/usr/lib/nagios/plugins"},
      {nullptr, folderIn, "/bin:/usr/bin:/usr/lib/nagios/plugins"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sensorSearchPath(c.path, c.isFolder), c.expected) << (c.path != nullptr ? c.path : "(unset)");
  }
}

}  // namespace
}  // namespace vx
