#include "platform/child_process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern char** environ;

namespace vx {
namespace {

// One entry of getdents64 as the kernel lays it out.
struct linux_dirent64_view {
  std::uint64_t inode;
  std::int64_t offset;
  unsigned short reclen;
  unsigned char type;
  char name[1];
};

// Every descriptor from `first` up, closed now or (onExec) marked close-on-exec: a child keeps none of this
// process's descriptors, not even one a library opened without the flag or one this process inherited.
void forDescriptorsFrom(int first, bool onExec) {
  if (::syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, onExec ? CLOSE_RANGE_CLOEXEC : 0U) == 0) return;
  // Kernels before 5.11: the descriptors that are open, from /proc/self/fd (the open-file limit may be a million,
  // one call each would cost more than the command). Only async-signal-safe calls: getdents64 on the folder, and
  // the numbers read by hand.
  const int folder = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    alignas(8) char entries[4096];
    for (;;) {
      const long got = ::syscall(SYS_getdents64, folder, entries, sizeof entries);
      if (got <= 0) break;
      for (long at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const linux_dirent64_view*>(entries + at);
        at += entry->reclen;
        int fd = 0;
        const char* name = entry->name;
        if (*name == '\0' || *name == '.') continue;
        for (; *name >= '0' && *name <= '9'; ++name) fd = fd * 10 + (*name - '0');
        if (*name != '\0' || fd < first || fd == folder) continue;
        if (onExec) {
          ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        } else {
          ::close(fd);
        }
      }
    }
    ::close(folder);
    return;
  }
  // Without /proc: one descriptor at a time, up to the limit.
  rlimit limit{};
  const long top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                       ? static_cast<long>(limit.rlim_cur)
                       : 65536;
  for (long fd = first; fd < top; ++fd) {
    if (onExec) {
      ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    } else {
      ::close(static_cast<int>(fd));
    }
  }
}

void pauseMs(long ms) {
  timespec pause{ms / 1000, (ms % 1000) * 1'000'000};
  ::nanosleep(&pause, nullptr);
}

// In the child, between fork and exec: only async-signal-safe calls. A failure is reported through the close-on-exec
// report pipe, which closes unread when exec succeeds.
[[noreturn]] void execChild(const ChildExec& exec, int reportFd) {
  if (exec.ownSession) ::setsid();
  // Standard descriptors first from copies above 2, so that one handed descriptor may be another's target.
  int moved[3] = {exec.in, exec.out, exec.err};
  for (int& fd : moved) {
    if (fd >= 0 && fd <= 2) fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  }
  bool ok = true;
  for (int target = 0; target < 3; ++target) ok = ok && moved[target] >= 0 && ::dup2(moved[target], target) == target;
  forDescriptorsFrom(3, true);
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

// The numbers of a /proc list ("12 345 ") or of the pids named by a folder's entries.
pid_t pidOf(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value > 0 ? static_cast<pid_t>(value) : 0;
}

void restoreDefaultSignals() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);  // KILL, STOP and the reserved refuse
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

pid_t forkWithSignalsHeld() {
  sigset_t all, previous;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, &previous);
  const pid_t pid = ::fork();
  if (pid == 0) {
    restoreDefaultSignals();
    return 0;
  }
  const int forkError = errno;
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  errno = forkError;
  return pid;
}

ChildStart startChild(const ChildExec& exec) {
  ChildStart start;
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    start.error = errno;
    return start;
  }
  const pid_t pid = forkWithSignalsHeld();
  if (pid == 0) execChild(exec, report[1]);
  const int forkError = errno;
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

bool groupLeft(pid_t group) {
  while (::waitpid(group, nullptr, WNOHANG) < 0 && errno == EINTR) {
  }
  return ::kill(-group, 0) == 0 || errno != ESRCH;
}

void endGroup(pid_t group, int firstSignal, std::int64_t graceMs) {
  if (group <= 0) return;
  const int savedErrno = errno;
  ::kill(-group, firstSignal);
  ::kill(-group, SIGCONT);
  constexpr long kStepMs = 20;
  bool left = true;
  for (std::int64_t waited = 0; waited < graceMs && (left = groupLeft(group)); waited += kStepMs) pauseMs(kStepMs);
  if (left && groupLeft(group)) {
    ::kill(-group, SIGKILL);
    while (::waitpid(group, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  errno = savedErrno;
}

void closeDescriptorsFrom(int first) { forDescriptorsFrom(first, false); }

bool singleThreaded() {
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return false;
  int count = 0;
  while (const dirent* entry = ::readdir(tasks)) count += entry->d_name[0] != '.' ? 1 : 0;
  ::closedir(tasks);
  return count == 1;
}

bool setNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

std::vector<pid_t> sessionMembers(pid_t session) {
  std::vector<pid_t> members;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return members;
  while (const dirent* entry = ::readdir(proc)) {
    const pid_t pid = pidOf(entry->d_name);
    if (pid > 0 && ::getsid(pid) == session) members.push_back(pid);
  }
  ::closedir(proc);
  return members;
}

std::vector<pid_t> ownChildren() {
  std::vector<pid_t> children;
  const pid_t self = ::getpid();
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", static_cast<int>(self), static_cast<int>(self));
  if (FILE* list = std::fopen(path, "re")) {
    int pid = 0;
    while (std::fscanf(list, "%d", &pid) == 1) children.push_back(static_cast<pid_t>(pid));
    std::fclose(list);
    return children;
  }
  // Without that list: every process whose parent is this one.
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return children;
  while (const dirent* entry = ::readdir(proc)) {
    const pid_t pid = pidOf(entry->d_name);
    if (pid <= 0) continue;
    const std::optional<ProcessStat> stat = processStat(pid);
    if (stat && stat->parent == self) children.push_back(pid);
  }
  ::closedir(proc);
  return children;
}

ChildEnvironment::ChildEnvironment(const std::vector<std::pair<std::string, std::string>>& replaced) {
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry = *e;
    bool isReplaced = false;
    for (const auto& [name, value] : replaced)
      isReplaced = isReplaced || (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=');
    if (!isReplaced) strings_.emplace_back(entry);
  }
  for (const auto& [name, value] : replaced) strings_.push_back(name + "=" + value);
  for (std::string& s : strings_) pointers_.push_back(s.data());
  pointers_.push_back(nullptr);
}

std::optional<ProcessStat> processStat(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* stat = std::fopen(path, "re");
  if (stat == nullptr) return std::nullopt;
  char text[512];
  const std::size_t n = std::fread(text, 1, sizeof text - 1, stat);
  std::fclose(stat);
  text[n] = '\0';
  // "pid (name) state ppid ...": the name may hold blanks and parentheses, so read on from the last ")".
  const char* close = std::strrchr(text, ')');
  ProcessStat out;
  int parent = 0;
  if (close == nullptr || std::sscanf(close + 1, " %c %d", &out.state, &parent) != 2) return std::nullopt;
  out.parent = static_cast<pid_t>(parent);
  return out;
}

}  // namespace vx
