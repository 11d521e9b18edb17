#include "platform/program_home.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vx {
namespace {

namespace fs = std::filesystem;

// A scratch folder at a fixed name, so that the expected lines can be written out in full.
class HomeChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(kRoot);
    fs::create_directories(kRoot + "/mine");
    fs::create_directories(kRoot + "/shut");
    std::ofstream(kRoot + "/plain") << "a file";
    fs::permissions(kRoot + "/shut", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(kRoot, fs::perms::all);  // others reach the folders inside (the check as another user)
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(kRoot + "/shut", fs::perms::owner_all, ec);
    fs::remove_all(kRoot, ec);
  }
  const std::string kRoot = "/tmp/vantorix-home-choice-" + std::to_string(::getpid());
};

TEST_F(HomeChoiceTest, UnsetOrEmptyKeepsTheExecutablesFolderAndAFolderOfOnesOwnIsUsed) {
  struct Case { std::optional<std::string> value; std::string folder; };
  const std::vector<Case> cases = {
      {std::nullopt, ""},
      {"", ""},
      {kRoot + "/mine", kRoot + "/mine/"},
      {kRoot + "/mine/", kRoot + "/mine/"},
  };
  for (const Case& c : cases) {
    const HomeChoice choice = chooseHome(c.value);
    EXPECT_EQ(choice.folder, c.folder) << c.value.value_or("(unset)");
    EXPECT_EQ(choice.fault, "") << c.value.value_or("(unset)");
  }
}

TEST_F(HomeChoiceTest, AFolderThatCannotBeUsedIsOneLineNamingItAndTheReason) {
  struct Case { std::string value; std::string fault; };
  const std::vector<Case> cases = {
      {kRoot + "/none", "VANTORIX_HOME " + kRoot + "/none: no such folder"},
      {kRoot + "/none/deeper", "VANTORIX_HOME " + kRoot + "/none/deeper: no such folder"},
      {kRoot + "/plain", "VANTORIX_HOME " + kRoot + "/plain: not a folder"},
      {kRoot + "/plain/", "VANTORIX_HOME " + kRoot + "/plain/: not a folder"},
  };
  for (const Case& c : cases) {
    const HomeChoice choice = chooseHome(c.value);
    EXPECT_EQ(choice.fault, c.fault);
    EXPECT_EQ(choice.folder, "") << c.value;
  }
}

// The program's folder is the executable's when the executable is there; the operator's files go to
// VANTORIX_HOME when set, and the menu and help files come from there only when the menu file is there.
TEST_F(HomeChoiceTest, TheProgramsFolderAndTheOperatorsFolderAreWorkedOutTogether) {
  for (const char* folder : {"/tools", "/net.dir", "/.local/bin", "/dirname/vantorix", "/with-menu"})
    fs::create_directories(kRoot + folder);
  for (const char* file :
       {"/tools/vantorix", "/net.dir/vantorix", "/.local/bin/vantorix", "/renamed", "/with-menu/VANTORIX.MNU"})
    std::ofstream(kRoot + file) << "x";
  struct Case {
    std::string exe;
    std::optional<std::string> home;
    std::string programFolder, operatorFolder;
  };
  const std::vector<Case> cases = {
      {kRoot + "/tools/vantorix", std::nullopt, kRoot + "/tools/", kRoot + "/tools/"},
      {kRoot + "/net.dir/vantorix", "", kRoot + "/net.dir/", kRoot + "/net.dir/"},  // a dot in a folder's name
      {kRoot + "/.local/bin/vantorix", std::nullopt, kRoot + "/.local/bin/", kRoot + "/.local/bin/"},
      {kRoot + "/renamed", std::nullopt, kRoot + "/", kRoot + "/"},               // started under another name
      {kRoot + "/moved/vantorix", std::nullopt, "./", "./"},                      // the executable is not there
      {kRoot + "/dirname/vantorix", std::nullopt, "./", "./"},                    // a folder is not the program
      {"vantorix", std::nullopt, "./", "./"},                                     // no folder at all
      {kRoot + "/tools/vantorix", kRoot + "/mine", kRoot + "/tools/", kRoot + "/mine/"},  // no menu file there
      {kRoot + "/tools/vantorix", kRoot + "/with-menu", kRoot + "/with-menu/", kRoot + "/with-menu/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exe + " with VANTORIX_HOME " + c.home.value_or("(unset)"));
    const ProgramHome home = workOutHome(c.home, c.exe);
    EXPECT_EQ(home.fault, "");
    EXPECT_EQ(home.programFolder, c.programFolder);
    EXPECT_EQ(home.operatorFolder, c.operatorFolder);
  }
  const ProgramHome refused = workOutHome(kRoot + "/none", kRoot + "/tools/vantorix");
  EXPECT_EQ(refused.fault, "VANTORIX_HOME " + kRoot + "/none: no such folder");
}

// Whether this user may create files in a folder: root may in any folder, so as root the check runs in a
// child process that has become an ordinary user first.
std::string faultAsOrdinaryUser(const std::string& value) {
  if (::geteuid() != 0) return chooseHome(value).fault;
  int out[2];
  if (::pipe(out) != 0) return "(no pipe)";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const std::string fault = chooseHome(value).fault;
    const bool written = ::write(out[1], fault.data(), fault.size()) == static_cast<ssize_t>(fault.size());
    ::_exit(written ? 0 : 3);
  }
  ::close(out[1]);
  std::string fault;
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) fault.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "(the child failed)";
  return fault;
}

TEST_F(HomeChoiceTest, AFolderThisUserCannotWriteIsRefused) {
  EXPECT_EQ(faultAsOrdinaryUser(kRoot + "/shut"),
            "VANTORIX_HOME " + kRoot + "/shut: cannot be written (Permission denied)");
  fs::permissions(kRoot + "/mine", fs::perms::all);
  EXPECT_EQ(faultAsOrdinaryUser(kRoot + "/mine"), "") << "the same check passes a folder open to the user";
}

}  // namespace
}  // namespace vx
