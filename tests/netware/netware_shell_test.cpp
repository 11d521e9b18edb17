// The emulated shell: its reply bytes, its connection table, and its watch on the description file. The
// system's own requests drive it, as they do in the program.
#include "platform/network/netware_shell.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

// The reply is 128 bytes. The 47-character name fills offsets 0 to 46, and 47 stays zero. The
// numbers from 48 on are written high byte first: maxConnections 0x0102 gives 01 02 and maxVolumes
// 32 gives 00 20. The peak count sits at 59. A 60-character name is cut, so byte 47 is still NUL.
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

// Elapsed ticks 0x01020304 go high byte first into offsets 0 to 3. Then come the processor type, a
// zero byte, the service processes and the utilization. The utilization of 200 is written
// unchanged although it is above 100.
TEST(ShellReplies, MiscInformationBytes) {
  MiscInformation info;
  info.elapsedTicks = 0x01020304;
  info.processorType = 2;
  info.serviceProcesses = 4;
  info.utilization = 200;
  EXPECT_EQ(encodeMiscInformation(info), bytesAt(56, {{0, {1, 2, 3, 4, 2, 0, 4, 200}}}));
}

// Block and directory counts are written high byte first from offset 10, so totalBlocks 0x8001
// becomes 80 01 and freeDirEntries 0xFFFE becomes FF FE. The name starts at offset 24.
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

// This reply is little-endian, unlike the three above: totalBlocks 0x01020304 becomes 04 03 02 01.
// The free, purgeable and not-yet-purgeable counts follow as 32-bit values. The directory counts
// sit at 16 and 20 (0x00010000 is 00 00 01 00), sectors per block at 28 and the name at 30.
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

// The connections are listed out of order (6, 3, 4, 7, 8), so the tests can tell the lowest number
// from the first listed. Connection 3 has a gap after volume 1. Connection 4 is version 3, with
// purgeable blocks and large counts. Connection 7 is down, and 8 fails the misc, volume and rights
// requests.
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
  total_dir_entries = 65535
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

// Each fixture writes its description to network.toml in a fresh directory, loads it onto the
// machine and keeps the load fault. shell() casts whatever shell the machine holds to
// EmulatedShell, so it is meaningful only after a load that left one.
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

// Names come back as a fixed field padded with spaces to sixteen characters, and this copies the
// whole field, padding included.
std::string nameOf(const VolumeInfo& v) { return std::string(v.name.begin(), v.name.end()); }

// AL answers with 3, the lowest connection described, not 6, the first one listed.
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
  // Down and failing connections (7 and 8) still count as in use. Numbers 1, 2 and 5 are not
  // described, so they do not read back.
  for (int c = 1; c <= 8; ++c) {
    f.p.nw.setPreferredConnection(c);
    if (f.p.nw.getPreferredConnection() == c) inUse.push_back(c);
  }
  EXPECT_EQ(inUse, (std::vector<int>{3, 4, 6, 7, 8}));

  f.p.nw.setPreferredConnection(6);
  EXPECT_EQ(f.p.nw.getServerName(), "SIXTH");
  // An undescribed number clears the earlier preference for 6 instead of keeping it, so requests
  // fall back to connection 3.
  f.p.nw.setPreferredConnection(5);
  EXPECT_EQ(f.p.nw.getPreferredConnection(), 0) << "a number not in use leaves none preferred";
  EXPECT_EQ(f.p.nw.getServerName(), "THIRD");
}

