// Machine::runCommand: one command line through the command processor, shared by the real and the headless
// machine. The processor runs as a real child process; what it writes lands on the page as console text, and
// Ctrl-C or Ctrl-Break typed meanwhile interrupts it. Whatever ends the program during the run ends the
// command's process group too.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/machine.h"
#include "platform/running_command.h"

namespace vx {

namespace {

constexpr int kPollMs = 20;

// A descriptor closed on every way out of the run.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

bool makePipe(Fd& readEnd, Fd& writeEnd) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  readEnd.reset(fds[0]);
  writeEnd.reset(fds[1]);
  return true;
}

// In the child, between fork and exec: only async-signal-safe calls. A failure is reported to the parent as
// the errno through the CLOEXEC status pipe, which closes unread when exec succeeds.
[[noreturn]] void execProcessor(const char* processor, char* const argv[], int outFd, int statusFd) {
  // A session of its own: its own process group (Ctrl-C reaches the whole command) and no controlling
  // terminal, so nothing the command does can write on or read from the monitor's terminal.
  ::setsid();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU})
    ::sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  int nullFd = ::open("/dev/null", O_RDONLY);
  bool ok = nullFd >= 0 && ::dup2(nullFd, 0) >= 0 && ::dup2(outFd, 1) >= 0 && ::dup2(outFd, 2) >= 0;
  if (ok) {
    ::execv(processor, argv);
  }
  int err = errno;
  ssize_t ignored = ::write(statusFd, &err, sizeof err);
  (void)ignored;
  ::_exit(127);
}

// Reads the exec status pipe to its end: empty when exec succeeded.
bool execFailed(int statusFd) {
  int err = 0;
  for (;;) {
    ssize_t r = ::read(statusFd, &err, sizeof err);
    if (r < 0 && errno == EINTR) continue;
    return r > 0;
  }
}

// Moves everything the pipe holds now onto the page. Returns false once the pipe reached its end.
bool drainOutput(Machine& m, int fd) {
  char buffer[4096];
  for (;;) {
    ssize_t r = ::read(fd, buffer, sizeof buffer);
    if (r > 0) {
      m.console.write(std::string_view(buffer, static_cast<std::size_t>(r)));
      m.presentSoon();
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    return r != 0;  // 0: end of file; EAGAIN: nothing more for now
  }
}

// The child's state once waitpid has something; false while it still runs.
bool reaped(pid_t pid, ProcessOutcome& outcome) {
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return false;
  if (r < 0) {
    // Reaped elsewhere: nothing is known of its end, so it counts as an abnormal one.
    outcome.signalled = true;
    outcome.signal = 0;
    return true;
  }
  if (WIFEXITED(status)) {
    outcome.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signalled = true;
    outcome.signal = WTERMSIG(status);
  } else {
    return false;
  }
  return true;
}

bool isBreakKey(PcKey key) { return key == PcKey::character(3) || key == PcKey::scanCode(0); }

// Waits for keys typed from now on and tells whether Ctrl-C (character 3) or Ctrl-Break (the empty key 0000h)
// was among them. The keys queued before are set aside for the wait, so they neither cut it short nor hold the
// clock, and come back in front of the new ones; a Ctrl-C among them was typed before the command started and
// stays for the monitor. The new break keys are taken; every other key stays queued for the monitor.
bool waitForNewKeys(Machine& m, std::int64_t timeout_ms) {
  KeyQueue held;
  std::swap(held, m.keys);
  m.waitForInput(timeout_ms);
  m.pumpInput();
  bool interrupt = false;
  while (auto key = m.keys.pop()) {
    if (isBreakKey(*key)) {
      interrupt = true;
    } else {
      held.push(*key);
    }
  }
  std::swap(held, m.keys);
  return interrupt;
}

// The command processor's process group while the run is in hand: noted for the signal handlers, and ended
// (SIGTERM, then SIGKILL after a grace) when the run is left before the processor was reaped, as when the
// program ends meanwhile.
class RunningGroup {
 public:
  explicit RunningGroup(pid_t pid) { noteRunningCommand(pid); }
  ~RunningGroup() {
    if (!reaped_) endRunningCommand();
    noteRunningCommand(0);
  }
  RunningGroup(const RunningGroup&) = delete;
  RunningGroup& operator=(const RunningGroup&) = delete;
  void reaped() { reaped_ = true; }

 private:
  bool reaped_ = false;
};

}  // namespace

ProcessOutcome Machine::runCommand(const std::string& processor, const std::string& commandLine) {
  ProcessOutcome outcome;
  Fd outRead, outWrite, statusRead, statusWrite;
  if (!makePipe(outRead, outWrite) || !makePipe(statusRead, statusWrite)) return outcome;
  ::fcntl(outRead.get(), F_SETFL, ::fcntl(outRead.get(), F_GETFL) | O_NONBLOCK);

  // Everything the child needs is built before fork.
  std::string arg0 = processor, arg1 = "-c", arg2 = commandLine;
  char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};

  const pid_t pid = ::fork();
  if (pid < 0) return outcome;
  if (pid == 0) execProcessor(processor.c_str(), argv, outWrite.get(), statusWrite.get());

  outWrite.reset();
  statusWrite.reset();
  if (execFailed(statusRead.get())) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return outcome;
  }
  outcome.started = true;
  // The child's session and process group exist once exec has happened.
  RunningGroup group(pid);

  // The machine's clock is kept in step with the real time the command takes, so keys scripted on the
  // headless machine arrive while the command runs; on the real machine the two clocks agree and the wait
  // below only looks at the keyboard.
  using Clock = std::chrono::steady_clock;
  const auto realStart = Clock::now();
  const std::int64_t machineStart = monotonicMs();
  bool outputOpen = true;
  for (;;) {
    pollfd pfd{outputOpen ? outRead.get() : -1, POLLIN, 0};
    int pr = ::poll(&pfd, 1, kPollMs);
    if (pr < 0 && errno != EINTR) pr = 0;
    if (outputOpen) outputOpen = drainOutput(*this, outRead.get());

    if (reaped(pid, outcome)) {
      group.reaped();
      break;
    }

    const std::int64_t realMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - realStart).count();
    const std::int64_t lag = realMs - (monotonicMs() - machineStart);
    if (waitForNewKeys(*this, lag > 0 ? lag : 0)) {
      // SIGCONT as well, so a command stopped by a signal still sees the interrupt.
      ::kill(-pid, SIGINT);
      ::kill(-pid, SIGCONT);
    }
  }
  // What the command wrote just before it ended; programs it left running in the background may hold the
  // pipe open, so this takes only what is there.
  if (outputOpen) drainOutput(*this, outRead.get());
  present();
  return outcome;
}

}  // namespace vx
