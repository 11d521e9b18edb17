// The NetWare request layer: register images handed to INT 21h, the E3h and F2h buffers, shell detection and
// the two field decoders.
#include <algorithm>

#include "netware/nw.h"
#include "netware/request_buffers.h"

namespace vx {

std::uint32_t hiLoValue(std::span<const std::uint8_t> bytes) {
  std::uint32_t value = 0;
  for (std::uint8_t b : bytes) value = value * 256 + b;
  return value;
}

std::string textBeforeNul(std::span<const std::uint8_t> field) {
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  return std::string(field.begin(), end);
}

RegisterSet NetWare::callDos(RegisterSet regs) {
  regs.ds = DataSegment::kSegment;
  regs.es = DataSegment::kSegment;
  machine_.int21.call(regs, machine_.data);
  return regs;
}

RegisterSet NetWare::callDosLong(RegisterSet regs) {
  // FFFFh in the image leaves the segment register as it stands: addressing the data segment.
  if (regs.ds == 0xFFFF) regs.ds = DataSegment::kSegment;
  if (regs.es == 0xFFFF) regs.es = DataSegment::kSegment;
  machine_.int21.call(regs, machine_.data);
  return regs;
}

// INT 21h AH=DCh: get connection number. A shell answers with its connection number in AL; an answer that
// leaves AX at DC00h counts as no shell.
bool NetWare::netWareShellLoaded() {
  RegisterSet regs;
  regs.ax = 0xDC00;
  return callDos(regs).ax != 0xDC00;
}

ServerReply NetWare::exchange(std::uint8_t subfunction, std::uint16_t replySize, bool longForm) {
  if (replySize > nwbuffers::kReplyCapacity) return {};
  auto& seg = machine_.data.bytes;
  // Request: the length word 0001h low byte first, then the subfunction.
  seg[nwbuffers::kRequest] = 0x01;
  seg[nwbuffers::kRequest + 1] = 0x00;
  seg[nwbuffers::kRequest + 2] = subfunction;
  // Reply: the size word low byte first, then the area set to blanks.
  seg[nwbuffers::kReply] = static_cast<std::uint8_t>(replySize & 0xFF);
  seg[nwbuffers::kReply + 1] = static_cast<std::uint8_t>(replySize >> 8);
  const auto area = seg.begin() + nwbuffers::kReply + 2;
  std::fill(area, area + replySize, std::uint8_t{' '});

  RegisterSet regs;
  regs.ax = 0xE300;
  regs.si = nwbuffers::kRequest;
  regs.di = nwbuffers::kReply;
  if (longForm) {
    regs.ds = DataSegment::kSegment;
    regs.es = DataSegment::kSegment;
  }
  const RegisterSet out = longForm ? callDosLong(regs) : callDos(regs);

  ServerReply reply;
  reply.completionCode = out.al();
  reply.reply.assign(area, area + replySize);
  return reply;
}

ServerReply NetWare::serverRequest(std::uint8_t subfunction, std::uint16_t replySize) {
  return exchange(subfunction, replySize, false);
}

std::uint8_t NetWare::ncpRequest(std::uint8_t function, std::uint8_t subfunction, std::uint8_t volume,
                                 std::uint16_t replySize, std::span<std::uint8_t> replyRecord) {
  if (replySize > nwbuffers::kReplyCapacity || replyRecord.size() < replySize) return 0xFF;
  auto& seg = machine_.data.bytes;
  // Request: the length 0002h high byte first, the subfunction, the volume number.
  seg[nwbuffers::kRequest] = 0x00;
  seg[nwbuffers::kRequest + 1] = 0x02;
  seg[nwbuffers::kRequest + 2] = subfunction;
  seg[nwbuffers::kRequest + 3] = volume;
  // The reply is the caller's record, handed over as it stands and taken back after the call.
  const auto area = seg.begin() + nwbuffers::kReply;
  std::copy_n(replyRecord.begin(), replySize, area);

  RegisterSet regs;
  regs.setAh(0xF2);
  regs.setAl(function);
  regs.cx = 4;
  regs.dx = replySize;
  regs.si = nwbuffers::kRequest;
  regs.di = nwbuffers::kReply;
  const RegisterSet out = callDos(regs);
  std::copy_n(area, replySize, replyRecord.begin());
  return out.al();
}

}  // namespace vx
