// The detached command on the real machine: real processes, watched until they are gone (generous limits, so
// a busy machine only makes the test slower).
#include "platform/detached_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

namespace vx {
namespace {

class DetachedCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "vx-detached-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Polls until the command is gone; false when it is still there after a minute and a half.
  static bool gone(DetachedProcess& process) {
    for (int i = 0; i < 900 && process.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return !process.running();
  }

  std::string dir;
};

TEST_F(DetachedCommandTest, ReadsItsTextInItsOwnGroupWithNothingOfTheProgramAndOneRunsAtATime) {
  // A descriptor the program holds without close-on-exec must not reach the command either.
  const int inherited = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(inherited, 3);
  ::setenv("VANTORIX_ALERT_KIND", "stale", 1);
  // Nor a signal the program ignores (it ignores the file-size signal).
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &before);

  DetachedCommand command;
  command.processor = "/bin/sh";
  // It ends as a sleep with the shell's descriptors, looked at from here.
  command.commandLine =
      "cat > text; echo \"$VANTORIX_ALERT_KIND $VANTORIX_ALERT_COUNT\" > env; echo $$ > pid; "
      "echo to-the-screen; echo to-the-screen >&2; exec sleep 600";
  command.input = "first line\nsecond line\n";
  command.environment = {{"VANTORIX_ALERT_KIND", "servers"}, {"VANTORIX_ALERT_COUNT", "3"}};
  command.limitMs = 90'000;
  const std::string workDir = std::filesystem::current_path().string();
  std::filesystem::current_path(dir);
  DetachedProcess process;
  const bool started = process.start(command);
  std::filesystem::current_path(workDir);
  ::close(inherited);
  ::unsetenv("VANTORIX_ALERT_KIND");
  ::sigaction(SIGXFSZ, &before, nullptr);
  ASSERT_TRUE(started);

  std::string pid;
  for (int i = 0; i < 900; ++i) {
    pid = read("pid");
    if (!pid.empty() && pid.back() == '\n') {
      pid.pop_back();
      std::ifstream comm("/proc/" + pid + "/comm");
      std::string name;
      if (std::getline(comm, name) && name == "sleep") break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(pid.empty());
  const std::filesystem::path fds = "/proc/" + pid + "/fd";
  std::vector<std::string> open;
  for (const auto& entry : std::filesystem::directory_iterator(fds)) open.push_back(entry.path().filename());
  std::sort(open.begin(), open.end());
  EXPECT_EQ(open, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_TRUE(std::filesystem::read_symlink(fds / "0").string().starts_with("pipe:"));
  EXPECT_EQ(std::filesystem::read_symlink(fds / "1"), "/dev/null");
  EXPECT_EQ(std::filesystem::read_symlink(fds / "2"), "/dev/null");
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string field, state, parent;
  long group = 0, session = 0;
  stat >> field >> field >> state >> parent >> group >> session;
  EXPECT_EQ(std::to_string(group), parent) << "a process group of its own, led by the guard that started it";
  EXPECT_NE(group, static_cast<long>(::getpgrp()));
  EXPECT_NE(session, static_cast<long>(::getsid(0))) << "another session, without the program's terminal";
  EXPECT_EQ(read("text"), "first line\nsecond line\n");
  EXPECT_EQ(read("env"), "servers 3\n");
  std::ifstream status("/proc/" + pid + "/status");
  std::string line;
  unsigned long long ignored = ~0ULL;
  while (std::getline(status, line))
    if (line.starts_with("SigIgn:")) ignored = std::stoull(line.substr(7), nullptr, 16);
  EXPECT_EQ(ignored & (1ULL << (SIGXFSZ - 1)), 0U) << "the file-size signal is back at its default";

  // While it runs, a second start is refused; only the program's last message starts beside it.
  EXPECT_TRUE(process.running());
  EXPECT_FALSE(process.start(command));
  DetachedCommand last = command;
  last.commandLine = "cat > '" + dir + "/last'";
  last.input = "stopped\n";
  last.besideARunningOne = true;
  ASSERT_TRUE(process.start(last));
  ASSERT_TRUE(gone(process));
  EXPECT_EQ(read("last"), "stopped\n");
  EXPECT_TRUE(process.delivered()) << "it ended with status 0";
  ASSERT_EQ(::kill(std::stoi(pid), SIGTERM), 0);

  // The next start is free again; a command that ends with another status is not delivered.
  command.commandLine = "cat > '" + dir + "/again'; exit 3";
  command.input = "x\n";
  ASSERT_TRUE(process.start(command));
  ASSERT_TRUE(gone(process));
  EXPECT_EQ(read("again"), "x\n");
  EXPECT_FALSE(process.delivered());
}

TEST_F(DetachedCommandTest, OutlivingItsLimitItIsTerminatedThenKilled) {
  DetachedCommand command;
  command.processor = "/bin/sh";
  // It ignores the terminate signal: only the kill that follows ends it, and its background child too.
  // It notes its process group (led by its guard, not by itself) from /proc: "pid (name) state ppid pgrp ...".
  command.commandLine = "cd '" + dir + "'; trap 'echo terminated >> signals' TERM; sleep 600 & "
                        "read -r _ _ _ _ g _ </proc/$$/stat; echo $g > group; while :; do sleep 1; done";
  command.limitMs = 3'000;
  DetachedProcess process;
  ASSERT_TRUE(process.start(command));
  ASSERT_TRUE(gone(process));
  EXPECT_FALSE(process.delivered()) << "ended at its limit";
  EXPECT_EQ(read("signals"), "terminated\n");
  const pid_t group = std::stoi(read("group"));
  // The group's orphans are reaped by the system's init, a moment later.
  bool left = true;
  for (int i = 0; i < 900 && (left = ::kill(-group, 0) == 0); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(left) << "something of the group is left";
}

}  // namespace
}  // namespace vx
