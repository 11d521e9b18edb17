// Server and volume statistics: CPU utilization, connections in use, the volume table.
#include <cstring>

#include "netware/nw.h"
#include "platform/network/netware_layouts.h"

namespace vx {

namespace {
// The reply holds the count of connections in use at bytes 52 and 53, high byte first.
constexpr std::uint8_t kFileServerInformation = layouts::kFileServerInformation;
constexpr std::size_t kConnectionsInUseOffset = 52;

// Byte 7 of the reply is the utilization, returned as it stands (0 to 255).
constexpr std::uint8_t kMiscInformation = layouts::kMiscInformation;
constexpr std::size_t kUtilizationOffset = 7;

// NCP 17h subfunction E9h: Get Volume Information (NetWare 2), 16-bit counts high byte first.
namespace v2 {
constexpr std::uint8_t kFunction = layouts::kVolumeInformationFunction;
constexpr std::uint8_t kSubfunction = layouts::kVolumeInformationSubfunction;
// Counts in this record are 16 bits, so totals above 65535 blocks cannot be shown; the block size
// is not in the record and is fixed at 4096.
constexpr std::uint16_t kSize = layouts::kVolumeInformationRecord;
constexpr std::size_t kTotalBlocks = 10, kFreeBlocks = 12, kTotalDirEntries = 14, kFreeDirEntries = 16;
constexpr std::size_t kName = 24, kNameSize = 16;
constexpr std::int32_t kBlockSize = 4096;
}  // namespace v2

// NCP 16h subfunction 2Ch: Get Volume and Purge Information (NetWare 3), 32-bit counts low byte first.
namespace v3 {
constexpr std::uint8_t kFunction = layouts::kVolumePurgeInformationFunction;
constexpr std::uint8_t kSubfunction = layouts::kVolumePurgeInformationSubfunction;
constexpr std::uint16_t kSize = layouts::kVolumePurgeInformationRecord;
constexpr std::size_t kTotalBlocks = 0, kFreeBlocks = 4, kPurgeableBlocks = 8, kTotalDirEntries = 16;
constexpr std::size_t kFreeDirEntries = 20, kSectorsPerBlock = 28, kName = 30, kNameSize = 16;
// The block size is the record's sectors-per-block byte times 512: 8 sectors gives 4096.
constexpr std::int32_t kSectorSize = 512;
}  // namespace v3

// Reads four bytes low byte first: 10 00 00 00 gives 16. The caller keeps offset + 3 inside the
// record.
std::uint32_t littleEndian32(std::span<const std::uint8_t> record, std::size_t offset) {
  return static_cast<std::uint32_t>(record[offset]) | static_cast<std::uint32_t>(record[offset + 1]) << 8 |
         static_cast<std::uint32_t>(record[offset + 2]) << 16 | static_cast<std::uint32_t>(record[offset + 3]) << 24;
}

// Two bytes high byte first: 01 00 gives 256; the result is never negative.
std::int32_t hiLo16(std::span<const std::uint8_t> record, std::size_t offset) {
  return static_cast<std::int32_t>(hiLoValue(record.subspan(offset, 2)));
}

// Takes the name up to its first zero byte, pads it with padRight to the array's size and copies
// exactly that many bytes, so the array holds no terminating zero.
void setName(VolumeInfo& volume, std::span<const std::uint8_t> field) {
  const std::string name = padRight(textBeforeNul(field), volume.name.size());
  std::memcpy(volume.name.data(), name.data(), volume.name.size());
}
}  // namespace

// Asked through the long form with DS and ES addressing the data segment.
int NetWare::getCpuUtilization() {
  // The long form is used here, the short form for the connection count.
  const ServerReply r = exchange(kMiscInformation, layouts::kMiscInformationArea, true);
  if (r.completionCode != 0) return -1;
  return r.reply[kUtilizationOffset];
}

std::int32_t NetWare::getConnectionsInUse() {
  const ServerReply r = serverRequest(kFileServerInformation, layouts::kFileServerInformationArea);
  if (r.completionCode != 0) return -1;
  // Bytes 00 2A at offsets 52 and 53 give 42.
  return static_cast<std::int32_t>(hiLoValue(std::span(r.reply).subspan(kConnectionsInUseOffset, 2)));
}

// Volume numbers 0 to 7 in order; the first refused number ends the fill, leaving the later entries as the
// caller cleared them.
int NetWare::getVolumeStats(VolumeTable& volumes) { return getVolumeStats(volumes, isNetWare3()); }

int NetWare::getVolumeStats(VolumeTable& volumes, bool netWare3) {
  for (int n = 0; n < 8; ++n) {
    VolumeInfo& volume = volumes[static_cast<std::size_t>(n)];
    const auto number = static_cast<std::uint8_t>(n);
    // The 32-bit request is chosen when either the caller's flag or wideVolumes_ says so.
    if (netWare3 || wideVolumes_) {
      std::array<std::uint8_t, v3::kSize> record{};
      // The zeroed record is copied into the reply buffer before the call and back after it; a
      // nonzero code returns -1 at once, leaving earlier volumes filled.
      if (ncpRequest(v3::kFunction, v3::kSubfunction, number, v3::kSize, record) != 0) return -1;
      const std::span<const std::uint8_t> r(record);
      setName(volume, r.subspan(v3::kName, v3::kNameSize));
      volume.freeDirEntries = static_cast<std::int32_t>(littleEndian32(r, v3::kFreeDirEntries));
      volume.totalDirEntries = static_cast<std::int32_t>(littleEndian32(r, v3::kTotalDirEntries));
      // Purgeable blocks count as free: 100 free and 20 purgeable show 120. The sum is taken in 32
      // unsigned bits before the cast.
      volume.freeBlocks =
          static_cast<std::int32_t>(littleEndian32(r, v3::kFreeBlocks) + littleEndian32(r, v3::kPurgeableBlocks));
      volume.totalBlocks = static_cast<std::int32_t>(littleEndian32(r, v3::kTotalBlocks));
      volume.blockSize = record[v3::kSectorsPerBlock] * v3::kSectorSize;
    } else {
      std::array<std::uint8_t, v2::kSize> record{};
      if (ncpRequest(v2::kFunction, v2::kSubfunction, number, v2::kSize, record) != 0) return -1;
      const std::span<const std::uint8_t> r(record);
      setName(volume, r.subspan(v2::kName, v2::kNameSize));
      volume.totalBlocks = hiLo16(r, v2::kTotalBlocks);
      volume.freeBlocks = hiLo16(r, v2::kFreeBlocks);
      volume.totalDirEntries = hiLo16(r, v2::kTotalDirEntries);
      volume.freeDirEntries = hiLo16(r, v2::kFreeDirEntries);
      volume.blockSize = v2::kBlockSize;
    }
  }
  // 0 only once all eight volume numbers have answered.
  return 0;
}

}  // namespace vx
