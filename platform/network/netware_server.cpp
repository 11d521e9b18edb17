// Reply encoders and the described server.
#include "platform/network/netware_server.h"

#include <algorithm>

namespace vx {

namespace {
// Fields are written at their stated offsets into a zeroed reply.
class ReplyWriter {
 public:
  // Every byte starts at zero, so whatever a reply leaves unwritten, such as reserved bytes and
  // the padding after text, goes out as zero.
  explicit ReplyWriter(std::size_t size) : bytes_(size, 0) {}
  void byte(std::size_t at, std::uint8_t v) { bytes_[at] = v; }
  // High byte first: 0x1234 is written as 12 34.
  void hiLo16(std::size_t at, std::uint16_t v) {
    bytes_[at] = static_cast<std::uint8_t>(v >> 8);
    bytes_[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
  }
  // Two high-first halves, high half first: 0x00010002 is written as 00 01 00 02.
  void hiLo32(std::size_t at, std::uint32_t v) {
    hiLo16(at, static_cast<std::uint16_t>(v >> 16));
    hiLo16(at + 2, static_cast<std::uint16_t>(v & 0xFFFF));
  }
  // Low byte first, the order of the purge record: 0x12345678 is written as 78 56 34 12.
  void loHi32(std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  // Text in a NUL-padded field; one byte is always left for the NUL.
  void text(std::size_t at, std::size_t fieldSize, const std::string& s) {
    // At most fieldSize - 1 bytes are copied, and the byte after them is still zero from
    // construction. A 20-character name in a 16-byte field keeps its first 15 characters and its
    // NUL.
    const std::size_t n = std::min(s.size(), fieldSize - 1);
    std::copy_n(s.begin(), n, bytes_.begin() + static_cast<std::ptrdiff_t>(at));
  }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};
}  // namespace

std::vector<std::uint8_t> encodeFileServerInformation(const FileServerInformation& info) {
  // Sized to the 128 bytes a server fills, not the 130-byte area the request asks for.
  ReplyWriter w(layouts::kFileServerInformationReply);
  w.text(0, 48, info.name);
  w.byte(48, info.version);
  w.byte(49, info.subversion);
  w.hiLo16(50, info.maxConnections);
  w.hiLo16(52, info.connectionsInUse);
  w.hiLo16(54, info.maxVolumes);
  // Bytes 56 to 58 are left zero; the peak count is written at 59 and 60.
  w.hiLo16(59, info.peakConnectionsUsed);
  return w.take();
}

std::vector<std::uint8_t> encodeMiscInformation(const MiscInformation& info) {
  ReplyWriter w(layouts::kMiscInformationArea);
  w.hiLo32(0, info.elapsedTicks);
  w.byte(4, info.processorType);
  w.byte(6, info.serviceProcesses);
  w.byte(7, info.utilization);
  return w.take();
}

std::vector<std::uint8_t> encodeVolumeInformation(const VolumeInformation& info) {
  ReplyWriter w(layouts::kVolumeInformationRecord);
  w.hiLo32(0, info.elapsedTicks);
  w.byte(4, info.volume);
  w.byte(5, info.volume);  // logical drive number
  w.hiLo16(6, info.sectorsPerBlock);
  w.hiLo16(8, 0);  // starting block
  w.hiLo16(10, info.totalBlocks);
  w.hiLo16(12, info.freeBlocks);
  w.hiLo16(14, info.totalDirEntries);
  w.hiLo16(16, info.freeDirEntries);
  // The description keeps free entries at most total, and capping both at 65535 keeps that order,
  // so this never wraps. Total 70000 and free 100 become 65535 and 100, which gives 65435.
  w.hiLo16(18, static_cast<std::uint16_t>(info.totalDirEntries - info.freeDirEntries));  // most entries used
  w.byte(23, info.mounted ? 1 : 0);
  w.text(24, 16, info.name);
  return w.take();
}

std::vector<std::uint8_t> encodeVolumePurgeInformation(const VolumePurgeInformation& info) {
  ReplyWriter w(layouts::kVolumePurgeInformationRecord);
  w.loHi32(0, info.totalBlocks);
  w.loHi32(4, info.freeBlocks);
  w.loHi32(8, info.purgeableBlocks);
  w.loHi32(12, info.notYetPurgeableBlocks);
  w.loHi32(16, info.totalDirEntries);
  w.loHi32(20, info.freeDirEntries);
  w.byte(28, info.sectorsPerBlock);
  // Capped at 15 to match the characters the 16-byte name field keeps before its NUL.
  w.byte(29, static_cast<std::uint8_t>(std::min<std::size_t>(info.name.size(), 15)));  // name length
  w.text(30, 16, info.name);
  return w.take();
}

// Only a number and down = true are set, so every request to it fails. The single utilization
// value keeps the list non-empty as the description requires.
DescribedServer DescribedServer::vanished(int number) {
  ConnectionDescription d;
  d.number = number;
  d.utilization = {0};
  d.down = true;
  return DescribedServer(std::move(d));
}

const VolumeDescription* DescribedServer::volume(std::uint8_t number) const {
  for (const VolumeDescription& v : d_.volumes)
    if (v.number == number) return &v;
  return nullptr;
}

ServerAnswer DescribedServer::fileServerInformation() const {
  // A down or failing server gives an answer left at its default values, with no reply bytes.
  if (d_.down || d_.fail.info) return {};
  FileServerInformation info;
  info.name = d_.server;
  info.version = d_.version;
  // At least 250 and never below the connections in use: 300 in use gives 300.
  info.maxConnections = std::max<std::uint16_t>(250, d_.connectionsInUse);
  info.connectionsInUse = d_.connectionsInUse;
  info.maxVolumes = 32;
  info.peakConnectionsUsed = d_.connectionsInUse;
  return {completion::kSuccess, encodeFileServerInformation(info)};
}

ServerAnswer DescribedServer::miscInformation() {
  if (d_.down || d_.fail.misc) return {};
  MiscInformation info;
  info.processorType = 2;  // 80386
  info.serviceProcesses = 4;
  // The values come in turn and then start over: [10, 50, 90] answers 10, 50, 90, 10. The turn is
  // wrapped by the list size, so it never grows past the list.
  info.utilization = d_.utilization[utilizationTurn_ % d_.utilization.size()];
  utilizationTurn_ = (utilizationTurn_ + 1) % d_.utilization.size();
  return {completion::kSuccess, encodeMiscInformation(info)};
}

ServerAnswer DescribedServer::volumeInformation(std::uint8_t number) const {
  if (d_.down || d_.fail.volumes) return {};
  const VolumeDescription* v = volume(number);
  // A volume number the description does not list gets this code and no reply bytes.
  if (v == nullptr) return {completion::kNoSuchVolume, {}};
  VolumeInformation info;
  info.volume = number;
  // The 16-bit reply of a version 3 server tops its figures at 65535.
  const auto field = [](std::uint32_t n) { return static_cast<std::uint16_t>(std::min<std::uint32_t>(n, 0xFFFF)); };
  info.totalBlocks = field(v->totalBlocks);
  info.freeBlocks = field(v->freeBlocks);
  info.totalDirEntries = field(v->totalDirEntries);
  info.freeDirEntries = field(v->freeDirEntries);
  info.name = v->name;
  return {completion::kSuccess, encodeVolumeInformation(info)};
}

// Only servers of version 3 and later know this request.
ServerAnswer DescribedServer::volumePurgeInformation(std::uint8_t number) const {
  if (d_.down || d_.fail.volumes) return {};
  // Versions below 3 refuse the request; version 3 and every later version answer it.
  if (d_.version < 3) return {completion::kUnknownRequest, {}};
  const VolumeDescription* v = volume(number);
  if (v == nullptr) return {completion::kNoSuchVolume, {}};
  VolumePurgeInformation info;
  info.totalBlocks = v->totalBlocks;
  info.freeBlocks = v->freeBlocks;
  info.purgeableBlocks = v->purgeableBlocks;
  info.totalDirEntries = v->totalDirEntries;
  info.freeDirEntries = v->freeDirEntries;
  info.sectorsPerBlock = v->sectorsPerBlock;
  info.name = v->name;
  return {completion::kSuccess, encodeVolumePurgeInformation(info)};
}

// Gives only a completion code, with no reply bytes; being down or failing "rights" outranks the
// described console rights.
std::uint8_t DescribedServer::checkConsolePrivileges() const {
  if (d_.down || d_.fail.rights) return completion::kFailure;
  return d_.consoleRights ? completion::kSuccess : completion::kNoConsoleRights;
}

}  // namespace vx
