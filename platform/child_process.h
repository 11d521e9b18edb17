#pragma once
// Starting and ending programs from this one, shared by every program it starts (the sensor commands, the
// interactive command processor, the alert command and its keeper). A child gets the three descriptors it is
// handed as its standard input, output and error and nothing else of this process: every other descriptor is
// closed on exec, every signal has its default action and none is blocked. Signals are held off in this process
// while it forks, so no handler of the program ever runs in a child.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace vx {

struct ChildExec {
  const char* path = nullptr;   // the program; with searchPath, a name without a slash is looked up in PATH
  char* const* argv = nullptr;  // null-terminated
  char* const* envp = nullptr;  // null-terminated; nullptr: this process's environment
  bool searchPath = false;
  int in = 0, out = 1, err = 2;  // become the child's 0, 1 and 2
  bool ownSession = false;       // a session and process group of its own, without a controlling terminal
};

struct ChildStart {
  pid_t pid = -1;  // -1: the program could not be started (the child, if any, is already reaped)
  int error = 0;   // errno of the failed fork or exec
};

// From a process group's first signal to SIGKILL.
inline constexpr std::int64_t kEndGraceMs = 1000;

// Every signal back to its default action (the handled and the ignored alike: an ignored one would stay ignored
// across exec), none blocked. Async-signal-safe: for a child between fork and exec, or one that never execs.
void restoreDefaultSignals();

// Forks with every signal held off in this process while it forks. The child starts with every signal at its
// default and none blocked; returns as fork does.
pid_t forkWithSignalsHeld();

// Forks and execs, and returns once exec has happened (or failed).
ChildStart startChild(const ChildExec& exec);

// Ends a process group: `firstSignal` and SIGCONT (a stopped process sees its end too), then SIGKILL when
// anything of it is left after `graceMs`. The group's leader, when it is this process's child, is reaped. Only
// async-signal-safe calls: the fatal-signal handlers use it as the main flow does.
void endGroup(pid_t group, int firstSignal, std::int64_t graceMs);
// True while any process of the group is left; the leader, when this process's child, is reaped on the way so
// that its zombie does not count.
bool groupLeft(pid_t group);

// Closes every descriptor from `first` on, whatever the program had open and however it was opened.
// Async-signal-safe.
void closeDescriptorsFrom(int first);
// True when this program runs one thread: a forked copy that never execs (the alert keeper, the sensor guard)
// may then allocate and use the library as the program does. False also when it cannot be told.
bool singleThreaded();
// Makes a descriptor non-blocking; false when it could not be.
bool setNonBlocking(int fd);

// The processes of a session, from /proc (empty where it cannot be read).
std::vector<pid_t> sessionMembers(pid_t session);
// What /proc/<pid>/stat says of a process: its state letter and its parent; nothing once it is gone.
struct ProcessStat {
  char state = 0;
  pid_t parent = 0;
};
std::optional<ProcessStat> processStat(pid_t pid);
// A process id from a name in /proc, 0 for any other name.
pid_t pidOf(const char* text);
// The children of this process, from /proc.
std::vector<pid_t> ownChildren();

// This process's environment with some variables put in place of any of the same name, as the strings and
// the null-terminated pointer list execve takes.
class ChildEnvironment {
 public:
  explicit ChildEnvironment(const std::vector<std::pair<std::string, std::string>>& replaced);
  ChildEnvironment(const ChildEnvironment&) = delete;
  ChildEnvironment& operator=(const ChildEnvironment&) = delete;
  char* const* pointers() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

// The arguments of `processor -c commandLine`, for execve.
class ProcessorArguments {
 public:
  ProcessorArguments(const std::string& processor, const std::string& commandLine)
      : strings_{processor, "-c", commandLine},
        pointers_{strings_[0].data(), strings_[1].data(), strings_[2].data(), nullptr} {}
  ProcessorArguments(const ProcessorArguments&) = delete;
  ProcessorArguments& operator=(const ProcessorArguments&) = delete;
  char* const* pointers() { return pointers_; }

 private:
  std::string strings_[3];
  char* pointers_[4];
};

}  // namespace vx
