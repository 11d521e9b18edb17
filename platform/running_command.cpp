#include "platform/running_command.h"

#include <csignal>

#include "platform/child_process.h"

namespace vx {
namespace {

// Written by the main flow, read by the signal handlers.
volatile std::sig_atomic_t runningGroup = 0;

}  // namespace

void noteRunningCommand(pid_t group) { runningGroup = group; }

pid_t runningCommand() { return runningGroup; }

void endRunningCommand() {
  const pid_t group = runningGroup;
  if (group <= 0) return;
  endGroup(group, SIGTERM, kEndGraceMs);
  runningGroup = 0;
}

}  // namespace vx
