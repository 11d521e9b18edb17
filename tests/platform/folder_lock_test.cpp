// One program per folder of files: the lock is the kernel's, held by the running program and gone with it.
#include "platform/folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/core/temp_home.h"

namespace vx {
namespace {

// Run as the super-user, a child becomes another user (nobody), to whom permissions apply.
void becomeAnotherUser() {
  if (::geteuid() != 0) return;
  if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
}

// Another program given the folder: a child process (of another user where asked) that takes the lock, says
// through a pipe whether it got it, and then waits to be killed (or ends at once when it was refused). -1: it
// was refused.
pid_t holdInAnotherProcess(const std::string& folder, bool anotherUser = false) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    if (anotherUser) becomeAnotherUser();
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

// The refusal another user's program meets in folder.
std::string refusalForAnotherUser(const std::string& folder) {
  int said[2];
  if (::pipe(said) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(said[0]);
    becomeAnotherUser();
    const FolderLock lock(folder);
    const std::string fault = lock.fault().empty() ? "taken" : lock.fault();
    (void)!::write(said[1], fault.data(), fault.size());
    ::_exit(0);
  }
  ::close(said[1]);
  std::string fault;
  char buf[512];
  for (ssize_t n; (n = ::read(said[0], buf, sizeof buf)) > 0;) fault.append(buf, static_cast<std::size_t>(n));
  ::close(said[0]);
  ::waitpid(pid, nullptr, 0);
  return fault;
}

// Whatever keeps the lock from being taken refuses the folder, with the reason: it is never used unlocked.
TEST(FolderLock, ALockThatCannotBeTakenRefusesTheFolderWithItsReason) {
  struct Case {
    const char* what;
    void (*make)(const testing::TempHome&);
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"a folder at its name", [](const testing::TempHome& h) { std::filesystem::create_directory(h.path("VANTORIX.LCK")); },
       "it is a folder"},
      {"a FIFO at its name", [](const testing::TempHome& h) { ::mkfifo(h.path("VANTORIX.LCK").c_str(), 0666); },
       "it is not a plain file"},
      {"a lock file that can be neither read nor written",
       [](const testing::TempHome& h) {
         h.write("VANTORIX.LCK", "");
         std::filesystem::permissions(h.path("VANTORIX.LCK"), std::filesystem::perms::none);
       },
       "Permission denied"},
      {"a read-only folder without one",
       [](const testing::TempHome& h) {
         std::filesystem::permissions(h.dir(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                                   std::filesystem::perms::others_read |
                                                   std::filesystem::perms::others_exec);
       },
       "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempHome home;
    std::filesystem::permissions(home.dir(), std::filesystem::perms::all);
    c.make(home);
    EXPECT_EQ(refusalForAnotherUser(home.dir()),
              home.dir() + " cannot be locked (VANTORIX.LCK: " + c.reason + "): one program per folder of files");
  }
}

// A lock file left by another user in a shared folder, which this user may read but not write, still locks.
TEST(FolderLock, AReadableLockFileOfAnotherUserStillLocks) {
  testing::TempHome home;
  std::filesystem::permissions(home.dir(), std::filesystem::perms::all);
  home.write("VANTORIX.LCK", "");
  std::filesystem::permissions(home.path("VANTORIX.LCK"),
                               std::filesystem::perms::owner_read | std::filesystem::perms::others_read);
  const pid_t first = holdInAnotherProcess(home.dir(), true);
  ASSERT_GT(first, 0) << "the readable lock file is taken";
  {
    const FolderLock second(home.dir());
    EXPECT_EQ(second.fault(), home.dir() + " is in use by another VANTORIX: one program per folder of files "
                                           "(VANTORIX_HOME names another folder)");
  }
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  // And taken by this user, another user's program is refused.
  const FolderLock mine(home.dir());
  ASSERT_EQ(mine.fault(), "");
  const pid_t other = holdInAnotherProcess(home.dir(), true);
  EXPECT_EQ(other, -1) << "the folder is this program's";
  if (other > 0) {
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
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
// outside the folder is created or opened, and the folder is refused.
TEST(FolderLock, ALinkAtTheLockFilesNameIsNotFollowed) {
  testing::TempHome home, outside;
  std::filesystem::create_symlink(outside.path("planted"), home.path("VANTORIX.LCK"));
  const FolderLock lock(home.dir());
  EXPECT_FALSE(std::filesystem::exists(outside.path("planted")));
  EXPECT_EQ(lock.fault(), home.dir() + " cannot be locked (VANTORIX.LCK: it is a link): one program per folder of files");
}

}  // namespace
}  // namespace vx
