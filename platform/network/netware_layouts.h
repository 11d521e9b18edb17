#pragma once
// The NetWare requests the system makes, their numbers and the sizes of their reply layouts, shared by the
// system's requests and the emulated shell's answers.
#include <cstdint>

namespace vx::layouts {

// Subfunctions of the file server request (E3h).
constexpr std::uint8_t kFileServerInformation = 0x11;
constexpr std::uint8_t kMiscInformation = 0xE8;
constexpr std::uint8_t kCheckConsolePrivileges = 0xC8;
// NCP function and subfunction of the two volume requests.
constexpr std::uint8_t kVolumeInformationFunction = 0x17, kVolumeInformationSubfunction = 0xE9;
constexpr std::uint8_t kVolumePurgeInformationFunction = 0x16, kVolumePurgeInformationSubfunction = 0x2C;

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
