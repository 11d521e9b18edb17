// DetachedProcess: the keeper and its command. The keeper is a forked copy of this single-threaded program that
// never execs: it starts the command, feeds it its text and ends it at its limit, with everything it started.
#include "platform/detached_command.h"

#include "platform/child_process.h"
#include "platform/fd.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vx {

namespace {

constexpr int kWatchStepMs = 50;  // how often the keeper looks at its command
constexpr int kTextFd = 3;        // the keeper's end of the command's standard input
// The keeper's own end at the limit: the group's grace, then up to this many rounds of SIGKILL this far apart.
constexpr int kSweepRounds = 100;
constexpr int kSweepStepMs = 10;
constexpr std::int64_t kKeeperEndingMs = kEndGraceMs + std::int64_t{kSweepRounds} * kSweepStepMs;
// The monitor's own end of a keeper: this long past the limit, a keeper still there (stopped, or held up) is ended
// with all of its session. It comes only after the keeper's own ending could have run its course, with half a
// second to spare for a busy machine, so the monitor never cuts a keeper short in the middle of its sweep.
constexpr std::int64_t kKeeperSlackMs = kKeeperEndingMs + 500;
static_assert(kKeeperSlackMs >= kKeeperEndingMs + 500, "the monitor ends a keeper only after its own ending");
// The keeper's name in the process list: not the program's, so `killall vantorix` or `pkill -x vantorix`
// never takes it for the monitor.
constexpr const char* kKeeperName = "vantorix-alert";

std::int64_t monotonicNowMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// A descriptor of the program's moved above standard input, output and error (where one of those was closed,
// a new descriptor could take its number), still closed on exec.
int aboveStdio(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

// Sends a signal to every process of the keeper's session but the keeper and the command's group, and to every
// child of the keeper (what left the session and was handed to the keeper when its parent ended), with the groups
// they lead. The command's group has its signals from endGroup, once.
void signalTheRest(pid_t group, int sig) {
  const pid_t self = ::getpid();
  for (const pid_t pid : sessionMembers(self)) {
    if (pid != self && ::getpgid(pid) != group) ::kill(pid, sig);
  }
  for (const pid_t pid : ownChildren()) {
    if (::getpgid(pid) == group) continue;
    ::kill(-pid, sig);
    ::kill(pid, sig);
  }
}

// Reaps every ended child; true while the keeper has children left. The guard's ending (the command's own
// status) is kept in guardStatus.
bool reapChildren(pid_t guardPid, int& guardStatus) {
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(-1, &status, WNOHANG);
    if (r > 0 && r == guardPid) guardStatus = status;
    if (r > 0) continue;
    if (r < 0 && errno == EINTR) continue;
    return r == 0;
  }
}

struct Prepared {
  const char* processor;
  char* const* argv;
  char* const* envp;
  int textRead, textWrite, nullFd;
  const char* text;
  std::size_t textSize;
  std::int64_t limitMs;
};

// The signals a command would end its keeper or guard with (`kill $PPID`): both are deaf to them.
void ignoreEndingSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGTSTP, SIGTTIN, SIGTTOU})
    ::sigaction(sig, &ignore, nullptr);
}

// The guard: the command's parent, leading the group the command runs in. What the command does to its parent
// (`kill -STOP $PPID`) falls on the guard, which the keeper resumes; the guard waits for the command and resumes
// a keeper the command stopped, and ends with status 0 exactly when the command did.
[[noreturn]] void guard(const Prepared& p) noexcept {
  ignoreEndingSignals();
  ::setpgid(0, 0);
  ChildExec exec;
  exec.path = p.processor;
  exec.argv = p.argv;
  exec.envp = p.envp;
  exec.in = p.textRead;
  exec.out = exec.err = p.nullFd;
  const pid_t command = startChild(exec).pid;
  closeDescriptorsFrom(3);  // the text's write end among them: the command sees its end of file
  if (command < 0) ::_exit(1);
  // A keeper the command stopped goes on too, also when the program is gone.
  const pid_t keeper = ::getppid();
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(command, &status, WNOHANG);
    if (r == command) ::_exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1);
    if (r < 0 && errno != EINTR) ::_exit(1);
    ::kill(keeper, SIGCONT);
    ::poll(nullptr, 0, kWatchStepMs);
  }
}

// The keeper's start: a session of its own (neither it nor the command has the program's terminal), its own
// name, and everything below it that loses its parent handed to it; then the guard and the command.
pid_t startKeeping(const Prepared& p) {
  ::setsid();
  ::prctl(PR_SET_NAME, kKeeperName, 0, 0, 0);
  ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  ignoreEndingSignals();
  for (int fd = 0; fd <= 2; ++fd) ::dup2(p.nullFd, fd);
  const pid_t group = forkWithSignalsHeld();
  if (group == 0) guard(p);
  if (group < 0) ::_exit(1);
  ::setpgid(group, group);  // also here, so the group exists before the first look at it
  // Only the text's write end stays open here.
  if (p.textWrite != kTextFd && ::dup2(p.textWrite, kTextFd) < 0) ::_exit(1);
  closeDescriptorsFrom(kTextFd + 1);
  if (!setNonBlocking(kTextFd)) ::close(kTextFd);  // a keeper that might block on it hands no text
  return group;
}

