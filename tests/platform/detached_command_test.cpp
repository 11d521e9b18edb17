// The detached command on the real machine: real processes, watched until they are gone (generous limits, so
// a busy machine only makes the test slower).
#include "platform/detached_command.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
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
  ASSERT_EQ(::mkfifo((dir + "/release").c_str(), 0600), 0);
  // A descriptor the program holds without close-on-exec must not reach the command either.
  const int inherited = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(inherited, 3);
  ::setenv("VANTORIX_ALERT_KIND", "stale", 1);

  DetachedCommand command;
  command.processor = "/bin/sh";
  command.commandLine =
      "cat > text; echo \"$VANTORIX_ALERT_KIND $VANTORIX_ALERT_COUNT\" > env; ls /proc/$$/fd > fds; "
      "readlink /proc/$$/fd/1 /proc/$$/fd/2 > out; echo \"$$ $(cut -d' ' -f5,6 /proc/$$/stat)\" > group; "
      "echo to-the-screen; echo to-the-screen >&2; read line < release";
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
  ASSERT_TRUE(started);

  // Held by the fifo until the test opens it: meanwhile it runs, and a second start is refused.
  EXPECT_TRUE(process.running());
  EXPECT_FALSE(process.start(command));
  const int release = ::open((dir + "/release").c_str(), O_WRONLY);  // waits for the command's read
  ASSERT_GE(release, 0);
  ::close(release);
  ASSERT_TRUE(gone(process));

  EXPECT_EQ(read("text"), "first line\nsecond line\n");
  EXPECT_EQ(read("env"), "servers 3\n");
  EXPECT_EQ(read("fds"), "0\n1\n2\n");
  EXPECT_EQ(read("out"), "/dev/null\n/dev/null\n");
  const std::string group = read("group");
  const std::string pid = group.substr(0, group.find(' '));
  EXPECT_EQ(group, pid + " " + pid + " " + group.substr(group.rfind(' ') + 1)) << "its own process group";
  EXPECT_NE(std::stol(group.substr(group.rfind(' ') + 1)), static_cast<long>(::getsid(0))) << "another session";

  // The next start is free again.
  command.commandLine = "cat > again";
  command.input = "x\n";
  ASSERT_TRUE(process.start(command));
  ASSERT_TRUE(gone(process));
}

TEST_F(DetachedCommandTest, OutlivingItsLimitItIsTerminatedThenKilled) {
  DetachedCommand command;
  command.processor = "/bin/sh";
  // It ignores the terminate signal: only the kill that follows ends it, and its background child too.
  command.commandLine = "cd '" + dir + "'; trap 'echo terminated >> signals' TERM; sleep 600 & echo $$ > pid; "
                        "while :; do sleep 1; done";
  command.limitMs = 3'000;
  DetachedProcess process;
  ASSERT_TRUE(process.start(command));
  ASSERT_TRUE(gone(process));
  EXPECT_EQ(read("signals"), "terminated\n");
  const pid_t group = std::stoi(read("pid"));
  EXPECT_EQ(::kill(-group, 0), -1) << "something of the group is left";
  EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace vx
