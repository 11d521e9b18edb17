// The emergency restore of the terminal: a crash gives the terminal back even when the crash is a stack
// overflow, which leaves no room on the program's own stack for the handler.
#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <set>
#include <string>

namespace vx {
namespace {

// Recurses until the stack is gone; the sum after the call keeps it from becoming a loop.
[[gnu::noinline]] int overflow(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth == -1) return 0;
  return overflow(depth + 1) + frame[0];
}

constexpr int kNoHandlerOfOurs = 77;

TEST(SignalWatch, AStackOverflowStillGivesTheTerminalBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer answers a stack overflow itself, before any handler of the program";
#endif
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(master);
    SignalWatch watch(slave);
    struct sigaction current {};
    sigaction(SIGSEGV, nullptr, &current);
    if (current.sa_handler == SIG_DFL) _exit(kNoHandlerOfOurs);
    watch.setRestoreSequence("<restored>");
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    // A small stack, so the overflow comes at once.
    const rlimit small{1 << 20, 1 << 20};
    setrlimit(RLIMIT_STACK, &small);
    _exit(overflow(0));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == kNoHandlerOfOurs) << "the crash handler was not installed";
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV) << "the crash ends the program with its own signal";

  fcntl(master, F_SETFL, O_NONBLOCK);
  std::string out;
  char buffer[256];
  ssize_t n = 0;
  while ((n = read(master, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  EXPECT_NE(out.find("<restored>"), std::string::npos) << "the restore bytes reached the terminal";
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_NE(after.c_lflag & ECHO, 0u) << "echo is on again";
  EXPECT_NE(after.c_lflag & ICANON, 0u) << "line editing is on again";
  close(master);
  close(slave);
}

TEST(SignalWatch, EverySignalThatWouldEndTheProgramIsWatchedOrIgnored) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // Signals whose default action does not end the program, or that cannot be caught.
  const std::set<int> notEnding{SIGCHLD, SIGCONT, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU, SIGURG, SIGWINCH, SIGKILL};
  // A fault of the program itself: the crash handler (tested above) restores and lets the signal end it.
  const std::set<int> crash{SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL, SIGSYS};
  struct sigaction before[NSIG] = {};
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, nullptr, &before[sig]);
  int ending = 0;
  for (int sig = 1; sig < NSIG; ++sig) {
    // The C library keeps the signals between the classic ones and SIGRTMIN for itself.
    if (notEnding.count(sig) != 0 || crash.count(sig) != 0 || (sig > 31 && sig < SIGRTMIN)) continue;
    SignalWatch watch(slave);
    raise(sig);
    if (sig == SIGXFSZ) {
      // A write past the file size limit only fails: the signal it raises is ignored.
      EXPECT_EQ(watch.take().ending, 0);
      continue;
    }
    // Every other one ends the program as SIGTERM does: the wait wakes and the main flow ends with 128 + it.
    char byte = 0;
    EXPECT_EQ(read(watch.wakeFd(), &byte, 1), 1) << "signal " << sig << " woke the wait";
    EXPECT_EQ(watch.take().ending, sig) << "signal " << sig;
    ++ending;
  }
  EXPECT_GE(ending, 14 + 32) << "the classic ending signals and the real-time ones";
  // Outside the watch every one of them has its action from before again.
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP || (sig > 31 && sig < SIGRTMIN)) continue;
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    EXPECT_EQ(now.sa_handler, before[sig].sa_handler) << "signal " << sig;
  }
  close(master);
  close(slave);
}

TEST(SignalWatch, WithoutAWakeUpPipeSignalsAreStillTakenBetweenShortWaits) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  {
    SignalWatch watch(slave);
    EXPECT_GE(watch.wakeFd(), 0);
    EXPECT_EQ(watch.longestWaitMs(-1), -1) << "the pipe wakes the wait: no limit";
    EXPECT_EQ(watch.longestWaitMs(5000), 5000);
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // No descriptor left for the pipe.
    const int highest = std::max(master, slave);
    const rlimit few{static_cast<rlim_t>(highest + 1), static_cast<rlim_t>(highest + 1)};
    setrlimit(RLIMIT_NOFILE, &few);
    for (int fd = highest + 1; fd < 1024; ++fd) close(fd);
    int spare[2];
    if (pipe(spare) == 0) _exit(10);  // the limit did not bite
    SignalWatch watch(slave);
    if (watch.wakeFd() != -1) _exit(11);
    if (watch.longestWaitMs(-1) != 100 || watch.longestWaitMs(5000) != 100 || watch.longestWaitMs(30) != 30) _exit(12);
    raise(SIGTERM);
    _exit(watch.take().ending == SIGTERM ? 0 : 13);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit, 11: a pipe anyway, 12: waits not cut short, 13: signal lost";
  close(master);
  close(slave);
}

}  // namespace
}  // namespace vx
