// One program per folder of files: the lock is the kernel's, held by the running program and gone with it.
#include "platform/folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/core/temp_home.h"

namespace vx {
namespace {

// Another program given the folder: a child process that takes the lock, says through a pipe whether it got
// it, and then waits to be killed (or ends at once when it was refused). -1: it was refused.
pid_t holdInAnotherProcess(const std::string& folder) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    FolderLock lock(folder);
    const char taken = lock.fault().empty() ? 'y' : 'n';
    (void)!::write(ready[1], &taken, 1);
    if (taken == 'n') ::_exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char taken = 0;
  const bool told = ::read(ready[0], &taken, 1) == 1 && taken == 'y';
  ::close(ready[0]);
  if (told) return pid;
  ::waitpid(pid, nullptr, 0);
  return -1;
}

TEST(FolderLock, ASecondProgramIsRefusedWhileTheFirstRunsAndTakesTheFolderOnceItIsKilled) {
  testing::TempHome home;
  const pid_t first = holdInAnotherProcess(home.dir());
  ASSERT_GT(first, 0);
  {
    const FolderLock second(home.dir());
    EXPECT_EQ(second.fault(), home.dir() + " is in use by another VANTORIX (process " + std::to_string(first) +
                                  "): one program per folder of files (VANTORIX_HOME names another folder)");
  }
  // SIGKILL leaves the lock file behind, but not the lock.
  ::kill(first, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(first, &status, 0), first);
  EXPECT_TRUE(std::filesystem::exists(home.path("VANTORIX.LCK")));
  const FolderLock again(home.dir());
  EXPECT_EQ(again.fault(), "");
  // And holding it, this program now refuses another one.
  const pid_t third = holdInAnotherProcess(home.dir());
  EXPECT_EQ(third, -1) << "the folder is this program's now";
  if (third > 0) {
    ::kill(third, SIGKILL);
    ::waitpid(third, nullptr, 0);
  }
}

TEST(FolderLock, AnotherFolderIsFree) {
  testing::TempHome a, b;
  const pid_t first = holdInAnotherProcess(a.dir());
  ASSERT_GT(first, 0);
  const FolderLock other(b.dir());
  EXPECT_EQ(other.fault(), "");
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
}

TEST(FolderLock, TheRefusalWritesTheFolderNamesControlsAsHex) {
  testing::TempHome home;
  const std::string folder = home.dir() + "a\x1b]2;X\x07/";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const pid_t first = holdInAnotherProcess(folder);
  ASSERT_GT(first, 0);
  {
    const FolderLock second(folder);
    EXPECT_EQ(second.fault(), home.dir() + "a\\x1B]2;X\\x07/ is in use by another VANTORIX (process " +
                                  std::to_string(first) +
                                  "): one program per folder of files (VANTORIX_HOME names another folder)");
  }
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
}

// The lock file is opened only as a file of its own name: a link planted there is not followed, so nothing
// outside the folder is created or opened.
TEST(FolderLock, ALinkAtTheLockFilesNameIsNotFollowed) {
  testing::TempHome home, outside;
  std::filesystem::create_symlink(outside.path("planted"), home.path("VANTORIX.LCK"));
  const FolderLock lock(home.dir());
  EXPECT_FALSE(std::filesystem::exists(outside.path("planted")));
}

}  // namespace
}  // namespace vx