// Connection 3 is version 2, so it is not NetWare 3. Its utilization list gives one entry per call
// and starts over after the last.
TEST(EmulatedShell, FiguresOfANetWare2Server) {
  ShellFixture f;
  f.p.nw.setPreferredConnection(3);
  EXPECT_FALSE(f.p.nw.isNetWare3());
  EXPECT_EQ(f.p.nw.getConnectionsInUse(), 258);
  std::vector<int> utilization;
  for (int i = 0; i < 4; ++i) utilization.push_back(f.p.nw.getCpuUtilization());
  EXPECT_EQ(utilization, (std::vector<int>{10, 20, 30, 10})) << "the list in turn, then again";

  // Volumes fill in number order and stop at the first undescribed number, so PASTGAP (volume 3)
  // never appears. With no sectors_per_block in the description, the block size reads as 4096.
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

// For this version 3 server, freeBlocks reads as free plus purgeable (1000 + 250 = 1250).
// Directory counts above 65535 pass through unchanged. 128 sectors per block give 65536 bytes,
// which is 512 bytes a sector.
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

// A down connection still reads back as in use, but every request fails: the name is empty, the
// counts are -1, the table is left untouched and there are no rights.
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

  // Only the listed request kinds fail, so the name and the connection count still answer.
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
  // Byte 9 is the last byte asked for, and it takes the reply's byte. Byte 10 is the first past
  // the area and keeps its fill.
  EXPECT_EQ(record[10], 0xEE);
  EXPECT_EQ(record[9], 0x00);
  // The 2Ch request is refused by a version 2 server; unknown requests are refused too.
  EXPECT_NE(f.p.nw.ncpRequest(0x16, 0x2C, 0, 46, record), 0);
  EXPECT_NE(f.p.nw.ncpRequest(0x17, 0x12, 0, 46, record), 0);
  // serverRequest reports a refusal through its completion code.
  EXPECT_NE(f.p.nw.serverRequest(0x99, 10).completionCode, 0);
}

// A description with no connection loads without fault. Even so, no shell counts as loaded and
// requests are refused.
TEST(EmulatedShell, AShellWithNoConnectionsAnswersLikeNone) {
  ShellFixture f("# no servers\n");
  ASSERT_EQ(f.fault, "");
  EXPECT_FALSE(f.p.nw.netWareShellLoaded());
  EXPECT_NE(f.p.nw.serverRequest(0x11, 130).completionCode, 0);
}

// One version 2 server on connection 1 with a single SYS volume. Only the name and the free blocks
// vary. The text is thirteen lines long, which the line numbers in the faults below depend on.
std::string oneServer(const std::string& name, int freeBlocks) {
  return "[[connection]]\nnumber = 1\nserver = \"" + name + "\"\nversion = 2\nconnections_in_use = 1\n"
         "utilization = 1\n[[connection.volume]]\nnumber = 0\nname = \"SYS\"\ntotal_blocks = 1000\n"
         "free_blocks = " + std::to_string(freeBlocks) + "\ntotal_dir_entries = 10\nfree_dir_entries = 5\n";
}

// Two checks of the file a second apart: a changed file is read once it has held still across one check.
void twoChecks(ShellFixture& f) {
  // Each round moves the clock on by the recheck interval and then makes a request, which gives
  // the shell its chance to look at the file. The first round sees the change and the second finds
  // it unchanged and reads it.
  for (int i = 0; i < 2; ++i) {
    f.m.advanceMs(EmulatedShell::kRecheckMs);
    f.p.nw.getPreferredConnection();
  }
}

