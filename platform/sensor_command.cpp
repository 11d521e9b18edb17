// Machine::startSensorCommand on a real machine: the guard and its command. The guard is a forked copy of this
// single-threaded program that never execs; it is started through a short-lived middle process so that it is not
// this program's child (nothing here waits for it: its report and its end come through a pipe).
#include "platform/sensor_command.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/fd.h"
#include "platform/machine.h"

namespace vx {

namespace {

constexpr std::array<const char*, 2> kPluginFolders = {"/usr/lib/nagios/plugins", "/usr/lib/monitoring-plugins"};
// The guard's name in the process list: not the program's, so `pkill -x vantorix` never takes it for the monitor.
constexpr const char* kGuardName = "vantorix-sensor";
// How often the guard looks at its command while it runs, and while it sweeps with SIGKILL.
constexpr int kGuardStepMs = 50;
constexpr int kSweepStepMs = 10;
// The guard's descriptors once it has settled.
constexpr int kNullFd = 3, kOutputFd = 4, kReportFd = 5, kWordFd = 6;

// What the guard reports when the processor has ended: how, and its wait status or the errno of a failed start.
struct Report {
  int started = 0;
  int value = 0;
};

bool isFolder(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t nowMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// The processes below `root` that are still running (zombies waiting for their parent do not count), from /proc.
std::vector<pid_t> liveDescendants(pid_t root) {
  struct Entry {
    pid_t pid, parent;
    bool live;
  };
  std::vector<Entry> all;
  if (DIR* proc = ::opendir("/proc")) {
    while (const dirent* entry = ::readdir(proc)) {
      const pid_t pid = pidOf(entry->d_name);
      if (pid <= 0) continue;
      if (const std::optional<ProcessStat> stat = processStat(pid))
        all.push_back(Entry{pid, stat->parent, stat->state != 'Z' && stat->state != 'X'});
    }
    ::closedir(proc);
  }
  std::vector<pid_t> below{root}, live;
  for (std::size_t i = 0; i < below.size(); ++i) {
    for (const Entry& e : all) {
      if (e.parent != below[i]) continue;
      below.push_back(e.pid);
      if (e.live) live.push_back(e.pid);
    }
  }
  return live;
}

// The signals a command would end its guard with (`kill $PPID`): the guard is deaf to them.
void ignoreEndingSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGTSTP, SIGTTIN, SIGTTOU})
    ::sigaction(sig, &ignore, nullptr);
}

// Reaps every ended child of the guard; the processor's wait status when it was among them.
void reapChildren(pid_t processor, std::optional<int>& processorStatus) {
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(-1, &status, WNOHANG);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    if (r == processor) processorStatus = status;
  }
}

// The signal to the command's group and to everything below the guard, with SIGCONT so a stopped process sees it.
void signalEverything(pid_t group, int sig) {
  for (const int s : {sig, SIGCONT}) {
    ::kill(-group, s);
    for (const pid_t pid : liveDescendants(::getpid())) ::kill(pid, s);
  }
}

struct GuardPlan {
  const char* processor;
  char* const* argv;
  char* const* envp;
};