// Hands the command its text and watches it until nothing of it is left (true) or its limit has passed
// (false). What is left includes what left its group and came to the keeper when its parent ended.
// guardStatus: the guard's wait status once it has ended.
bool feed(const Prepared& p, pid_t group, std::int64_t deadline, int& guardStatus) {
  std::size_t sent = 0;
  bool textOpen = ::fcntl(kTextFd, F_GETFD) >= 0;
  for (;;) {
    while (textOpen && sent < p.textSize) {
      const ssize_t w = ::write(kTextFd, p.text + sent, p.textSize - sent);
      if (w > 0) {
        sent += static_cast<std::size_t>(w);
      } else if (w < 0 && errno == EINTR) {
        continue;
      } else {
        if (w < 0 && errno != EAGAIN) sent = p.textSize;  // the command closed its input
        break;
      }
    }
    if (textOpen && sent == p.textSize) {
      ::close(kTextFd);
      textOpen = false;
    }
    ::kill(group, SIGCONT);  // a guard its command stopped goes on
    if (!reapChildren(group, guardStatus) && !groupLeft(group)) return true;
    const std::int64_t left = deadline - monotonicNowMs();
    if (left <= 0) return false;
    pollfd pfd{textOpen ? kTextFd : -1, POLLOUT, 0};
    ::poll(&pfd, 1, static_cast<int>(left < kWatchStepMs ? left : kWatchStepMs));
  }
}

// The end at the limit (the keeper's status 1): SIGTERM to the command's group and to all the rest, a grace, then
// SIGKILL to whatever is left, until nothing is.
[[noreturn]] void endKeeping(pid_t group) noexcept {
  signalTheRest(group, SIGTERM);
  signalTheRest(group, SIGCONT);
  endGroup(group, SIGTERM, kEndGraceMs);
  for (int round = 0; round < kSweepRounds; ++round) {
    ::kill(-group, SIGKILL);
    signalTheRest(group, SIGKILL);
    int ignored = 0;
    if (!reapChildren(group, ignored) && sessionMembers(::getpid()).size() <= 1) break;
    ::poll(nullptr, 0, kSweepStepMs);
  }
  ::_exit(1);  // ended at the limit: not delivered
}

// noexcept: an exception in this copy of the program that never execs ends it (std::terminate) instead of
// unwinding into the monitor's own code.
[[noreturn]] void keep(const Prepared& p) noexcept {
  const std::int64_t deadline = monotonicNowMs() + p.limitMs;
  const pid_t group = startKeeping(p);
  // The keeper's status is the command's: 0 when it ended with 0 and nothing of it was left at its limit.
  int guardStatus = -1;
  if (feed(p, group, deadline, guardStatus))
    ::_exit(guardStatus != -1 && WIFEXITED(guardStatus) && WEXITSTATUS(guardStatus) == 0 ? 0 : 1);
  endKeeping(group);
}

}  // namespace

bool DetachedProcess::start(const DetachedCommand& command) {
  if (running() && !command.besideARunningOne) return false;  // one at a time

  ProcessorArguments argv(command.processor, command.commandLine);
  ChildEnvironment env(command.environment);
  int text[2];
  if (::pipe2(text, O_CLOEXEC) != 0) return false;
  const Fd textRead(aboveStdio(text[0])), textWrite(aboveStdio(text[1]));
  const Fd nullFd(aboveStdio(::open("/dev/null", O_RDWR | O_CLOEXEC)));
  if (textRead.get() < 0 || textWrite.get() < 0 || nullFd.get() < 0) return false;
  const Prepared prepared{command.processor.c_str(), argv.pointers(), env.pointers(), textRead.get(), textWrite.get(),
                          nullFd.get(),          command.input.data(), command.input.size(), command.limitMs};
  // The keeper never execs: a copy of a program with other threads could find a lock held for ever.
  if (!singleThreaded()) return false;
  const pid_t pid = forkWithSignalsHeld();
  if (pid == 0) keep(prepared);
  if (pid < 0) return false;
  keeper_ = pid;
  delivered_ = false;
  endBy_ = monotonicNowMs() + command.limitMs + kKeeperSlackMs;
  return true;
}

bool DetachedProcess::running() {
  if (keeper_ <= 0) return false;
  pid_t r;
  int status = 0;
  do {
    r = ::waitpid(keeper_, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  delivered_ = r == keeper_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (r == 0 && monotonicNowMs() < endBy_) {
    // A keeper its command stopped goes on watching.
    ::kill(keeper_, SIGCONT);
    return true;
  }
  if (r == 0) {
    // Still there past its limit and grace: ended here, with the command and all of the session.
    ::kill(keeper_, SIGKILL);
    while (::waitpid(keeper_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  // A keeper that ended early (SIGKILL from outside) may have left its command: nothing of its session stays.
  for (const pid_t pid : sessionMembers(keeper_)) ::kill(pid, SIGKILL);
  keeper_ = 0;
  return false;
}

}  // namespace vx
