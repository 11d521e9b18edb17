// The emulated shell: its reply bytes, its connection table, and its watch on the description file. The
// system's own requests drive it, as they do in the program.
#include "platform/netware_shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/program.h"
#include "platform/headless/headless_machine.h"
#include "tests/netware/netware_test_support.h"

namespace vx {
namespace {

using testing::bytesAt;
using testing::TempDir;
using testing::text;

TEST(ShellReplies, FileServerInformationBytes) {
  FileServerInformation info;
  info.name = std::string(47, 'Q');
  info.version = 3;
  info.subversion = 11;
  info.maxConnections = 0x0102;
  info.connectionsInUse = 0xFFFE;
  info.maxVolumes = 32;
  info.peakConnectionsUsed = 0x0304;
  const auto want = bytesAt(128, {{0, text(std::string(47, 'Q'))},
                                  {48, {3, 11, 0x01, 0x02, 0xFF, 0xFE, 0x00, 0x20}},
                                  {59, {0x03, 0x04}}});
  EXPECT_EQ(encodeFileServerInformation(info), want);
  info.name = std::string(60, 'Q');
  EXPECT_EQ(encodeFileServerInformation(info)[47], 0) << "the name field always ends in NUL";
}

TEST(ShellReplies, MiscInformationBytes) {
  MiscInformation info;
  info.elapsedTicks = 0x01020304;
  info.processorType = 2;
  info.serviceProcesses = 4;
  info.utilization = 200;
  EXPECT_EQ(encodeMiscInformation(info), bytesAt(56, {{0, {1, 2, 3, 4, 2, 0, 4, 200}}}));
}

TEST(ShellReplies, VolumeInformationBytes) {
  VolumeInformation info;
  info.volume = 3;
  info.sectorsPerBlock = 8;
  info.totalBlocks = 0x8001;
  info.freeBlocks = 0x0102;
  info.totalDirEntries = 0xFFFF;
  info.freeDirEntries = 0xFFFE;
  info.name = "VOL1";
  const auto want = bytesAt(40, {{4, {3, 3, 0, 8, 0, 0}},
                                 {10, {0x80, 0x01, 0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x01}},
                                 {23, {1}},
                                 {24, text("VOL1")}});
  EXPECT_EQ(encodeVolumeInformation(info), want);
}

TEST(ShellReplies, VolumePurgeInformationBytes) {
  VolumePurgeInformation info;
  info.totalBlocks = 0x01020304;
  info.freeBlocks = 1000;
  info.purgeableBlocks = 250;
  info.notYetPurgeableBlocks = 7;
  info.totalDirEntries = 0xFFFFFFFF;
  info.freeDirEntries = 0x00010000;
  info.sectorsPerBlock = 64;
  info.name = "DATA";
  const auto want = bytesAt(46, {{0, {0x04, 0x03, 0x02, 0x01, 0xE8, 0x03, 0, 0, 0xFA, 0, 0, 0, 7, 0, 0, 0}},
                                 {16, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
                                 {28, {64, 4}},
                                 {30, text("DATA")}});
  EXPECT_EQ(encodeVolumePurgeInformation(info), want);
}

const char* const kNetwork = R"(
[[connection]]
number = 6
server = "SIXTH"
version = 2
connections_in_use = 6
utilization = 66

[[connection]]
number = 3
server = "THIRD"
version = 2
connections_in_use = 258
utilization = [10, 20, 30]
  [[connection.volume]]
  number = 0
  name = "SYS"
  total_blocks = 65535
  free_blocks = 40000
  total_dir_entries = 1000
  free_dir_entries = 65534
  [[connection.volume]]
  number = 1
  name = "VOL1"
  total_blocks = 100
  free_blocks = 10
  total_dir_entries = 100
  free_dir_entries = 10
  [[connection.volume]]
  number = 3
  name = "PASTGAP"
  total_blocks = 100
  free_blocks = 10
  total_dir_entries = 100
  free_dir_entries = 10

[[connection]]
number = 4
server = "FOURTH"
version = 3
connections_in_use = 4
utilization = 44
console_rights = false
  [[connection.volume]]
  number = 0
  name = "BIG"
  total_blocks = 3000000
  free_blocks = 1000
  purgeable_blocks = 250
  total_dir_entries = 70000
  free_dir_entries = 69000
  sectors_per_block = 128

[[connection]]
number = 7
server = "SEVENTH"
version = 4
connections_in_use = 7
utilization = 77
down = true
  [[connection.volume]]
  number = 0
  name = "SYS"
  total_blocks = 1
  free_blocks = 1
  total_dir_entries = 1
  free_dir_entries = 1

[[connection]]
number = 8
server = "EIGHTH"
version = 2
connections_in_use = 8
utilization = 88
fail = ["misc", "volumes", "rights"]
  [[connection.volume]]
  number = 0
  name = "SYS"
  total_blocks = 1
  free_blocks = 1
  total_dir_entries = 1
  free_dir_entries = 1
)";

struct ShellFixture {
  TempDir dir;
  HeadlessMachine m;
  Program p{m};
  std::string path;
  explicit ShellFixture(const std::string& description = kNetwork) {
    path = dir.write("network.toml", description);
    fault = loadShellFromFile(m, path);
  }
  EmulatedShell& shell() { return *static_cast<EmulatedShell*>(m.int21.shell()); }
  std::string fault;
};

std::string nameOf(const VolumeInfo& v) { return std::string(v.name.begin(), v.name.end()); }

TEST(EmulatedShell, ConnectionsAndThePreferredConnection) {
  ShellFixture f;
  ASSERT_EQ(f.fault, "");
  EXPECT_TRUE(f.p.nw.netWareShellLoaded());
  RegisterSet regs;
  regs.ax = 0xDC00;
  EXPECT_EQ(f.p.nw.callDos(regs).al(), 3) << "Get Connection Number: the lowest connection in use";
  EXPECT_EQ(f.p.nw.getPreferredConnection(), 0) << "none preferred at first";
  EXPECT_EQ(f.p.nw.getServerName(), "THIRD") << "requests go to the lowest connection";

  // The scan the monitor makes: a number is in use when it reads back.
  std::vector<int> inUse;
  for (int c = 1; c <= 8; ++c) {
    f.p.nw.setPreferredConnection(c);
    if (f.p.nw.getPreferredConnection() == c) inUse.push_back(c);
  }
  EXPECT_EQ(inUse, (std::vector<int>{3, 4, 6, 7, 8}));

  f.p.nw.setPreferredConnection(6);
  EXPECT_EQ(f.p.nw.getServerName(), "SIXTH");
  f.p.nw.setPreferredConnection(5);
  EXPECT_EQ(f.p.nw.getPreferredConnection(), 0) << "a number not in use leaves none preferred";
  EXPECT_EQ(f.p.nw.getServerName(), "THIRD");
}

TEST(EmulatedShell, FiguresOfANetWare2Server) {
  ShellFixture f;
  f.p.nw.setPreferredConnection(3);
  EXPECT_FALSE(f.p.nw.isNetWare3());
  EXPECT_EQ(f.p.nw.getConnectionsInUse(), 258);
  std::vector<int> utilization;
  for (int i = 0; i < 4; ++i) utilization.push_back(f.p.nw.getCpuUtilization());
  EXPECT_EQ(utilization, (std::vector<int>{10, 20, 30, 10})) << "the list in turn, then again";

  VolumeTable t{};
  EXPECT_EQ(f.p.nw.getVolumeStats(t), -1) << "volume 2 is not described: the gap ends the fill";
  EXPECT_EQ(nameOf(t[0]), "SYS             ");
  EXPECT_EQ(t[0].totalBlocks, 65535);
  EXPECT_EQ(t[0].freeBlocks, 40000);
  EXPECT_EQ(t[0].freeDirEntries, 65534);
  EXPECT_EQ(t[0].blockSize, 4096);
  EXPECT_EQ(nameOf(t[1]), "VOL1            ");
  EXPECT_EQ(t[2], VolumeInfo{});
  EXPECT_EQ(t[3], VolumeInfo{}) << "nothing past the gap";
  EXPECT_TRUE(f.p.nw.hasConsoleRights());
}

TEST(EmulatedShell, FiguresOfANetWare3Server) {
  ShellFixture f;
  f.p.nw.setPreferredConnection(4);
  EXPECT_TRUE(f.p.nw.isNetWare3());
  VolumeTable t{};
  EXPECT_EQ(f.p.nw.getVolumeStats(t), -1);
  EXPECT_EQ(nameOf(t[0]), "BIG             ");
  EXPECT_EQ(t[0].totalBlocks, 3000000);
  EXPECT_EQ(t[0].freeBlocks, 1250);
  EXPECT_EQ(t[0].totalDirEntries, 70000);
  EXPECT_EQ(t[0].freeDirEntries, 69000);
  EXPECT_EQ(t[0].blockSize, 65536);
  EXPECT_FALSE(f.p.nw.hasConsoleRights()) << "console_rights = false";
}

TEST(EmulatedShell, DownAndFailingRequests) {
  ShellFixture f;
  f.p.nw.setPreferredConnection(7);  // down: every request fails, the connection stays in use
  EXPECT_EQ(f.p.nw.getPreferredConnection(), 7);
  EXPECT_EQ(f.p.nw.getServerName(), "");
  EXPECT_EQ(f.p.nw.getConnectionsInUse(), -1);
  EXPECT_EQ(f.p.nw.getCpuUtilization(), -1);
  VolumeTable t{};
  EXPECT_EQ(f.p.nw.getVolumeStats(t), -1);
  EXPECT_EQ(t, VolumeTable{});
  EXPECT_FALSE(f.p.nw.hasConsoleRights());

  f.p.nw.setPreferredConnection(8);  // fails misc, volumes and rights only
  EXPECT_EQ(f.p.nw.getServerName(), "EIGHTH");
  EXPECT_EQ(f.p.nw.getConnectionsInUse(), 8);
  EXPECT_EQ(f.p.nw.getCpuUtilization(), -1);
  EXPECT_EQ(f.p.nw.getVolumeStats(t), -1);
  EXPECT_EQ(t, VolumeTable{});
  EXPECT_FALSE(f.p.nw.hasConsoleRights());
}

TEST(EmulatedShell, RepliesNeverSpillPastTheCallersArea) {
  ShellFixture f;
  std::vector<std::uint8_t> record(46, 0xEE);
  // A NetWare 2 reply of 40 bytes into a record that asks for 10: the other 36 keep their bytes.
  EXPECT_EQ(f.p.nw.ncpRequest(0x17, 0xE9, 0, 10, record), 0);
  EXPECT_EQ(record[10], 0xEE);
  EXPECT_EQ(record[9], 0x00);
  // The 2Ch request is refused by a version 2 server; unknown requests are refused too.
  EXPECT_NE(f.p.nw.ncpRequest(0x16, 0x2C, 0, 46, record), 0);
  EXPECT_NE(f.p.nw.ncpRequest(0x17, 0x12, 0, 46, record), 0);
  EXPECT_NE(f.p.nw.serverRequest(0x99, 10).completionCode, 0);
}

TEST(EmulatedShell, AShellWithNoConnectionsAnswersLikeNone) {
  ShellFixture f("# no servers\n");
  ASSERT_EQ(f.fault, "");
  EXPECT_FALSE(f.p.nw.netWareShellLoaded());
  EXPECT_NE(f.p.nw.serverRequest(0x11, 130).completionCode, 0);
}

TEST(EmulatedShell, ServersOfOtherKindsSitBesideTheDescribedOnes) {
  // A server that only knows its name: the table and the system's requests need nothing else.
  struct NameOnly : FileServer {
    Answer<FileServerInformation> fileServerInformation() override { return {0, {"OTHER", 2, 0, 1, 1, 1, 1}}; }
    Answer<MiscInformation> miscInformation() override { return {}; }
    Answer<VolumeInformation> volumeInformation(std::uint8_t) override { return {}; }
    Answer<VolumePurgeInformation> volumePurgeInformation(std::uint8_t) override { return {}; }
    std::uint8_t checkConsolePrivileges() override { return completion::kFailure; }
  };
  ShellFixture f;
  f.shell().connections().attach(1, std::make_unique<NameOnly>());
  EXPECT_EQ(f.p.nw.getServerName(), "OTHER");
  EXPECT_EQ(f.p.nw.getCpuUtilization(), -1);
  // A new description replaces the described servers only.
  f.dir.write("network.toml", "[[connection]]\nnumber = 2\nserver = \"NEW\"\nversion = 2\n"
                              "connections_in_use = 1\nutilization = 1\n");
  f.m.advanceMs(EmulatedShell::kRecheckMs);
  EXPECT_EQ(f.p.nw.getServerName(), "OTHER");
  f.p.nw.setPreferredConnection(3);
  EXPECT_EQ(f.p.nw.getPreferredConnection(), 0) << "connection 3 came from the old description";
  f.p.nw.setPreferredConnection(2);
  EXPECT_EQ(f.p.nw.getServerName(), "NEW");
}

std::string oneServer(const std::string& name, int freeBlocks) {
  return "[[connection]]\nnumber = 1\nserver = \"" + name + "\"\nversion = 2\nconnections_in_use = 1\n"
         "utilization = 1\n[[connection.volume]]\nnumber = 0\nname = \"SYS\"\ntotal_blocks = 1000\n"
         "free_blocks = " + std::to_string(freeBlocks) + "\ntotal_dir_entries = 10\nfree_dir_entries = 5\n";
}

TEST(EmulatedShell, ReadsTheDescriptionAgainWhenTheFileChanges) {
  ShellFixture f(oneServer("FIRST", 500));
  ASSERT_EQ(f.fault, "");
  f.p.nw.setPreferredConnection(1);
  EXPECT_EQ(f.p.nw.getServerName(), "FIRST");

  // Edited in place (each edit changes the size, so it shows whatever the file system's time stamps hold).
  f.dir.write("network.toml", oneServer("SECOND", 50));
  f.m.advanceMs(EmulatedShell::kRecheckMs - 1);
  EXPECT_EQ(f.p.nw.getServerName(), "FIRST") << "not examined again within a second";
  f.m.advanceMs(1);
  EXPECT_EQ(f.p.nw.getServerName(), "SECOND");
  EXPECT_EQ(f.p.nw.getPreferredConnection(), 1) << "the preferred connection stays while in use";
  VolumeTable t{};
  f.p.nw.getVolumeStats(t);
  EXPECT_EQ(t[0].freeBlocks, 50);

  // A change that does not read keeps the last good description.
  f.dir.write("network.toml", oneServer("THIRD", 5) + "broken = = 1\n");
  f.m.advanceMs(EmulatedShell::kRecheckMs);
  EXPECT_EQ(f.p.nw.getServerName(), "SECOND");
  EXPECT_EQ(f.shell().lastReloadFault().rfind(f.path + ":14: ", 0), 0u) << f.shell().lastReloadFault();
  f.dir.write("network.toml", oneServer("SECOND", 50).replace(0, 0, "\n\n\n\n\n\n\n\n\n"));
  f.m.advanceMs(EmulatedShell::kRecheckMs);
  EXPECT_EQ(f.p.nw.getServerName(), "SECOND");
  EXPECT_EQ(f.shell().lastReloadFault(), "");

  // Replaced by a rename.
  const std::string other = f.dir.write("next.toml", oneServer("RENAMED", 7));
  std::filesystem::rename(other, f.path);
  f.m.advanceMs(EmulatedShell::kRecheckMs);
  EXPECT_EQ(f.p.nw.getServerName(), "RENAMED");

  // Removed: the last good description stays.
  std::filesystem::remove(f.path);
  f.m.advanceMs(EmulatedShell::kRecheckMs);
  EXPECT_EQ(f.p.nw.getServerName(), "RENAMED");
  EXPECT_NE(f.shell().lastReloadFault(), "");
}

TEST(EmulatedShell, LoadingFaultsLeaveNoShell) {
  TempDir dir;
  HeadlessMachine m;
  const std::string path = dir.write("bad.toml", "[[connection]]\nnumber = 12\n");
  EXPECT_EQ(loadShellFromFile(m, path), path + ":2: \"number\" is 12, outside 1 to 8");
  EXPECT_EQ(m.int21.shell(), nullptr);
  EXPECT_NE(loadShellFromFile(m, dir.file("absent.toml")), "");
  EXPECT_EQ(m.int21.shell(), nullptr);
}

TEST(EmulatedShell, LoadedFromTheEnvironmentVariable) {
  TempDir dir;
  const std::string path = dir.write("env.toml", oneServer("FROMENV", 1));
  {
    HeadlessMachine m;
    ::unsetenv("NWSHELL");
    EXPECT_EQ(loadShellFromEnvironment(m), "");
    EXPECT_EQ(m.int21.shell(), nullptr) << "NWSHELL unset: no shell";
  }
  {
    HeadlessMachine m;
    Program p(m);
    ::setenv("NWSHELL", path.c_str(), 1);
    EXPECT_EQ(loadShellFromEnvironment(m), "");
    ::unsetenv("NWSHELL");
    EXPECT_EQ(p.nw.getServerName(), "FROMENV");
  }
  {
    HeadlessMachine m;
    ::setenv("NWSHELL", dir.file("none.toml").c_str(), 1);
    EXPECT_NE(loadShellFromEnvironment(m).find("none.toml"), std::string::npos);
    ::unsetenv("NWSHELL");
  }
}

}  // namespace
}  // namespace vx