// The guard: runs the processor, reports its end, and follows the monitor's words (a signal number a byte). When
// the monitor's end of the words closes (the monitor is gone, or it dropped the run), everything of the command is
// ended: SIGTERM, a grace, then SIGKILL until nothing is left. After an interrupt or an end, it stays until nothing
// of the command is left, so the monitor knows when the run is over; after a plain end it leaves at once.
[[noreturn]] void guard(const GuardPlan& plan) noexcept {
  ::prctl(PR_SET_NAME, kGuardName, 0, 0, 0);
  ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  ignoreEndingSignals();
  for (int fd = 0; fd <= 2; ++fd) ::dup2(kNullFd, fd);
  ChildExec exec;
  exec.path = plan.processor;
  exec.argv = plan.argv;
  exec.envp = plan.envp;
  exec.in = kNullFd;
  exec.out = exec.err = kOutputFd;
  // A session of its own: its own process group (Ctrl-C reaches the whole command) and no controlling terminal.
  exec.ownSession = true;
  const ChildStart start = startChild(exec);
  ::close(kOutputFd);
  ::close(kNullFd);
  if (start.pid < 0) {
    const Report failed{0, start.error};
    [[maybe_unused]] const ssize_t n = ::write(kReportFd, &failed, sizeof failed);
    ::_exit(0);
  }
  const pid_t group = start.pid;
  bool asked = false, wordsOpen = true, sweeping = false, reported = false;
  std::int64_t sweepAt = -1;  // the monitor is gone: when SIGKILL follows its SIGTERM
  std::optional<int> processorStatus;
  for (;;) {
    reapChildren(group, processorStatus);
    if (processorStatus && !reported) {
      const Report ended{1, *processorStatus};
      [[maybe_unused]] const ssize_t n = ::write(kReportFd, &ended, sizeof ended);
      reported = true;
    }
    if (reported && (!asked || liveDescendants(::getpid()).empty())) ::_exit(0);
    if (sweepAt >= 0 && nowMs() >= sweepAt) sweeping = true;
    if (sweeping) signalEverything(group, SIGKILL);

    pollfd pfd{wordsOpen ? kWordFd : -1, POLLIN, 0};
    if (::poll(&pfd, 1, sweeping ? kSweepStepMs : kGuardStepMs) <= 0 || pfd.revents == 0) continue;
    unsigned char words[16];
    const ssize_t got = ::read(kWordFd, words, sizeof words);
    if (got < 0) continue;
    if (got == 0) {
      wordsOpen = false;
      asked = true;
      signalEverything(group, SIGTERM);
      sweepAt = nowMs() + kEndGraceMs;
      continue;
    }
    for (ssize_t i = 0; i < got; ++i) {
      asked = true;
      if (words[i] == SIGINT) {
        ::kill(-group, SIGINT);
        ::kill(-group, SIGCONT);
      } else if (words[i] == SIGKILL) {
        sweeping = true;
      } else {
        signalEverything(group, words[i]);
      }
    }
  }
}

// Puts the guard's four descriptors at their places and closes every other one it inherited.
void settleDescriptors(std::array<int, 4> fds) {
  constexpr std::array<int, 4> kPlaces{kNullFd, kOutputFd, kReportFd, kWordFd};
  // First above the places, so that one descriptor's place may be another's number.
  for (int& fd : fds) fd = ::fcntl(fd, F_DUPFD_CLOEXEC, kWordFd + 1);
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (fds[i] < 0 || ::dup2(fds[i], kPlaces[i]) != kPlaces[i]) ::_exit(1);
  }
  closeDescriptorsFrom(kWordFd + 1);
}

class GuardedCommand : public SensorCommand {
 public:
  GuardedCommand(Machine& machine, int output, int report, int words)
      : machine_(machine), output_(output), report_(report), words_(words) {
    machine_.watchDescriptor(output_.get());
    machine_.watchDescriptor(report_.get());
  }
  ~GuardedCommand() override {
    if (output_.get() >= 0) machine_.unwatchDescriptor(output_.get());
    if (report_.get() >= 0) machine_.unwatchDescriptor(report_.get());
    // Closing the words tells a guard still there to end everything of its command.
  }
  GuardedCommand(const GuardedCommand&) = delete;
  GuardedCommand& operator=(const GuardedCommand&) = delete;

