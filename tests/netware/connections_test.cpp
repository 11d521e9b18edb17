// The preferred connection requests and the program's home directory.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/program.h"
#include "netware/nw.h"
#include "platform/headless/headless_machine.h"
#include "tests/netware/netware_test_support.h"

namespace vx {
namespace {

using testing::HandMadeShell;
using testing::installHandMadeShell;
using testing::TempDir;

// Setting connection 5 issues exactly one shell call, with AX F000h, the connection in DX, and DS
// and ES zero. The get that follows is the second recorded call, with AX F001h, and it reads back
// 5.
TEST(NwPreferredConnection, SetAndGetUseTheLongFormRegisters) {
  HeadlessMachine m;
  Program p(m);
  HandMadeShell& shell = installHandMadeShell(m);
  p.nw.setPreferredConnection(5);
  ASSERT_EQ(shell.calls.size(), 1u);
  EXPECT_EQ(shell.calls[0].ax, 0xF000);
  EXPECT_EQ(shell.calls[0].dx, 5);
  EXPECT_EQ(shell.calls[0].ds, 0) << "DS = ES = 0 in the image";
  EXPECT_EQ(shell.calls[0].es, 0);
  EXPECT_EQ(p.nw.getPreferredConnection(), 5);
  EXPECT_EQ(shell.calls[1].ax, 0xF001);
}

// DC00h in AX from the connection-number request counts as no shell, so it gives demo mode, and
// DC03h does not. An exe path with no directory leaves the given fallback as the home directory in
// both cases.
TEST(NwProgramHome, DemoModeExactlyWhenNoShellAnswers) {
  for (std::uint16_t answer : {0xDC00, 0xDC03}) {
    HeadlessMachine m;
    Program p(m);
    m.exePath = "vantorix";  // no directory at all
    installHandMadeShell(m).connectionNumberAx = answer;
    p.nw.locateProgramHome("/srv/vx/");
    EXPECT_EQ(p.status.demoMode, answer == 0xDC00);
    EXPECT_EQ(p.status.homeDir, "/srv/vx/");
  }
}

// A written file is found, but an unwritten name and the directory itself are not.
TEST(NwFileExists, RegularFilesOnly) {
  TempDir dir;
  HeadlessMachine m;
  Program p(m);
  EXPECT_TRUE(p.nw.fileExists(dir.write("A.CFG", "")));
  EXPECT_FALSE(p.nw.fileExists(dir.file("B.CFG")));
  EXPECT_FALSE(p.nw.fileExists(dir.path()));
}

}  // namespace
}  // namespace vx
