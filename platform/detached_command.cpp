// DetachedProcess: the keeper and its command. Between fork and exec, and in the keeper, which never execs,
// only async-signal-safe calls are made; everything they use is built before the first fork.
#include "platform/detached_command.h"

#include "platform/child_process.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vx {

namespace {

constexpr int kWatchStepMs = 50;         // how often the keeper looks at its command
constexpr std::int64_t kGraceMs = 1000;  // from SIGTERM to SIGKILL
constexpr int kTextFd = 3;               // the keeper's end of the command's standard input

std::int64_t monotonicNowMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// Closes every descriptor from `first` on, whatever the program had open and however it was opened.
void closeFrom(int first) {
  if (::close_range(static_cast<unsigned>(first), ~0U, 0) == 0) return;
  for (int fd = first; fd < 4096; ++fd) ::close(fd);
}

// Something of the group is left (its leader's zombie counts until it is reaped).
bool groupLeft(pid_t group) { return ::kill(-group, 0) == 0 || errno != ESRCH; }

// A descriptor of the program's moved above standard input, output and error (where one of those was closed,
// a new descriptor could take its number), still closed on exec.
int aboveStdio(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

void reap(pid_t child, bool& reaped) {
  if (!reaped && ::waitpid(child, nullptr, WNOHANG) == child) reaped = true;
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

// The keeper: a session of its own, so neither it nor its command has the program's terminal; it hands the
// text to the command, and ends the command's group when its limit has passed. It leaves as soon as nothing
// of the group is left.
[[noreturn]] void keep(const Prepared& p) {
  ::setsid();
  restoreDefaultSignals();
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, nullptr);  // a command that leaves its input unread
  for (int fd = 0; fd <= 2; ++fd) ::dup2(p.nullFd, fd);
  const std::int64_t deadline = monotonicNowMs() + p.limitMs;

  // The command: its text as standard input, output and error to nowhere, a session and group of its own.
  ChildExec exec;
  exec.path = p.processor;
  exec.argv = p.argv;
  exec.envp = p.envp;
  exec.in = p.textRead;
  exec.out = exec.err = p.nullFd;
  exec.ownSession = true;
  const pid_t child = startChild(exec).pid;
  if (child < 0) ::_exit(1);

  // Only the text's write end stays open here.
  if (p.textWrite != kTextFd && ::dup2(p.textWrite, kTextFd) < 0) ::_exit(1);
  closeFrom(kTextFd + 1);
  ::fcntl(kTextFd, F_SETFL, ::fcntl(kTextFd, F_GETFL) | O_NONBLOCK);

  std::size_t sent = 0;
  bool textOpen = true;
  bool reaped = false;
  for (;;) {
    if (textOpen) {
      while (sent < p.textSize) {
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
      if (sent == p.textSize) {
        ::close(kTextFd);
        textOpen = false;
      }
    }
    reap(child, reaped);
    if (reaped && !groupLeft(child)) ::_exit(0);
    const std::int64_t left = deadline - monotonicNowMs();
    if (left <= 0) break;
    pollfd pfd{textOpen ? kTextFd : -1, POLLOUT, 0};
    ::poll(&pfd, 1, static_cast<int>(left < kWatchStepMs ? left : kWatchStepMs));
  }

  ::kill(-child, SIGTERM);
  ::kill(-child, SIGCONT);  // a stopped command sees its end too
  const std::int64_t graceEnd = monotonicNowMs() + kGraceMs;
  while (monotonicNowMs() < graceEnd) {
    reap(child, reaped);
    if (reaped && !groupLeft(child)) ::_exit(0);
    ::poll(nullptr, 0, 20);
  }
  ::kill(-child, SIGKILL);
  if (!reaped) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  ::_exit(0);
}

}  // namespace

bool DetachedProcess::start(const DetachedCommand& command) {
  if (running()) return false;  // one at a time

  std::string arg0 = command.processor, arg1 = "-c", arg2 = command.commandLine;
  char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
  // The program's environment with the command's own variables put in place of any of the same name.
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : command.environment) replaced = replaced || entry.starts_with(name + "=");
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : command.environment) env.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int text[2];
  if (::pipe2(text, O_CLOEXEC) != 0) return false;
  text[0] = aboveStdio(text[0]);
  text[1] = aboveStdio(text[1]);
  const int nullFd = aboveStdio(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (text[0] < 0 || text[1] < 0 || nullFd < 0) {
    for (int fd : {text[0], text[1], nullFd})
      if (fd >= 0) ::close(fd);
    return false;
  }
  const Prepared prepared{command.processor.c_str(), argv, envp.data(), text[0], text[1], nullFd,
                          command.input.data(), command.input.size(), command.limitMs};
  const pid_t pid = ::fork();
  if (pid == 0) keep(prepared);
  ::close(text[0]);
  ::close(text[1]);
  ::close(nullFd);
  if (pid < 0) return false;
  keeper_ = pid;
  return true;
}

bool DetachedProcess::running() {
  if (keeper_ <= 0) return false;
  pid_t r;
  do {
    r = ::waitpid(keeper_, nullptr, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return true;
  keeper_ = 0;
  return false;
}

}  // namespace vx
