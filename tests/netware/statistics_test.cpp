// Server and volume figures decoded from replies made by hand.
#include <gtest/gtest.h>

#include <cstring>

#include "core/program.h"
#include "netware/nw.h"
#include "platform/headless/headless_machine.h"
#include "tests/netware/netware_test_support.h"

namespace vx {
namespace {

using testing::bytesAt;
using testing::HandMadeShell;
using testing::installHandMadeShell;
using testing::Reply;
using testing::text;

// Builds the string from every element of the name array, padding included, so the expected names
// below carry trailing spaces to 16 characters.
std::string nameOf(const VolumeInfo& v) { return std::string(v.name.begin(), v.name.end()); }

// The reply has 128 bytes: the server name at offset 0, the version byte at 48, and the
// connections in use at 52, high byte first. For example, {0x01, 0x02} reads as 258.
Reply serverInformation(std::uint8_t version, std::vector<std::uint8_t> connections = {0, 0},
                        const std::string& name = "FS") {
  // Each pair gives an offset into the reply and the bytes placed there; code 0 marks an answered
  // request.
  return {0, bytesAt(128, {{0, text(name)}, {48, {version}}, {52, connections}})};
}

// NetWare 2 volume record: counts high byte first at 10, 12, 14, 16; name at 24.
Reply v2Volume(const std::string& name, std::vector<std::uint8_t> total, std::vector<std::uint8_t> free,
               std::vector<std::uint8_t> totalDir, std::vector<std::uint8_t> freeDir) {
  // Two bytes per count, high byte first: {0x80, 0x00} reads as 32768 and {0x12, 0x34} as 0x1234.
  return {0, bytesAt(40, {{10, total}, {12, free}, {14, totalDir}, {16, freeDir}, {24, text(name)}})};
}

// NetWare 3 volume record: 32-bit counts low byte first; sectors per block at 28; name at 30.
Reply v3Volume(const std::string& name, std::vector<std::uint8_t> total, std::vector<std::uint8_t> free,
               std::vector<std::uint8_t> purgeable, std::uint8_t sectors) {
  // The fixed words at 16 and 20 are 10000 and 1000, low byte first. They reappear as the
  // directory entries expected in the NetWare 3 tests.
  return {0, bytesAt(46, {{0, total}, {4, free}, {8, purgeable}, {16, {0x10, 0x27, 0, 0}}, {20, {0xE8, 0x03, 0, 0}},
                          {28, {sectors}}, {30, text(name)}})};
}

// Members are built in declaration order, so the machine exists before the program and the shell
// that are tied to it.
struct Fixture {
  HeadlessMachine m;
  Program p{m};
  HandMadeShell& shell = installHandMadeShell(m);
};

TEST(NwServerInformation, NameVersionAndConnectionsFromTheReply) {
  Fixture f;
  const std::string longName(47, 'N');
  // A 47-character name fills offsets 0 to 46, just short of the version byte at 48.
  f.shell.e3[0x11] = serverInformation(2, {0x01, 0x02}, longName);
  EXPECT_EQ(f.p.nw.getServerName(), longName) << "all 47 characters";
  EXPECT_EQ(f.p.nw.getConnectionsInUse(), 258);
  f.shell.e3[0x11] = serverInformation(2, {0xFF, 0xFE});
  // 0xFFFE is read as an unsigned count, 65534, not as -2.
  EXPECT_EQ(f.p.nw.getConnectionsInUse(), 65534) << "never negative";

  struct Case { std::uint8_t code; std::uint8_t version; bool netWare3; };
  // Only an answered request (code 0) with version 3 counts as NetWare 3. Versions 2, 4 and 5 do
  // not, and neither does version 3 behind code FFh.
  for (const Case& c : std::vector<Case>{{0, 3, true}, {0, 2, false}, {0, 4, false}, {0, 5, false}, {0xFF, 3, false}}) {
    Reply r = serverInformation(c.version);
    r.code = c.code;
    f.shell.e3[0x11] = r;
    EXPECT_EQ(f.p.nw.isNetWare3(), c.netWare3) << "code " << int(c.code) << " version " << int(c.version);
  }
  // The failed request: no name, no connections.
  EXPECT_EQ(f.p.nw.getServerName(), "");
  // The loop's last reply carried code FFh, so both figures fall back to their failure values.
  EXPECT_EQ(f.p.nw.getConnectionsInUse(), -1);
}

TEST(NwCpuUtilization, TheByteAtOffsetSevenOrMinusOne) {
  Fixture f;
  // Bytes 6 and 8 hold other values, so only byte 7 (0xC8, 200) can produce the result.
  f.shell.e3[0xE8] = {0, bytesAt(56, {{7, {0xC8}}, {6, {99}}, {8, {77}}})};
  EXPECT_EQ(f.p.nw.getCpuUtilization(), 200) << "values above 100 arrive as delivered";
  EXPECT_EQ(f.shell.requests.back(), (std::vector<std::uint8_t>{0x01, 0x00, 0xE8}));
  f.shell.e3[0xE8] = {0x01, bytesAt(56, {{7, {50}}})};
  // A nonzero code gives -1 even though byte 7 holds 50.
  EXPECT_EQ(f.p.nw.getCpuUtilization(), -1);
}

TEST(NwVolumeStats, NetWare2VolumesUntilTheFirstRefusal) {
  Fixture f;
  f.shell.e3[0x11] = serverInformation(2);
  // SYS totals 32768 blocks and 0x1234 free, 256 directory entries and 65534 free entries, all
  // read high byte first.
  f.shell.ncp[{0x17, 0}] = v2Volume("SYS", {0x80, 0x00}, {0x12, 0x34}, {0x01, 0x00}, {0xFF, 0xFE});
  f.shell.ncp[{0x17, 1}] = v2Volume("VOL1", {0xFF, 0xFF}, {0xC0, 0x00}, {0x00, 0x10}, {0x00, 0x01});
  f.shell.ncp[{0x17, 3}] = v2Volume("AFTERGAP", {0, 1}, {0, 1}, {0, 1}, {0, 1});  // behind the gap: never read

  VolumeTable t{};
  // Volume 2 has no answer, so the walk stops there and returns -1. Volumes 0 and 1 are still
  // filled in.
  EXPECT_EQ(f.p.nw.getVolumeStats(t), -1);
  EXPECT_EQ(nameOf(t[0]), "SYS             ");
  EXPECT_EQ(t[0].totalBlocks, 32768);
  EXPECT_EQ(t[0].freeBlocks, 0x1234);
  EXPECT_EQ(t[0].totalDirEntries, 256);
  EXPECT_EQ(t[0].freeDirEntries, 65534);
  // NetWare 2 records carry no block size; 4096 is used for every volume.
  EXPECT_EQ(t[0].blockSize, 4096);
  EXPECT_EQ(nameOf(t[1]), "VOL1            ");
  EXPECT_EQ(t[1].totalBlocks, 65535);
  EXPECT_EQ(t[1].freeBlocks, 49152);
  EXPECT_EQ(t[1].blockSize, 4096);
  // Entries past the refusal keep the value-initialized VolumeInfo that the table started with.
  for (std::size_t n = 2; n < 8; ++n) EXPECT_EQ(t[n], VolumeInfo{}) << "entry " << n << " stays cleared";
  // The version request, then volumes 0, 1 and the refused 2.
  ASSERT_EQ(f.shell.requests.size(), 4u);
  // The fourth request asks for volume 2, the one refused; its last byte is the volume number.
  EXPECT_EQ(f.shell.requests[3], (std::vector<std::uint8_t>{0x00, 0x02, 0xE9, 0x02}));
}

TEST(NwVolumeStats, NetWare3BlockSizesAndPurgeableBlocks) {
  Fixture f;
  f.shell.e3[0x11] = serverInformation(3);
  struct Case { std::uint8_t sectors; std::int32_t blockSize; };
  // Block size is sectors times 512: 8 gives 4096, 64 gives 32768, 128 gives 65536.
  const std::vector<Case> cases{{8, 4096}, {64, 32768}, {128, 65536}, {1, 512}, {16, 8192}, {32, 16384}, {2, 1024}, {4, 2048}};
  // Each volume n gets the sector count of case n. The total {0xA0, 0x86, 0x01, 0x00} reads low
  // byte first as 100000.
  for (std::size_t n = 0; n < cases.size(); ++n)
    f.shell.ncp[{0x16, static_cast<std::uint8_t>(n)}] =
        v3Volume("V" + std::to_string(n), {0xA0, 0x86, 0x01, 0x00}, {0xE8, 0x03, 0, 0}, {0xFA, 0, 0, 0},
                 cases[n].sectors);
  // Volume 7 holds figures above 65535 and a sum past 2^31.
  f.shell.ncp[{0x16, 7}] = v3Volume("BIG", {0xFF, 0xFF, 0xFF, 0x7F}, {0x00, 0x00, 0x00, 0x70}, {0x00, 0x00, 0x00, 0x20}, 4);

  VolumeTable t{};
  // All eight volumes answer, so no refusal occurs and the result is 0.
  EXPECT_EQ(f.p.nw.getVolumeStats(t), 0) << "eight volumes: all requests succeed";
  // Stops before 7, because volume 7 was replaced by BIG.
  for (std::size_t n = 0; n < 7; ++n) {
    EXPECT_EQ(t[n].blockSize, cases[n].blockSize) << "sectors " << int(cases[n].sectors);
    EXPECT_EQ(t[n].totalBlocks, 100000);
    // Free blocks are the free count plus the purgeable count: 0x3E8 + 0xFA = 1000 + 250.
    EXPECT_EQ(t[n].freeBlocks, 1250) << "1000 free plus 250 purgeable";
    EXPECT_EQ(t[n].totalDirEntries, 10000);
    EXPECT_EQ(t[n].freeDirEntries, 1000);
  }
  EXPECT_EQ(nameOf(t[0]), "V0              ");
  EXPECT_EQ(t[7].totalBlocks, 0x7FFFFFFF);
  // 0x70000000 + 0x20000000 passes the signed 32-bit range, so the sum is compared as unsigned.
  EXPECT_EQ(static_cast<std::uint32_t>(t[7].freeBlocks), 0x90000000u) << "a 32-bit sum";
  EXPECT_EQ(f.shell.requests[1], (std::vector<std::uint8_t>{0x00, 0x02, 0x2C, 0x00}));
  // dx matches the 46-byte NetWare 3 volume record.
  EXPECT_EQ(f.shell.calls[1].dx, 46);
}

TEST(NwVolumeStats, AServerOfTodayIsNotNetWare3ButTakesThe32BitRequest) {
  Fixture f;
  f.shell.e3[0x11] = serverInformation(5);
  f.shell.ncp[{0x16, 0}] = v3Volume("ROOT", {0xFF, 0xFF, 0xFF, 0x7F}, {0x00, 0x00, 0x00, 0x10}, {0, 0, 0, 0}, 255);
  f.shell.ncp[{0x17, 0}] = v2Volume("NOT16", {0, 1}, {0, 1}, {0, 1}, {0, 1});
  VolumeTable t{};
  EXPECT_FALSE(f.p.nw.isNetWare3()) << "its utilization is read and its directory entries shown";
  // Only volume 0 answers the 32-bit request, so the walk ends at volume 1 with -1.
  EXPECT_EQ(f.p.nw.getVolumeStats(t, false), -1);
  EXPECT_EQ(nameOf(t[0]), "ROOT            ");
  EXPECT_EQ(t[0].totalBlocks, 0x7FFFFFFF);
  EXPECT_EQ(t[0].freeBlocks, 0x10000000);
  EXPECT_EQ(t[0].totalDirEntries, 10000);
  EXPECT_EQ(t[0].freeDirEntries, 1000);
  // 255 sectors times 512 gives 130560, so no cap is applied to the sector count.
  EXPECT_EQ(t[0].blockSize, 130560);
  // Version 4 keeps the 16-bit request.
  f.shell.e3[0x11] = serverInformation(4);
  EXPECT_FALSE(f.p.nw.isNetWare3());
  f.p.nw.getVolumeStats(t, false);
  // With version 4 the name comes from the 16-bit request's record, not from ROOT.
  EXPECT_EQ(nameOf(t[0]), "NOT16           ");
}

TEST(NwVolumeStats, AFailedVersionRequestMeansTheNetWare2Request) {
  // No reply is set for the version request, so the NetWare 2 layout and its fixed 4096 block size
  // are used.
  Fixture f;  // no answer to subfunction 11h
  f.shell.ncp[{0x17, 0}] = v2Volume("SYS", {0, 10}, {0, 5}, {0, 10}, {0, 5});
  VolumeTable t{};
  EXPECT_EQ(f.p.nw.getVolumeStats(t), -1);
  EXPECT_EQ(nameOf(t[0]), "SYS             ");
  EXPECT_EQ(t[0].blockSize, 4096);
}

TEST(NwConsoleRights, ZeroCodeNeedsTheShellToo) {
  {
    Fixture f;
    f.shell.e3[0xC8] = {0, {}};
    // Code 0 grants the rights only when the shell's detection, which is not failed here, also
    // succeeds.
    EXPECT_TRUE(f.p.nw.hasConsoleRights());
    EXPECT_EQ(f.shell.calls[0].ax, 0xE300);
    EXPECT_EQ(f.shell.requests[0], (std::vector<std::uint8_t>{0x01, 0x00, 0xC8}));
    // The byte at di, the reply area's start, holds its length, 2.
    EXPECT_EQ(f.m.data.bytes[f.shell.calls[0].di], 2) << "a reply area of 2 bytes";
  }
  {
    Fixture f;
    f.shell.e3[0xC8] = {0, {}};
    // With this ax the detection fails, so code 0 alone does not grant the rights.
    f.shell.connectionNumberAx = 0xDC00;  // the detection fails
    EXPECT_FALSE(f.p.nw.hasConsoleRights());
  }
  // Codes 01h and C6h are refusals on their own, so no second request follows.
  for (std::uint8_t code : {0x01, 0xC6}) {
    Fixture f;
    f.shell.e3[0xC8] = {code, {}};
    EXPECT_EQ(f.p.nw.consoleRights(), ConsoleRights::kRefused) << int(code);
    EXPECT_EQ(f.shell.calls.size(), 1u) << "no second request after a refusal";
  }
  // FFh is a failed request: a refusal when the server answers its file server information, else no answer.
  for (const bool answers : {true, false}) {
    Fixture f;
    f.shell.e3[0xC8] = {0xFF, {}};
    // An all-zero 128-byte reply with code 0 counts as an answer to the file server information
    // request.
    if (answers) f.shell.e3[0x11] = {0, std::vector<std::uint8_t>(128, 0)};
    EXPECT_EQ(f.p.nw.consoleRights(), answers ? ConsoleRights::kRefused : ConsoleRights::kNoAnswer);
    ASSERT_EQ(f.shell.requests.size(), 2u);
    EXPECT_EQ(f.shell.requests[1], (std::vector<std::uint8_t>{0x01, 0x00, 0x11}));
  }
}

}  // namespace
}  // namespace vx
