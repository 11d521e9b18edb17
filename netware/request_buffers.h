#pragma once
// Where the request layer keeps its buffers in the program's data segment. Every request builds its buffers
// afresh at these offsets, so no request sees another's bytes.
#include <cstdint>

#include "platform/int21.h"

namespace vx::nwbuffers {

constexpr std::uint16_t kRequest = 0x0100;  // DS:SI: request buffer (E3h and F2h)
constexpr std::uint16_t kReply = 0x0200;    // ES:DI: reply buffer (E3h: size word first; F2h: the plain record)
// The largest reply a request may ask for: the rest of the segment after the reply buffer's size word.
constexpr std::uint32_t kReplyCapacity = DataSegment{}.bytes.size() - kReply - 2;

}  // namespace vx::nwbuffers