  long readOutput(char* buffer, std::size_t size) override {
    if (output_.get() < 0) return 0;
    for (;;) {
      const ssize_t r = ::read(output_.get(), buffer, size);
      if (r > 0) return static_cast<long>(r);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && errno == EAGAIN) return -1;
      machine_.unwatchDescriptor(output_.get());
      output_.reset();
      return 0;
    }
  }

  std::optional<ProcessOutcome> outcome() override {
    readReport();
    return outcome_;
  }

  bool nothingLeft() override {
    readReport();
    return guardGone_;
  }

  void interrupt() override { say(SIGINT); }
  void endAll(int signal) override { say(signal); }

 private:
  void say(int signal) {
    const auto word = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::send(words_.get(), &word, 1, MSG_NOSIGNAL);
  }

  // The guard's report of the processor's end, then the end of the report pipe once the guard has left.
  void readReport() {
    while (report_.get() >= 0) {
      Report report;
      const ssize_t r = ::read(report_.get(), &report, sizeof report);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return;  // nothing there for now
      if (r == static_cast<ssize_t>(sizeof report) && !outcome_) {
        outcome_ = outcomeOf(report);
        continue;
      }
      // The guard has left; one that left without a word was ended from outside, and its command with it.
      if (!outcome_) {
        ProcessOutcome lost;
        lost.started = true;
        lost.signalled = true;
        lost.signal = SIGKILL;
        outcome_ = lost;
      }
      machine_.unwatchDescriptor(report_.get());
      report_.reset();
      guardGone_ = true;
    }
  }

  static ProcessOutcome outcomeOf(const Report& report) {
    ProcessOutcome outcome;
    outcome.started = report.started != 0;
    if (!outcome.started) return outcome;
    if (WIFSIGNALED(report.value)) {
      outcome.signalled = true;
      outcome.signal = WTERMSIG(report.value);
    } else {
      outcome.exitCode = WEXITSTATUS(report.value);
    }
    return outcome;
  }

  Machine& machine_;
  Fd output_, report_, words_;
  std::optional<ProcessOutcome> outcome_;
  bool guardGone_ = false;
};

}  // namespace

std::string sensorSearchPath(const char* path, bool (*isFolderAt)(const char* folder)) {
  std::string result;
  if (path != nullptr) {
    result = path;
  } else {
    // The system's default search path, as the shell would use it.
    const std::size_t n = ::confstr(_CS_PATH, nullptr, 0);
    std::string fallback(n, '\0');
    if (n > 0) ::confstr(_CS_PATH, fallback.data(), n);
    result = fallback.c_str();
  }
  for (const char* folder : kPluginFolders) {
    const std::string padded = ":" + result + ":";
    if (padded.find(std::string(":") + folder + ":") != std::string::npos || !isFolderAt(folder)) continue;
    if (!result.empty()) result += ':';
    result += folder;
  }
  return result;
}

std::unique_ptr<SensorCommand> Machine::startSensorCommand(const std::string& processor,
                                                           const std::string& commandLine) {
  int output[2], report[2], words[2];
  if (::pipe2(output, O_CLOEXEC) != 0) return nullptr;
  Fd outRead(output[0]), outWrite(output[1]);
  if (::pipe2(report, O_CLOEXEC) != 0) return nullptr;
  Fd reportRead(report[0]), reportWrite(report[1]);
  // The words go through a socket: sent with MSG_NOSIGNAL, a word to a guard that has just left costs nothing.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, words) != 0) return nullptr;
  Fd wordsRead(words[0]), wordsWrite(words[1]);
  // Never hold the monitor: pipes that cannot be made non-blocking run nothing.
  if (!setNonBlocking(outRead.get()) || !setNonBlocking(reportRead.get()) || !setNonBlocking(wordsWrite.get()))
    return nullptr;
  Fd nullIn(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (nullIn.get() < 0) return nullptr;

  // Everything the guard needs is built before fork.
  ProcessorArguments argv(processor, commandLine);
  ChildEnvironment env({{"PATH", sensorSearchPath(std::getenv("PATH"), isFolder)}});
  const GuardPlan plan{processor.c_str(), argv.pointers(), env.pointers()};
  const std::array<int, 4> guardFds{nullIn.get(), outWrite.get(), reportWrite.get(), wordsRead.get()};
  if (!singleThreaded()) return nullptr;  // a fork that never execs is sound only in a program of one thread
  const pid_t middle = forkWithSignalsHeld();
  if (middle == 0) {
    // The middle process: starts the guard and leaves at once, so the guard is nobody's child here.
    settleDescriptors(guardFds);
    const pid_t guardPid = forkWithSignalsHeld();
    if (guardPid == 0) guard(plan);
    ::_exit(guardPid < 0 ? 1 : 0);
  }
  if (middle < 0) return nullptr;
  int middleStatus = 0;
  while (::waitpid(middle, &middleStatus, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(middleStatus) || WEXITSTATUS(middleStatus) != 0) return nullptr;
  return std::make_unique<GuardedCommand>(*this, outRead.release(), reportRead.release(), wordsWrite.release());
}

}  // namespace vx