TEST(EmulatedShell, ReadsTheDescriptionAgainWhenTheFileChanges) {
  ShellFixture f(oneServer("FIRST", 500));
  ASSERT_EQ(f.fault, "");
  f.p.nw.setPreferredConnection(1);
  EXPECT_EQ(f.p.nw.getServerName(), "FIRST");

  // Edited in place (each edit changes the size, so it shows whatever the file system's time stamps hold).
  f.dir.write("network.toml", oneServer("SECOND", 50));
  // One millisecond short of the interval, the file is not looked at.
  f.m.advanceMs(EmulatedShell::kRecheckMs - 1);
  EXPECT_EQ(f.p.nw.getServerName(), "FIRST") << "not examined again within a second";
  f.m.advanceMs(1);
  EXPECT_EQ(f.p.nw.getServerName(), "FIRST") << "seen changed once: not read until it holds still";
  // This check finds the file as last seen, so it is read.
  f.m.advanceMs(EmulatedShell::kRecheckMs);
  EXPECT_EQ(f.p.nw.getServerName(), "SECOND");
  EXPECT_EQ(f.p.nw.getPreferredConnection(), 1) << "the preferred connection stays while in use";
  VolumeTable t{};
  f.p.nw.getVolumeStats(t);
  EXPECT_EQ(t[0].freeBlocks, 50);

  // A change that does not read keeps the last good description.
  f.dir.write("network.toml", oneServer("THIRD", 5) + "broken = = 1\n");
  twoChecks(f);
  EXPECT_EQ(f.p.nw.getServerName(), "SECOND");
  EXPECT_EQ(f.shell().lastReloadFault().rfind(f.path + ":14: ", 0), 0u) << f.shell().lastReloadFault();
  // A name the recording files could not hold is a refused change too.
  f.dir.write("network.toml", oneServer("ACC,OUNT", 5));
  twoChecks(f);
  EXPECT_EQ(f.p.nw.getServerName(), "SECOND");
  EXPECT_EQ(f.shell().lastReloadFault(), f.path + ":3: \"server\" must not hold a comma or a double quote");
  // Nine leading newlines change the text but not what it describes. Reading it still clears the
  // stored fault.
  f.dir.write("network.toml", oneServer("SECOND", 50).replace(0, 0, "\n\n\n\n\n\n\n\n\n"));
  twoChecks(f);
  EXPECT_EQ(f.p.nw.getServerName(), "SECOND");
  EXPECT_EQ(f.shell().lastReloadFault(), "");

  // Replaced by a rename.
  const std::string other = f.dir.write("next.toml", oneServer("RENAMED", 7));
  // The rename puts a different file at the watched path, and it is read like an edit.
  std::filesystem::rename(other, f.path);
  twoChecks(f);
  EXPECT_EQ(f.p.nw.getServerName(), "RENAMED");

  // Removed: the last good description stays.
  std::filesystem::remove(f.path);
  twoChecks(f);
  EXPECT_EQ(f.p.nw.getServerName(), "RENAMED");
  // The removal is recorded as a fault, while the old figures stay.
  EXPECT_NE(f.shell().lastReloadFault(), "");
}

TEST(EmulatedShell, AnEmptiedOrHalfWrittenDescriptionIsRefusedAtARead) {
  ShellFixture f(oneServer("FIRST", 500));
  ASSERT_EQ(f.fault, "");
  const std::string good = oneServer("FIRST", 500);
  const std::vector<std::pair<std::string, std::string>> cases{
      {"", f.path + ": describes no connection"},
      {"# being written\n", f.path + ": describes no connection"},
      {good.substr(0, 40), f.path + ":3: Error while parsing string"},
      {good.substr(0, good.find("[[connection.volume]]") + 30), f.path + ":8: Error while parsing key-value pair"},
  };
  for (const auto& [text, fault] : cases) {
    SCOPED_TRACE(text);
    f.dir.write("network.toml", text);
    twoChecks(f);
    EXPECT_TRUE(f.p.nw.netWareShellLoaded()) << "the shell stays";
    EXPECT_EQ(f.p.nw.getServerName(), "FIRST");
    EXPECT_EQ(f.p.nw.getConnectionsInUse(), 1);
    // Every refusal leaves the loaded connection answering with its old figures.
    EXPECT_EQ(f.shell().lastReloadFault().rfind(fault, 0), 0u) << f.shell().lastReloadFault();
  }
  // A file caught while being written is not read at all: here the check between the two writes sees it
  // changed, and by the next check it has changed again.
  f.dir.write("network.toml", good);
  twoChecks(f);
  ASSERT_EQ(f.shell().lastReloadFault(), "");
  f.dir.write("network.toml", "[[connection]]\nnumber = 1\n");
  f.m.advanceMs(EmulatedShell::kRecheckMs);
  f.p.nw.getPreferredConnection();
  f.dir.write("network.toml", oneServer("WHOLE", 500));
  f.m.advanceMs(EmulatedShell::kRecheckMs);
  // Still FIRST: this check sees the text changed again since the half-written one, so nothing is
  // read. The next check finds it still and reads it.
  EXPECT_EQ(f.p.nw.getServerName(), "FIRST");
  f.m.advanceMs(EmulatedShell::kRecheckMs);
  EXPECT_EQ(f.p.nw.getServerName(), "WHOLE");
  EXPECT_EQ(f.shell().lastReloadFault(), "") << "the half-written text was never read";
}

