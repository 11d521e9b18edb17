// Machine::runCommand: one command line through the command processor, shared by the real and the headless machine. The
// processor runs as a real child process; what it writes lands on the page as console text, and Ctrl-C or Ctrl-Break
// typed meanwhile interrupts it. Whatever ends the program during the run ends the command's process group too.
#include "platform/command_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/fd.h"
#include "platform/running_command.h"

namespace vx {

namespace {

constexpr std::int64_t kPollMs = 20;
// A slice of output: at most this much, read within at most this long, before the keys and the command's end are looked
// at again.
constexpr std::size_t kSliceBytes = 64 * 1024;
constexpr std::int64_t kSliceMs = 50;
// Output up to this size is written whole; of more only what a page shows.
constexpr std::size_t kWholeBytes = 8 * 1024;
// After Ctrl-C, how long the group has to end by itself before it is ended as at the time limit.
constexpr std::int64_t kInterruptGraceMs = 2000;

constexpr std::array<const char*, 2> kPluginFolders = {"/usr/lib/nagios/plugins", "/usr/lib/monitoring-plugins"};

bool isBreakKey(PcKey key) { return key == PcKey::character(keychar::kCtrlC) || key == PcKey::scanCode(0); }

// Waits for keys typed from now on and tells whether Ctrl-C (character 3) or Ctrl-Break (the empty key 0000h) was among
// them. The keys queued before are set aside for the wait, so they neither cut it short nor hold the clock, and come
// back in front of the new ones; a Ctrl-C among them was typed before the command started and stays for the monitor.
// The new break keys are taken; every other key stays queued for the monitor.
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

// Takes one slice of the output onto the page. Returns false once the output has ended.
bool takeSlice(Machine& m, CommandChild& child, std::vector<char>& buffer) {
  const std::int64_t start = m.monotonicMs();
  std::size_t got = 0;
  bool open = true;
  while (got < buffer.size() && m.monotonicMs() - start < kSliceMs) {
    const long r = child.readOutput(buffer.data() + got, buffer.size() - got);
    if (r > 0) {
      got += static_cast<std::size_t>(r);
      continue;
    }
    open = r != 0;
    break;
  }
  if (got > 0) {
    m.console.write(visibleTail(std::string_view(buffer.data(), got), m.page.rows()));
    m.presentSoon();
  }
  return open;
}

// The command processor as a real child process: its output through a pipe, its end through waitpid.
class ProcessorChild : public CommandChild {
 public:
  ProcessorChild(pid_t pid, int outputFd) : pid_(pid), output_(outputFd) {}

  // Once the output has ended, only the wait is left.
  void waitForOutput(std::int64_t wait_ms) override {
    pollfd pfd{outputEnded_ ? -1 : output_, POLLIN, 0};
    ::poll(&pfd, 1, static_cast<int>(wait_ms));
  }
  long readOutput(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t r = ::read(output_, buffer, size);
      if (r > 0) return static_cast<long>(r);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && errno == EAGAIN) return -1;
      outputEnded_ = true;
      return 0;
    }
  }
  std::optional<ProcessOutcome> ended() override {
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return std::nullopt;
    ProcessOutcome outcome;
    outcome.started = true;
    if (r < 0) {
      // Reaped elsewhere: nothing is known of its end, so it counts as an abnormal one.
      outcome.signalled = true;
    } else if (WIFEXITED(status)) {
      outcome.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      outcome.signalled = true;
      outcome.signal = WTERMSIG(status);
    } else {
      return std::nullopt;
    }
    return outcome;
  }
  bool groupLeft() override { return ::kill(-pid_, 0) == 0 || errno != ESRCH; }
  void signalGroup(int sig) override { ::kill(-pid_, sig); }

 private:
  pid_t pid_;
  int output_;
  bool outputEnded_ = false;
};

// The command processor's process group while the run is in hand: noted for the signal handlers, and ended (SIGTERM,
// then SIGKILL after a grace) when the run is left before the processor was reaped, as when the program ends meanwhile.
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

