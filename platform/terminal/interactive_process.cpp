#include "platform/terminal/interactive_process.h"

#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>
#include <csignal>

namespace vx {
namespace {

// Ignores SIGINT and SIGQUIT for its lifetime.
class KeyboardSignalsIgnored {
public:
  KeyboardSignalsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &interrupt_);
    sigaction(SIGQUIT, &ignore, &quit_);
  }
  ~KeyboardSignalsIgnored() {
    sigaction(SIGINT, &interrupt_, nullptr);
    sigaction(SIGQUIT, &quit_, nullptr);
  }
  KeyboardSignalsIgnored(const KeyboardSignalsIgnored &) = delete;
  KeyboardSignalsIgnored &operator=(const KeyboardSignalsIgnored &) = delete;

private:
  struct sigaction interrupt_ {};
  struct sigaction quit_ {};
};

// Takes the terminal's foreground back for this process group (a shell with job
// control may have kept it).
void takeForeground(int ttyFd) {
  if (!isatty(ttyFd) || tcgetpgrp(ttyFd) == getpgrp())
    return;
  sigset_t block, previous;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &block, &previous);
  tcsetpgrp(ttyFd, getpgrp());
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// Waits for the child to end, doing the work whenever it is due. The child's end is watched through a process
// descriptor, so the wait sleeps in the kernel until the child ends or the work is due; where the kernel has
// none, it looks at the child once a second.
void waitDoingWork(pid_t pid, int &status, const TimedWork &work) {
  constexpr std::int64_t kLookAgainMs = 1000;
  const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  for (;;) {
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR))
      break;
    const std::optional<std::int64_t> due = work();
    if (waitpid(pid, &status, WNOHANG) == pid)
      break;
    std::int64_t wait = due ? std::max<std::int64_t>(*due, 0) : -1;
    if (pidFd < 0 && (wait < 0 || wait > kLookAgainMs))
      wait = kLookAgainMs;
    pollfd child{pidFd, POLLIN, 0};
    ::poll(pidFd >= 0 ? &child : nullptr, pidFd >= 0 ? 1 : 0,
           static_cast<int>(std::min<std::int64_t>(wait, INT_MAX)));
  }
  if (pidFd >= 0)
    close(pidFd);
}

} // namespace

ProcessOutcome runInteractively(const std::string &processor, int inFd,
                                int outFd, const TimedWork &work) {
  ProcessOutcome outcome;
  if (processor.empty())
    return outcome;
  const std::size_t slash = processor.find_last_of('/');
  std::string name =
      slash == std::string::npos ? processor : processor.substr(slash + 1);
  char *const argv[] = {name.data(), nullptr};

  KeyboardSignalsIgnored ignored;
  // The terminal as its standard input, output and error, and nothing else of
  // this process.
  ChildExec exec;
  exec.path = processor.c_str();
  exec.argv = argv;
  exec.searchPath = true;
  exec.in = inFd;
  exec.out = outFd;
  exec.err = outFd;
  const ChildStart start = startChild(exec);
  if (start.pid < 0) {
    takeForeground(inFd);
    return outcome;
  }
  int status = 0;
  if (work) {
    waitDoingWork(start.pid, status, work);
  } else {
    while (waitpid(start.pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  takeForeground(inFd);
  outcome.started = true;
  if (WIFSIGNALED(status)) {
    outcome.signalled = true;
    outcome.signal = WTERMSIG(status);
  } else if (WIFEXITED(status)) {
    outcome.exitCode = WEXITSTATUS(status);
  }
  return outcome;
}

} // namespace vx
