#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>


namespace vx {
namespace {

// Every signal whose default action ends the process is one of three kinds here. The ending signals end the
// program as SIGTERM does: the main flow gives the terminal back and exits with 128 +
// the signal (the real-time signals, SIGRTMIN to SIGRTMAX, are ending signals too). The crash signals come from
// a fault of the program itself, where the main flow cannot go on: the handler restores and the signal ends
// the process. SIGXFSZ alone is ignored: a write past the file size limit then fails with EFBIG, and the file
// operation that made it fails as on a full disk (a recording loses its record, monitoring goes on).
constexpr std::array<int, 15> kEnding = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGPIPE, SIGALRM,
                                         SIGVTALRM, SIGPROF, SIGXCPU, SIGTRAP, SIGIO, SIGPWR, SIGSTKFLT};
constexpr std::array<int, 6> kCrash = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL, SIGSYS};
constexpr int kIgnored = SIGXFSZ;
constexpr char kResizeByte = 'W';
constexpr char kEndingByte = 'E';
constexpr char kContinueByte = 'C';

// What the handlers need, reachable from them: the only process-wide state of the program.
struct HandlerState {
  int wakeRead = -1;
  int wakeWrite = -1;
  int ttyFd = -1;
  bool haveModes = false;
  termios modes{};
  volatile std::sig_atomic_t ending = 0;
  volatile std::sig_atomic_t held = 0;
  std::array<char, 512> restore{};
  volatile std::size_t restoreLength = 0;
  std::array<struct sigaction, NSIG> previousEnding{};  // by signal number
  std::array<bool, NSIG> endingInstalled{};
  struct sigaction previousIgnored {};
  std::array<struct sigaction, kCrash.size()> previousCrash{};
  std::array<bool, kCrash.size()> crashInstalled{};
  struct sigaction previousResize {};
  struct sigaction previousSuspend {};
  struct sigaction previousContinue {};
  stack_t previousAltStack{};
  bool altStackInstalled = false;
};
HandlerState state;

// The crash handler runs on a stack of its own: after a stack overflow the program's stack has no room left.
constexpr std::size_t kAltStackBytes = 64 * 1024;
alignas(16) char altStack[kAltStackBytes];

void emergencyRestore() {
  if (state.ttyFd < 0) return;
  [[maybe_unused]] const ssize_t n = write(state.ttyFd, state.restore.data(), state.restoreLength);
  if (state.haveModes) tcsetattr(state.ttyFd, TCSANOW, &state.modes);
}

void wake(char byte) {
  const int saved = errno;
  [[maybe_unused]] const ssize_t n = write(state.wakeWrite, &byte, 1);
  errno = saved;
}

void onEnding(int sig) {
  if (state.ending != 0) {  // the first one was not acted on: give the terminal back now
    emergencyRestore();
    _exit(128 + sig);
  }
  state.ending = sig;
  wake(kEndingByte);
}

void onResize(int) { wake(kResizeByte); }

void onContinue(int) { wake(kContinueByte); }

// Installed with SA_RESETHAND and on a stack of its own (SA_ONSTACK). After the restore the signal is raised
// again: it stays pending until the handler returns and then takes its default action, so the program ends
// with 128 + the signal also when the signal was sent from outside and no faulting instruction repeats it.
void onCrash(int sig) {
  emergencyRestore();
  raise(sig);
}

struct sigaction action(void (*handler)(int), int flags) {
  struct sigaction a {};
  a.sa_handler = handler;
  sigemptyset(&a.sa_mask);
  a.sa_flags = flags;
  return a;
}

// Gives the terminal back when the program holds it, then stops the way the suspend would have stopped it
// without a handler; continued, the handler is put back (and SIGCONT has woken the wait).
void onSuspend(int sig) {
  const int saved = errno;
  if (state.held != 0) emergencyRestore();
  const struct sigaction fallback = action(SIG_DFL, 0);
  sigaction(sig, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);  // stops here until continued
  sigprocmask(SIG_BLOCK, &only, nullptr);
  const struct sigaction again = action(onSuspend, SA_RESTART);
  sigaction(sig, &again, nullptr);
  errno = saved;
}

}  // namespace

