// A sensor command on a real machine: its guard, its output, its end, and nothing of it left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless/headless_machine.h"
#include "platform/sensor_command.h"

namespace vx {
namespace {

// A process that is still there: not gone and not a zombie waiting for its parent.
bool running(pid_t pid) {
  std::string line;
  std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), line);
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

// Waits, with a generous limit, for a process to be gone.
bool goneSoon(pid_t pid) {
  for (int i = 0; i < 2000 && running(pid); ++i) ::usleep(10'000);
  return !running(pid);
}

// Follows a command to its end as the runner does, at every wake of the machine's wait; its output collected.
struct Followed {
  std::optional<ProcessOutcome> outcome;
  std::string output;
};
Followed follow(HeadlessMachine& m, SensorCommand& command) {
  Followed f;
  char buffer[4096];
  for (int wakes = 0; wakes < 10'000 && !f.outcome; ++wakes) {
    m.waitForInput(60'000);
    long got;
    while ((got = command.readOutput(buffer, sizeof buffer)) > 0) f.output.append(buffer, static_cast<std::size_t>(got));
    f.outcome = command.outcome();
  }
  long got;
  while ((got = command.readOutput(buffer, sizeof buffer)) > 0) f.output.append(buffer, static_cast<std::size_t>(got));
  return f;
}

TEST(SensorCommand, EndsAsTheProcessorEndedAndItsOutputComesBack) {
  struct Case {
    const char* processor;
    const char* command;
    bool started, signalled;
    int code;  // the exit status, or the signal
    const char* output;
  };
  const Case cases[] = {
      {"/bin/sh", "exit 0", true, false, 0, ""},
      {"/bin/sh", "echo one; echo two >&2; exit 3      ", true, false, 3, "one\ntwo\n"},
      {"/bin/sh", "exit 200", true, false, 200, ""},
      {"/bin/sh", "kill -TERM $$", true, true, SIGTERM, ""},
      {"/bin/sh", "read line; echo \"[$line]\"; exit 5", true, false, 5, "[]\n"},
      {"/bin/sh", "sleep 3 & echo started; exit 4", true, false, 4, "started\n"},
      {"/nonexistent/sh", "exit 0", false, false, 0, ""},
      {"/dev/null", "exit 0", false, false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    HeadlessMachine m;
    std::unique_ptr<SensorCommand> command = m.startSensorCommand(c.processor, c.command);
    ASSERT_NE(command, nullptr);
    const Followed f = follow(m, *command);
    ASSERT_TRUE(f.outcome.has_value());
    EXPECT_EQ(f.outcome->started, c.started);
    EXPECT_EQ(f.outcome->signalled, c.signalled);
    EXPECT_EQ(f.outcome->signalled ? f.outcome->signal : f.outcome->exitCode, c.code);
    EXPECT_EQ(f.output, c.output);
  }
}

// The descriptors a process has open: number and what each leads to.
std::string descriptorsOf(pid_t pid) {
  std::string list;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  std::vector<int> numbers;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    numbers.push_back(std::stoi(entry.path().filename().string()));
  std::sort(numbers.begin(), numbers.end());
  for (int fd : numbers) {
    std::error_code ignored;
    const std::string target = std::filesystem::read_symlink(folder + "/" + std::to_string(fd), ignored).string();
    list += std::to_string(fd) + " " + (target.rfind("pipe:", 0) == 0 ? std::string("pipe") : target) + "\n";
  }
  return list;
}

std::vector<pid_t> pidsIn(const std::string& file) {
  std::vector<pid_t> pids;
  std::ifstream in(file);
  for (pid_t pid = 0; in >> pid;) pids.push_back(pid);
  return pids;
}

TEST(SensorCommand, TheCommandGetsExactlyItsThreeDescriptors) {
  // A descriptor of this process without close-on-exec, as a library might leave one: the command sees none of
  // them either.
  const int stray = ::open("/dev/zero", O_RDONLY);
  ASSERT_GE(stray, 3);
  HeadlessMachine m;
  std::unique_ptr<SensorCommand> command = m.startSensorCommand("/bin/sh", "echo $$; exec sleep 30");
  ASSERT_NE(command, nullptr);
  std::string output;
  char buffer[64];
  for (int i = 0; i < 1000 && output.find('\n') == std::string::npos; ++i) {
    m.waitForInput(1000);
    const long got = command->readOutput(buffer, sizeof buffer);
    if (got > 0) output.append(buffer, static_cast<std::size_t>(got));
  }
  const pid_t pid = std::stoi(output);
  std::string comm;
  for (int i = 0; i < 1000 && comm != "sleep"; ++i) {
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), comm);
    ::usleep(10'000);
  }
  EXPECT_EQ(descriptorsOf(pid), "0 /dev/null\n1 pipe\n2 pipe\n");
  command.reset();  // dropped while it runs: ended
  EXPECT_TRUE(goneSoon(pid));
  ::close(stray);
}

TEST(SensorCommand, NothingOfTheCommandOutlivesAMonitorThatIsKilled) {
  const std::string pidFile = std::filesystem::temp_directory_path() / ("vx-killed-" + std::to_string(::getpid()));
  std::filesystem::remove(pidFile);
  // The monitor: a process of its own with a command running, SIGKILLed in the middle of the run. The command
  // leaves a program in its group and one in a session of its own.
  const pid_t monitor = ::fork();
  ASSERT_GE(monitor, 0);
  if (monitor == 0) {
    HeadlessMachine m;
    std::unique_ptr<SensorCommand> command = m.startSensorCommand(
        "/bin/sh", "sleep 600 & echo $! >>" + pidFile + "; setsid sleep 600 & echo $! >>" + pidFile + "; wait");
    for (;;) ::pause();
  }
  for (int i = 0; i < 2000 && pidsIn(pidFile).size() < 2; ++i) ::usleep(10'000);
  const std::vector<pid_t> pids = pidsIn(pidFile);
  ::kill(monitor, SIGKILL);
  ::waitpid(monitor, nullptr, 0);
  ASSERT_EQ(pids.size(), 2U);
  for (const pid_t pid : pids) EXPECT_TRUE(goneSoon(pid)) << "pid " << pid << " outlived the monitor";
  std::filesystem::remove(pidFile);
}

bool folderIn(const char* folder) { return std::string(folder) == "/usr/lib/nagios/plugins"; }
bool noFolder(const char*) { return false; }
bool bothFolders(const char*) { return true; }

TEST(SensorCommand, PluginFoldersFollowTheUsersPath) {
  struct Case {
    const char* path;
    bool (*isFolder)(const char*);
    const char* expected;
  };
  const Case cases[] = {
      {"/usr/bin:/bin", folderIn, "/usr/bin:/bin:/usr/lib/nagios/plugins"},
      {"/usr/bin:/bin", bothFolders, "/usr/bin:/bin:/usr/lib/nagios/plugins:/usr/lib/monitoring-plugins"},
      {"/usr/bin:/bin", noFolder, "/usr/bin:/bin"},
      {"/usr/lib/nagios/plugins:/bin", folderIn, "/usr/lib/nagios/plugins:/bin"},
      {"", folderIn, "/usr/lib/nagios/plugins"},
      {nullptr, folderIn, "/bin:/usr/bin:/usr/lib/nagios/plugins"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sensorSearchPath(c.path, c.isFolder), c.expected) << (c.path != nullptr ? c.path : "(unset)");
  }
}

}  // namespace
}  // namespace vx
