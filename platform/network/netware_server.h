#pragma once
// A file server as the emulated NetWare shell sees it: one connection of the network description, answering
// the requests the shell passes on with a completion code and the reply bytes. Each reply layout has one
// encoder; the typed records below are what the encoders take.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/network/netware_description.h"
#include "platform/network/netware_layouts.h"

namespace vx {

// Completion codes the servers answer with (AL after the call); 0 is success.
namespace completion {
constexpr std::uint8_t kSuccess = 0x00;
constexpr std::uint8_t kNoSuchVolume = 0x98;
constexpr std::uint8_t kNoConsoleRights = 0xC6;
constexpr std::uint8_t kUnknownRequest = 0xFB;
constexpr std::uint8_t kFailure = 0xFF;  // the server does not answer, or refuses the request
}  // namespace completion

// E3h subfunction 11h: Get File Server Information.
struct FileServerInformation {
  std::string name;  // up to 47 characters
  std::uint8_t version = 0;
  std::uint8_t subversion = 0;
  std::uint16_t maxConnections = 0;
  std::uint16_t connectionsInUse = 0;
  std::uint16_t maxVolumes = 0;
  std::uint16_t peakConnectionsUsed = 0;
};

// E3h subfunction E8h: Get File Server Misc Information.
struct MiscInformation {
  std::uint32_t elapsedTicks = 0;
  std::uint8_t processorType = 0;
  std::uint8_t serviceProcesses = 0;
  std::uint8_t utilization = 0;  // percent
};

// NCP 17h subfunction E9h: Get Volume Information.
struct VolumeInformation {
  std::uint32_t elapsedTicks = 0;
  std::uint8_t volume = 0;
  std::uint16_t sectorsPerBlock = 8;
  std::uint16_t totalBlocks = 0;
  std::uint16_t freeBlocks = 0;
  std::uint16_t totalDirEntries = 0;
  std::uint16_t freeDirEntries = 0;
  bool mounted = true;
  std::string name;  // up to 15 characters
};

// NCP 16h subfunction 2Ch: Get Volume and Purge Information.
struct VolumePurgeInformation {
  std::uint32_t totalBlocks = 0;
  std::uint32_t freeBlocks = 0;
  std::uint32_t purgeableBlocks = 0;
  std::uint32_t notYetPurgeableBlocks = 0;
  std::uint32_t totalDirEntries = 0;
  std::uint32_t freeDirEntries = 0;
  std::uint8_t sectorsPerBlock = 8;
  std::string name;  // up to 15 characters
};

// Reply encoders, one per layout: the bytes exactly as the server sends them.
std::vector<std::uint8_t> encodeFileServerInformation(const FileServerInformation& info);
std::vector<std::uint8_t> encodeMiscInformation(const MiscInformation& info);
std::vector<std::uint8_t> encodeVolumeInformation(const VolumeInformation& info);
std::vector<std::uint8_t> encodeVolumePurgeInformation(const VolumePurgeInformation& info);

// A server's answer to one request: the completion code, and on success the reply bytes.
struct ServerAnswer {
  std::uint8_t completionCode = completion::kFailure;
  std::vector<std::uint8_t> reply;
};

// A server answering from one connection of the network description. Utilization values are answered in
// turn, one per request, starting again after the last.
class DescribedServer {
 public:
  explicit DescribedServer(ConnectionDescription description) : d_(std::move(description)) {}
  // A connection that was in use and is no longer described: every request fails, as to a server that is
  // down.
  static DescribedServer vanished(int number);

  ServerAnswer fileServerInformation() const;
  ServerAnswer miscInformation();
  ServerAnswer volumeInformation(std::uint8_t volume) const;
  ServerAnswer volumePurgeInformation(std::uint8_t volume) const;
  std::uint8_t checkConsolePrivileges() const;

 private:
  const VolumeDescription* volume(std::uint8_t number) const;

  ConnectionDescription d_;
  std::size_t utilizationTurn_ = 0;
};

}  // namespace vx
