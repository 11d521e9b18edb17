/*
 * These tests check the NetWare request layer against the hand-made shell, whose replies are fixed
 * byte by byte. They cover the decoders for high-byte-first numbers and NUL-ended text, how
 * register images reach the shell, shell detection by the DCh answer, the E3h and F2h request
 * buffers, and the answers given when no shell is loaded. Each test builds a headless machine and
 * a Program over it, then installs the shell before making calls. The tests then compare the
 * shell's recorded registers and request bytes with worked values.
 */
#include <gtest/gtest.h>

#include "core/program.h"
#include "netware/nw.h"
#include "platform/headless/headless_machine.h"
#include "tests/netware/netware_test_support.h"

namespace vx {
namespace {

using testing::HandMadeShell;
using testing::installHandMadeShell;

// Bytes fold high byte first, so {0x01, 0x02} is 1×256 + 2 = 258. An empty field gives 0, and four
// bytes reach 0x01020304.
TEST(NwFieldDecoders, HiLoValueReadsTheFirstByteAsMostSignificant) {
  struct Case { std::vector<std::uint8_t> bytes; std::uint32_t want; };
  for (const Case& c : std::vector<Case>{{{}, 0},
                                         {{0x01, 0x02}, 258},
                                         {{0xFF, 0xFF}, 65535},
                                         {{0xFF, 0xFE}, 65534},
                                         {{0x2A}, 42},
                                         {{0x80, 0x00}, 32768},
                                         {{0x01, 0x02, 0x03, 0x04}, 0x01020304}})
    EXPECT_EQ(hiLoValue(c.bytes), c.want) << ::testing::PrintToString(c.bytes);
}

// A leading NUL gives an empty text, and a field with no NUL is returned whole.
TEST(NwFieldDecoders, TextBeforeNulStopsAtTheFirstNul) {
  struct Case { std::string field; std::string want; };
  for (const Case& c : std::vector<Case>{{std::string("SYS") + std::string(13, '\0'), "SYS"},
                                         {std::string("\0VOL1", 5), ""},
                                         {std::string("A B \0C", 6), "A B "},
                                         {"NONULATALL", "NONULATALL"},
                                         {"", ""}}) {
    const std::vector<std::uint8_t> bytes(c.field.begin(), c.field.end());
    EXPECT_EQ(textBeforeNul(bytes), c.want) << ::testing::PrintToString(c.field);
  }
}

// The short form puts the data segment in DS and ES and passes the other eight words unchanged.
// The long form keeps the image's segments, except that FFFFh in either one selects the data
// segment.
TEST(NwCallDos, ShortFormAddressesTheDataSegmentAndLongFormTakesTheImage) {
  HeadlessMachine m;
  Program p(m);
  HandMadeShell& shell = installHandMadeShell(m);

  RegisterSet image;
  image.ax = 0xDC00;
  image.bx = 1, image.cx = 2, image.dx = 3, image.bp = 4, image.si = 5, image.di = 6, image.flags = 7;
  image.ds = 0x1234, image.es = 0x5678;
  const RegisterSet shortOut = p.nw.callDos(image);
  ASSERT_EQ(shell.calls.size(), 1u);
  RegisterSet seen = image;
  seen.ds = seen.es = DataSegment::kSegment;
  EXPECT_EQ(shell.calls[0], seen);
  RegisterSet after = seen;
  // 0xDC01 is the hand-made shell's default answer to DCh.
  after.ax = 0xDC01;
  EXPECT_EQ(shortOut, after) << "all ten words come back as the service left them";

  image.ds = 0x2000, image.es = 0xFFFF;
  p.nw.callDosLong(image);
  EXPECT_EQ(shell.calls[1].ds, 0x2000);
  EXPECT_EQ(shell.calls[1].es, DataSegment::kSegment) << "FFFFh leaves the register addressing the data segment";
  image.ds = 0xFFFF, image.es = 0;
  p.nw.callDosLong(image);
  EXPECT_EQ(shell.calls[2].ds, DataSegment::kSegment);
  EXPECT_EQ(shell.calls[2].es, 0);
}

// Any AX other than exactly DC00h after the DCh call means a shell is loaded, including 0000h and
// DD00h.
TEST(NwShellDetection, OnlyAnAnswerLeavingAxAtDc00CountsAsNoShell) {
  struct Case { std::uint16_t answer; bool loaded; };
  for (const Case& c : std::vector<Case>{{0xDC00, false}, {0xDC01, true}, {0xDC08, true}, {0x0000, true},
                                         {0x0100, true}, {0xDD00, true}}) {
    HeadlessMachine m;
    Program p(m);
    installHandMadeShell(m).connectionNumberAx = c.answer;
    EXPECT_EQ(p.nw.netWareShellLoaded(), c.loaded) << std::hex << c.answer;
  }
  HeadlessMachine bare;
  Program p(bare);
  EXPECT_FALSE(p.nw.netWareShellLoaded()) << "without a shell nothing answers";
}

// The request at DS:SI is the length word 1, low byte first, then subfunction 11h. The reply
// buffer at ES:DI starts with the size word 130, also low byte first, and the shell writes the
// reply area from DI+2.
TEST(NwServerRequest, BuildsTheE3hBuffersAndReturnsTheCodeAndArea) {
  HeadlessMachine m;
  Program p(m);
  HandMadeShell& shell = installHandMadeShell(m);
  shell.e3[0x11] = {0x00, {'O', 'K'}};
  // Leftovers of an earlier request must not show through the blanks.
  std::fill(m.data.bytes.begin(), m.data.bytes.end(), 0xAA);

  const ServerReply r = p.nw.serverRequest(0x11, 130);
  ASSERT_EQ(shell.calls.size(), 1u);
  const RegisterSet& regs = shell.calls[0];
  EXPECT_EQ(regs.ax, 0xE300);
  EXPECT_EQ(regs.ds, DataSegment::kSegment);
  EXPECT_EQ(regs.es, DataSegment::kSegment);
  EXPECT_EQ(shell.requests[0], (std::vector<std::uint8_t>{0x01, 0x00, 0x11}));
  EXPECT_EQ(m.data.bytes[regs.di], 130);
  EXPECT_EQ(m.data.bytes[regs.di + 1u], 0);
  EXPECT_EQ(r.completionCode, 0);
  ASSERT_EQ(r.reply.size(), 130u);
  EXPECT_EQ(r.reply[0], 'O');
  EXPECT_EQ(r.reply[1], 'K');
  // Bytes the server did not write come back as spaces, not as the 0xAA fill.
  for (std::size_t i = 2; i < r.reply.size(); ++i) ASSERT_EQ(r.reply[i], ' ') << i;
  EXPECT_EQ(m.data.bytes[regs.di + 2u + 130u], 0xAA) << "nothing is written past the reply area";

  shell.e3[0xE8] = {0x89, {}};
  // The size 0102h is stored as 02h then 01h.
  EXPECT_EQ(p.nw.serverRequest(0xE8, 0x0102).completionCode, 0x89);
  EXPECT_EQ(m.data.bytes[shell.calls[1].di], 0x02) << "size word low byte first";
  EXPECT_EQ(m.data.bytes[shell.calls[1].di + 1u], 0x01);
}

// AL carries the NCP function, CX the request length of 4 and DX the reply size of 40. The request
// is a length word of 2, high byte first unlike E3h, then the subfunction and the volume. The
// shell chooses its reply by AL and byte 3.
TEST(NwNcpRequest, BuildsTheF2hRequestAndHandsBackTheCallersRecord) {
  HeadlessMachine m;
  Program p(m);
  HandMadeShell& shell = installHandMadeShell(m);
  shell.ncp[{0x17, 5}] = {0x00, {0x11, 0x22}};

  std::vector<std::uint8_t> record(46, 0x5A);
  EXPECT_EQ(p.nw.ncpRequest(0x17, 0xE9, 5, 40, record), 0);
  const RegisterSet& regs = shell.calls[0];
  EXPECT_EQ(regs.ah(), 0xF2);
  EXPECT_EQ(regs.al(), 0x17);
  EXPECT_EQ(regs.cx, 4);
  EXPECT_EQ(regs.dx, 40);
  EXPECT_EQ(regs.ds, DataSegment::kSegment);
  EXPECT_EQ(shell.requests[0], (std::vector<std::uint8_t>{0x00, 0x02, 0xE9, 0x05}));
  EXPECT_EQ(record[0], 0x11);
  EXPECT_EQ(record[1], 0x22);
  EXPECT_EQ(record[2], 0x5A) << "bytes the server leaves alone keep the caller's contents";

  // No reply is set for (16h, volume 6), so the shell's refusal 98h is returned as it came.
  EXPECT_EQ(p.nw.ncpRequest(0x16, 0x2C, 6, 46, record), 0x98);
  EXPECT_EQ(shell.requests[1], (std::vector<std::uint8_t>{0x00, 0x02, 0x2C, 0x06}));
  std::vector<std::uint8_t> small(10);
  // The 10-byte record cannot hold a 40-byte reply, so a nonzero code is returned and no call is
  // made, leaving two recorded calls.
  EXPECT_NE(p.nw.ncpRequest(0x17, 0xE9, 5, 40, small), 0) << "a record smaller than the reply is refused";
  EXPECT_EQ(shell.calls.size(), 2u);
}

// With nothing answering, volume statistics return -1 and leave the table zeroed, and both version
// and rights checks read false.
TEST(NwRequests, WithoutAShellNoRequestAnswersLikeAServer) {
  HeadlessMachine m;
  Program p(m);
  VolumeTable volumes{};
  EXPECT_EQ(p.nw.getVolumeStats(volumes), -1);
  EXPECT_EQ(volumes, VolumeTable{});
  EXPECT_FALSE(p.nw.isNetWare3());
  EXPECT_FALSE(p.nw.hasConsoleRights());
}

}  // namespace
}  // namespace vx
