#include "platform/running_command.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace vx {
namespace {

constexpr int kGraceSteps = 50;         // about a second in all
constexpr long kGraceStepNs = 20'000'000;

// Written by the main flow, read by the signal handlers.
volatile std::sig_atomic_t runningGroup = 0;

// True while any process of the group is left; the leader, this process's own child, is reaped on the way so
// that its zombie does not count.
bool groupLeft(pid_t group) {
  while (::waitpid(group, nullptr, WNOHANG) < 0 && errno == EINTR) {
  }
  return ::kill(-group, 0) == 0 || errno != ESRCH;
}

}  // namespace

void noteRunningCommand(pid_t group) { runningGroup = group; }

pid_t runningCommand() { return runningGroup; }

void endRunningCommand() {
  const pid_t group = runningGroup;
  if (group <= 0) return;
  const int savedErrno = errno;
  ::kill(-group, SIGTERM);
  ::kill(-group, SIGCONT);  // a stopped command sees its end too
  bool left = true;
  for (int step = 0; step < kGraceSteps && (left = groupLeft(group)); ++step) {
    timespec pause{0, kGraceStepNs};
    ::nanosleep(&pause, nullptr);
  }
  if (left && groupLeft(group)) {
    ::kill(-group, SIGKILL);
    while (::waitpid(group, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  runningGroup = 0;
  errno = savedErrno;
}

}  // namespace vx
