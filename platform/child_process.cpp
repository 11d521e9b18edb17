#include "platform/child_process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace vx {
namespace {

// Marks every descriptor from 3 up close-on-exec: the child keeps none of this process's descriptors, not even one a
// library opened without the flag or one this process inherited.
void closeAboveStandardOnExec() {
  if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  // Kernels before 5.11: one descriptor at a time, up to the limit.
  rlimit limit{};
  const long top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                       ? static_cast<long>(limit.rlim_cur)
                       : 65536;
  for (long fd = 3; fd < top; ++fd) ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
}

// In the child, between fork and exec: only async-signal-safe calls. A failure is reported through the close-on-exec
// report pipe, which closes unread when exec succeeds.
[[noreturn]] void execChild(const ChildExec& exec, int reportFd) {
  if (exec.ownSession) ::setsid();
  restoreDefaultSignals();
  // Standard descriptors first from copies above 2, so that one handed descriptor may be another's target.
  int moved[3] = {exec.in, exec.out, exec.err};
  for (int& fd : moved) {
    if (fd >= 0 && fd <= 2) fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  }
  bool ok = true;
  for (int target = 0; target < 3; ++target) ok = ok && moved[target] >= 0 && ::dup2(moved[target], target) == target;
  closeAboveStandardOnExec();
  if (ok) {
    if (exec.searchPath) {
      if (exec.envp != nullptr) {
        ::execvpe(exec.path, exec.argv, exec.envp);
      } else {
        ::execvp(exec.path, exec.argv);
      }
    } else {
      ::execve(exec.path, exec.argv, exec.envp != nullptr ? exec.envp : environ);
    }
  }
  const int error = errno != 0 ? errno : EBADF;
  [[maybe_unused]] const ssize_t n = ::write(reportFd, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

void restoreDefaultSignals() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);  // KILL, STOP and the reserved refuse
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

ChildStart startChild(const ChildExec& exec) {
  ChildStart start;
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    start.error = errno;
    return start;
  }
  sigset_t all, previous;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, &previous);
  const pid_t pid = ::fork();
  if (pid == 0) execChild(exec, report[1]);
  const int forkError = errno;
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    start.error = forkError;
    return start;
  }
  int error = 0;
  ssize_t got = 0;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got > 0) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    start.error = error;
    return start;
  }
  start.pid = pid;
  return start;
}

}  // namespace vx