SignalWatch::SignalWatch(int ttyFd) {
  state.ttyFd = ttyFd;
  state.haveModes = tcgetattr(ttyFd, &state.modes) == 0;
  state.ending = 0;
  state.restoreLength = 0;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    state.wakeRead = fds[0];
    state.wakeWrite = fds[1];
  }
  const struct sigaction ending = action(onEnding, SA_RESTART);
  const auto installEnding = [&](int sig) {
    state.endingInstalled[static_cast<std::size_t>(sig)] =
        sigaction(sig, &ending, &state.previousEnding[static_cast<std::size_t>(sig)]) == 0;
  };
  for (int sig : kEnding) installEnding(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) installEnding(sig);
  const struct sigaction ignore = action(SIG_IGN, 0);
  sigaction(kIgnored, &ignore, &state.previousIgnored);
  const struct sigaction resize = action(onResize, SA_RESTART);
  sigaction(SIGWINCH, &resize, &state.previousResize);
  // a suspend that was ignored when the program started (no job control) stays ignored
  sigaction(SIGTSTP, nullptr, &state.previousSuspend);
  if (state.previousSuspend.sa_handler != SIG_IGN) {
    const struct sigaction suspend = action(onSuspend, SA_RESTART);
    sigaction(SIGTSTP, &suspend, nullptr);
  }
  const struct sigaction resume = action(onContinue, SA_RESTART);
  sigaction(SIGCONT, &resume, &state.previousContinue);
  // crash handlers only where nobody else (a sanitizer) has one, and then on the stack of their own
  bool anyCrash = false;
  for (std::size_t i = 0; i < kCrash.size(); ++i) {
    struct sigaction current {};
    sigaction(kCrash[i], nullptr, &current);
    state.crashInstalled[i] = current.sa_handler == SIG_DFL && (current.sa_flags & SA_SIGINFO) == 0;
    anyCrash = anyCrash || state.crashInstalled[i];
  }
  if (anyCrash) {
    stack_t ownStack{};
    ownStack.ss_sp = altStack;
    ownStack.ss_size = kAltStackBytes;
    state.altStackInstalled = sigaltstack(&ownStack, &state.previousAltStack) == 0;
  }
  const struct sigaction crash = action(onCrash, SA_RESETHAND | SA_ONSTACK);
  for (std::size_t i = 0; i < kCrash.size(); ++i)
    if (state.crashInstalled[i]) sigaction(kCrash[i], &crash, &state.previousCrash[i]);
}

SignalWatch::~SignalWatch() {
  for (std::size_t i = 0; i < kCrash.size(); ++i) {
    if (state.crashInstalled[i]) sigaction(kCrash[i], &state.previousCrash[i], nullptr);
  }
  sigaction(SIGCONT, &state.previousContinue, nullptr);
  sigaction(SIGTSTP, &state.previousSuspend, nullptr);
  if (state.altStackInstalled) sigaltstack(&state.previousAltStack, nullptr);
  state.altStackInstalled = false;
  sigaction(SIGWINCH, &state.previousResize, nullptr);
  state.held = 0;
  sigaction(kIgnored, &state.previousIgnored, nullptr);
  for (int sig = 1; sig < NSIG; ++sig) {
    const auto i = static_cast<std::size_t>(sig);
    if (state.endingInstalled[i]) sigaction(sig, &state.previousEnding[i], nullptr);
    state.endingInstalled[i] = false;
  }
  if (state.wakeRead >= 0) close(state.wakeRead);
  if (state.wakeWrite >= 0) close(state.wakeWrite);
  state.wakeRead = state.wakeWrite = state.ttyFd = -1;
  state.restoreLength = 0;
}

int SignalWatch::wakeFd() const { return state.wakeRead; }

long long SignalWatch::longestWaitMs(long long wantedMs) const {
  if (state.wakeRead >= 0) return wantedMs;
  return wantedMs < 0 ? kUnwokenSliceMs : std::min(wantedMs, kUnwokenSliceMs);
}

void SignalWatch::setRestoreSequence(const std::string& bytes) {
  state.restoreLength = 0;
  const std::size_t n = std::min(bytes.size(), state.restore.size());
  std::memcpy(state.restore.data(), bytes.data(), n);
  state.restoreLength = n;
}

void SignalWatch::restoreModes() const {
  if (state.haveModes && state.ttyFd >= 0) tcsetattr(state.ttyFd, TCSANOW, &state.modes);
}

void SignalWatch::setTerminalHeld(bool held) { state.held = held ? 1 : 0; }

SignalWatch::Arrivals SignalWatch::take() {
  Arrivals arrivals;
  char buffer[64];
  ssize_t n = 0;
  while (state.wakeRead >= 0 && (n = read(state.wakeRead, buffer, sizeof buffer)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == kResizeByte) arrivals.resized = true;
      if (buffer[i] == kContinueByte) arrivals.continued = true;
    }
  }
  arrivals.ending = state.ending;
  return arrivals;
}

}  // namespace vx
