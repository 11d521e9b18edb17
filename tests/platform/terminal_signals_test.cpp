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

#include <csignal>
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
    if (current.sa_handler == SIG_DFL) _exit(kNoHandlerOfOurs);  // a sanitizer keeps the signal for itself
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
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoHandlerOfOurs) {
    close(master);
    close(slave);
    GTEST_SKIP() << "another crash handler is installed (sanitizer build)";
  }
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
  // Each of these ends the program as SIGTERM does: the wait wakes and the main flow ends with 128 + it.
  const int ending[] = {SIGTERM, SIGHUP,  SIGINT,   SIGQUIT, SIGUSR1, SIGUSR2,     SIGPIPE,   SIGALRM, SIGVTALRM,
                        SIGPROF, SIGXCPU, SIGTRAP,  SIGIO,   SIGPWR,  SIGSTKFLT,   SIGRTMIN,  SIGRTMIN + 5, SIGRTMAX};
  struct sigaction before[NSIG] = {};
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, nullptr, &before[sig]);
  for (int sig : ending) {
    SignalWatch watch(slave);
    raise(sig);
    char byte = 0;
    EXPECT_EQ(read(watch.wakeFd(), &byte, 1), 1) << "signal " << sig << " woke the wait";
    EXPECT_EQ(watch.take().ending, sig);
  }
  {
    // A write past the file size limit only fails: the signal it raises is ignored.
    SignalWatch watch(slave);
    raise(SIGXFSZ);
    EXPECT_EQ(watch.take().ending, 0);
  }
  // Outside the watch every one of them has its action from before again.
  for (int sig : ending) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    EXPECT_EQ(now.sa_handler, before[sig].sa_handler) << "signal " << sig;
  }
  struct sigaction fileSize {};
  sigaction(SIGXFSZ, nullptr, &fileSize);
  EXPECT_EQ(fileSize.sa_handler, before[SIGXFSZ].sa_handler);
  close(master);
  close(slave);
}

}  // namespace
}  // namespace vx
