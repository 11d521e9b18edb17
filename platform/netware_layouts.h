#pragma once
// Sizes of the NetWare reply layouts, shared by the system's requests and the emulated shell's answers.
#include <cstdint>

namespace vx::layouts {

// E3h subfunction 11h, Get File Server Information: the reply area a request asks for, and the bytes of it
// a server fills (the rest is reserved).
constexpr std::uint16_t kFileServerInformationArea = 130;
constexpr std::uint16_t kFileServerInformationReply = 128;
// E3h subfunction E8h, Get File Server Misc Information: the reply area.
constexpr std::uint16_t kMiscInformationArea = 56;
// NCP 17h subfunction E9h, Get Volume Information (NetWare 2): the reply record.
constexpr std::uint16_t kVolumeInformationRecord = 40;
// NCP 16h subfunction 2Ch, Get Volume and Purge Information (NetWare 3): the reply record.
constexpr std::uint16_t kVolumePurgeInformationRecord = 46;

}  // namespace vx::layouts
