#pragma once
// What vxcollect writes: the network description the monitor reads, every server as version 5 (a server of
// today), and the file written whole and renamed into place.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx::collect {

struct VolumeFigures {
  std::string name;  // as written: 1-15 characters
  std::uint32_t totalBlocks = 0;
  std::uint32_t freeBlocks = 0;
  std::uint32_t totalDirEntries = 0;
  std::uint32_t freeDirEntries = 0;
  int sectorsPerBlock = 8;
};

struct ServerFigures {
  std::string name;
  bool down = false;
  int connections = 0;               // 0 to 65535
  std::optional<int> utilization;    // 0 to 100; none: the reading did not come back
  std::vector<VolumeFigures> volumes;  // at most five
};

// Block counts of a volume: the block size (in sectors of 512 bytes, 8 at least, as on the servers the monitor
// was made for) is the smallest that brings both figures to 2147483647 or below. A volume past 255 sectors a
// block (about 280 TB) keeps the largest block size and both figures scaled alike, so its free share holds.
struct BlockCounts {
  std::uint32_t totalBlocks = 0;
  std::uint32_t freeBlocks = 0;
  int sectorsPerBlock = 8;
};
BlockCounts blockCounts(std::uint64_t totalBytes, std::uint64_t freeBytes);
// Directory entries (inodes) past 2147483647 are scaled alike to fit.
std::pair<std::uint32_t, std::uint32_t> entryCounts(std::uint64_t total, std::uint64_t free);

// Volume names for mount points: the last part in capitals ("/" is ROOT), 15 characters at most, characters the
// description refuses written as "_", each name unique on its server ("DATA", "DATA2").
std::vector<std::string> volumeNames(const std::vector<std::string>& mountPoints);

// The description text, connections numbered 1 on in the given order.
std::string descriptionText(const std::vector<ServerFigures>& servers, const std::string& configName);

// Writes text whole to a new file of its own in path's folder and renames it over path. Nothing already at a
// temporary name is ever opened, so a link or FIFO there is never written through. The reason when it fails.
bool writeWhole(const std::string& path, const std::string& text, std::string& reason);

}  // namespace vx::collect
