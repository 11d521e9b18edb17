#include "platform/terminal/interactive_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
  KeyboardSignalsIgnored(const KeyboardSignalsIgnored&) = delete;
  KeyboardSignalsIgnored& operator=(const KeyboardSignalsIgnored&) = delete;

 private:
  struct sigaction interrupt_ {};
  struct sigaction quit_ {};
};

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void execProcessor(const char* path, const char* name, int inFd, int outFd, int reportFd) {
  if (inFd != STDIN_FILENO) dup2(inFd, STDIN_FILENO);
  if (outFd != STDOUT_FILENO) {
    dup2(outFd, STDOUT_FILENO);
    dup2(outFd, STDERR_FILENO);
  }
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGCHLD}) {
    signal(sig, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  char* const argv[] = {const_cast<char*>(name), nullptr};
  execvp(path, argv);
  const int error = errno;
  [[maybe_unused]] const ssize_t n = write(reportFd, &error, sizeof error);
  _exit(127);
}

// Takes the terminal's foreground back for this process group (a shell with job control may have kept it).
void takeForeground(int ttyFd) {
  if (!isatty(ttyFd) || tcgetpgrp(ttyFd) == getpgrp()) return;
  sigset_t block, previous;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &block, &previous);
  tcsetpgrp(ttyFd, getpgrp());
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

ProcessOutcome runInteractively(const std::string& processor, int inFd, int outFd) {
  ProcessOutcome outcome;
  if (processor.empty()) return outcome;
  const std::size_t slash = processor.find_last_of('/');
  const std::string name = slash == std::string::npos ? processor : processor.substr(slash + 1);

  int report[2];  // closed by a successful exec; carries errno when exec fails
  if (pipe2(report, O_CLOEXEC) != 0) return outcome;
  KeyboardSignalsIgnored ignored;
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return outcome;
  }
  if (child == 0) {
    close(report[0]);
    execProcessor(processor.c_str(), name.c_str(), inFd, outFd, report[1]);
  }
  close(report[1]);
  int error = 0;
  ssize_t got = 0;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);

  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  takeForeground(inFd);
  if (got > 0) return outcome;  // exec failed: the child ended with 127 before running anything
  outcome.started = true;
  if (WIFSIGNALED(status)) {
    outcome.signalled = true;
    outcome.signal = WTERMSIG(status);
  } else if (WIFEXITED(status)) {
    outcome.exitCode = WEXITSTATUS(status);
  }
  return outcome;
}

}  // namespace vx