// Connection 2 is dropped by a reload. It then reads back as in use and behaves as a down server,
// and nothing from connection 1 stands in for it.
TEST(EmulatedShell, AConnectionRemovedWhileRunningAnswersAsFailedUntilDescribedAgain) {
  const std::string second = "[[connection]]\nnumber = 2\nserver = \"SECOND\"\nversion = 2\n"
                             "connections_in_use = 22\nutilization = 22\n";
  ShellFixture f(oneServer("FIRST", 500) + second);
  ASSERT_EQ(f.fault, "");
  f.dir.write("network.toml", oneServer("FIRST", 500));
  twoChecks(f);
  ASSERT_EQ(f.shell().lastReloadFault(), "");
  f.p.nw.setPreferredConnection(2);
  EXPECT_EQ(f.p.nw.getPreferredConnection(), 2) << "still in use, as a server that is down";
  EXPECT_EQ(f.p.nw.getServerName(), "");
  EXPECT_EQ(f.p.nw.getConnectionsInUse(), -1);
  EXPECT_EQ(f.p.nw.getCpuUtilization(), -1);
  EXPECT_FALSE(f.p.nw.isNetWare3());
  VolumeTable t{};
  EXPECT_EQ(f.p.nw.getVolumeStats(t), -1);
  EXPECT_EQ(t, VolumeTable{}) << "never the volumes of connection 1";
  EXPECT_FALSE(f.p.nw.hasConsoleRights());
  f.p.nw.setPreferredConnection(1);
  EXPECT_EQ(f.p.nw.getServerName(), "FIRST");

  f.dir.write("network.toml", oneServer("FIRST", 500) + second);
  twoChecks(f);
  f.p.nw.setPreferredConnection(2);
  // Described again, connection 2 answers with its own figures.
  EXPECT_EQ(f.p.nw.getServerName(), "SECOND");
  EXPECT_EQ(f.p.nw.getConnectionsInUse(), 22);

  // A connection added after start-up and removed again is simply gone.
  f.dir.write("network.toml", oneServer("FIRST", 500) + second + "[[connection]]\nnumber = 5\nserver = \"LATE\"\n"
                                                                  "version = 2\nconnections_in_use = 5\nutilization = 5\n");
  twoChecks(f);
  f.p.nw.setPreferredConnection(5);
  EXPECT_EQ(f.p.nw.getServerName(), "LATE");
  f.dir.write("network.toml", oneServer("FIRST", 500) + second);
  twoChecks(f);
  f.p.nw.setPreferredConnection(5);
  // Unlike connection 2, which was present at load, connection 5 arrived later, so removing it
  // leaves no down placeholder and setting it reads back 0.
  EXPECT_EQ(f.p.nw.getPreferredConnection(), 0);
}

TEST(EmulatedShell, OnlyARegularFileIsReadAtStartAndAtARead) {
  ::alarm(30);  // a read that waited on the FIFO would hang: the alarm makes it a failure
  {
    TempDir dir;
    HeadlessMachine m;
    const std::string fifo = dir.file("network.toml");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO and a directory are refused with the same message, and neither leaves a shell
    // installed.
    EXPECT_EQ(loadShellFromFile(m, fifo), fifo + ": not a regular file");
    EXPECT_EQ(loadShellFromFile(m, dir.path()), dir.path() + ": not a regular file");
    EXPECT_EQ(m.int21.shell(), nullptr);
  }
  ShellFixture f(oneServer("FIRST", 500));
  ASSERT_EQ(f.fault, "");
  // After a good load, the path becomes a FIFO and then a directory. Each reload is refused and
  // the loaded description stays.
  std::filesystem::remove(f.path);
  ASSERT_EQ(::mkfifo(f.path.c_str(), 0600), 0);
  twoChecks(f);
  EXPECT_EQ(f.p.nw.getServerName(), "FIRST");
  EXPECT_EQ(f.shell().lastReloadFault(), f.path + ": not a regular file");
  std::filesystem::remove(f.path);
  std::filesystem::create_directory(f.path);
  twoChecks(f);
  EXPECT_EQ(f.p.nw.getServerName(), "FIRST");
  EXPECT_EQ(f.shell().lastReloadFault(), f.path + ": not a regular file");
  ::alarm(0);
}