bool isFolder(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string_view visibleTail(std::string_view slice, int rows) {
  if (slice.size() <= kWholeBytes) return slice;
  const std::size_t start = slice.size() - static_cast<std::size_t>(rows) * TextPage::kColumns;
  // From the line end before the first whole line: the console starts that line at column 1.
  const std::size_t lineEnd = slice.find('\n', start - 1);
  return slice.substr(lineEnd != std::string_view::npos ? lineEnd : start);
}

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

ProcessOutcome followCommand(Machine& m, CommandChild& child, std::int64_t limit_ms) {
  // The machine's clock is kept in step with the real time the command takes, so keys scripted on the headless machine
  // arrive while the command runs; on the real machine the two clocks agree and the wait below only looks at the
  // keyboard.
  using Clock = std::chrono::steady_clock;
  const auto realStart = Clock::now();
  const std::int64_t machineStart = m.monotonicMs();
  const std::int64_t deadline = limit_ms > 0 ? machineStart + limit_ms : -1;
  std::int64_t killAt = -1;         // once the group is being ended: when SIGKILL goes to what is left of it
  std::int64_t interruptedAt = -1;  // when Ctrl-C was first typed during the run
  bool timedOut = false, ending = false, killed = false;
  std::vector<char> buffer(kSliceBytes);
  bool outputOpen = true;
  std::optional<ProcessOutcome> end;
  for (;;) {
    child.waitForOutput(kPollMs);
    if (outputOpen) outputOpen = takeSlice(m, child, buffer);
    if (!end) end = child.ended();
    // A command interrupted or ended for its time leaves nothing behind: the run waits for its group too, up to
    // the SIGKILL.
    if (end && ((interruptedAt < 0 && !ending) || killed || !child.groupLeft())) break;

    const std::int64_t realMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - realStart).count();
    const std::int64_t lag = realMs - (m.monotonicMs() - machineStart);
    if (waitForNewKeys(m, lag > 0 ? lag : 0) && !ending && !(end && !child.groupLeft())) {
      // SIGCONT as well, so a command stopped by a signal still sees the interrupt.
      child.signalGroup(SIGINT);
      child.signalGroup(SIGCONT);
      if (interruptedAt < 0) interruptedAt = m.monotonicMs();
    }

    const std::int64_t now = m.monotonicMs();
    if (deadline >= 0 && !ending && now >= deadline) {
      timedOut = true;
      ending = true;
      killAt = now + kEndGraceMs;
      for (int sig : {SIGINT, SIGTERM, SIGCONT}) child.signalGroup(sig);
    } else if (interruptedAt >= 0 && !ending && now >= interruptedAt + kInterruptGraceMs) {
      // A command that ignores Ctrl-C is ended as at the time limit, so Ctrl-C always frees the monitor.
      ending = true;
      killAt = now + kEndGraceMs;
      for (int sig : {SIGTERM, SIGCONT}) child.signalGroup(sig);
    } else if (ending && !killed && now >= killAt) {
      killed = true;
      child.signalGroup(SIGKILL);
    }
  }
  // What the command wrote just before it ended; programs it left running in the background may hold the pipe open and
  // keep writing, so this is one slice, no more.
  if (outputOpen) takeSlice(m, child, buffer);
  m.present();
  ProcessOutcome outcome = *end;
  outcome.timedOut = timedOut;
  return outcome;
}

ProcessOutcome Machine::runCommand(const std::string& processor, const std::string& commandLine,
                                   std::int64_t limit_ms) {
  ProcessOutcome outcome;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return outcome;
  Fd outRead(fds[0]), outWrite(fds[1]);
  // Never hold the monitor: a pipe that cannot be made non-blocking runs nothing.
  if (!setNonBlocking(outRead.get())) return outcome;
  Fd nullIn(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (nullIn.get() < 0) return outcome;

  // Everything the child needs is built before fork.
  ProcessorArguments argv(processor, commandLine);
  ChildEnvironment env({{"PATH", sensorSearchPath(std::getenv("PATH"), isFolder)}});
  ChildExec exec;
  exec.path = processor.c_str();
  exec.argv = argv.pointers();
  exec.envp = env.pointers();
  exec.in = nullIn.get();
  exec.out = outWrite.get();
  exec.err = outWrite.get();
  // A session of its own: its own process group (Ctrl-C reaches the whole command) and no controlling terminal, so
  // nothing the command does can write on or read from the monitor's terminal.
  exec.ownSession = true;
  const ChildStart start = startChild(exec);
  outWrite.reset();
  nullIn.reset();
  if (start.pid < 0) return outcome;

  // The child's session and process group exist once exec has happened.
  RunningGroup group(start.pid);
  ProcessorChild child(start.pid, outRead.get());
  outcome = followCommand(*this, child, limit_ms);
  group.reaped();
  return outcome;
}

}  // namespace vx