TEST(EmulatedShell, TheLastRefusedChangeIsToldAtTheEnd) {
  ShellFixture f(oneServer("FIRST", 500));
  // The note is empty until a change is refused. While the latest change is still refused, the
  // note gives its full fault. After a later good read, it reports the old refusal along with the
  // fact that a later change was taken.
  EXPECT_EQ(shellClosingNote(f.m), "") << "nothing refused";
  f.dir.write("network.toml", oneServer("FIRST", 500) + "\n\nbroken = = 1\n");
  twoChecks(f);
  ASSERT_EQ(f.shell().lastReloadFault().rfind(f.path + ":16: ", 0), 0u);
  // Row 2 names the file alone; the note at the end names the whole path.
  ASSERT_TRUE(descriptionRefusal(f.m).has_value());
  // Dropping all but the last twelve characters of the path leaves exactly network.toml followed
  // by the line and message.
  EXPECT_EQ(descriptionRefusal(f.m)->fault, f.shell().lastReloadFault().substr(f.path.size() - 12));
  EXPECT_EQ(descriptionRefusal(f.m)->fault.rfind("network.toml:16: ", 0), 0u);
  EXPECT_EQ(shellClosingNote(f.m),
            "the last change of the network description was refused and is still refused: " +
                f.shell().lastReloadFault());
  f.dir.write("network.toml", oneServer("FIXED", 500));
  twoChecks(f);
  EXPECT_EQ(f.shell().lastReloadFault(), "");
  EXPECT_EQ(shellClosingNote(f.m).rfind("a change of the network description was refused, and a later one taken: " +
                                            f.path + ":16: ", 0),
            0u)
      << shellClosingNote(f.m);
  // A machine with no shell has no note.
  HeadlessMachine noShell;
  EXPECT_EQ(shellClosingNote(noShell), "");
}

TEST(EmulatedShell, LoadingFaultsLeaveNoShell) {
  TempDir dir;
  HeadlessMachine m;
  const std::string path = dir.write("bad.toml", "[[connection]]\nnumber = 12\n");
  // Numbers must lie between 1 and 8, and the fault gives the offending line. A missing file also
  // gives a fault, and neither case installs a shell.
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
    // An unset NWSHELL is not a fault: the result is empty and no shell is installed. Each case
    // unsets the variable again, so later tests start without it.
    EXPECT_EQ(loadShellFromEnvironment(m), "");
    EXPECT_EQ(m.int21.shell(), nullptr) << "NWSHELL unset: no shell";
  }
  {
    HeadlessMachine m;
    // The Program is made before the load and still reaches the shell through the machine.
    Program p(m);
    ::setenv("NWSHELL", path.c_str(), 1);
    EXPECT_EQ(loadShellFromEnvironment(m), "");
    ::unsetenv("NWSHELL");
    EXPECT_EQ(p.nw.getServerName(), "FROMENV");
  }
  {
    HeadlessMachine m;
    ::setenv("NWSHELL", dir.file("none.toml").c_str(), 1);
    // For a file that does not exist, the fault names the file.
    EXPECT_NE(loadShellFromEnvironment(m).find("none.toml"), std::string::npos);
    ::unsetenv("NWSHELL");
  }
}

}  // namespace
}  // namespace vx
