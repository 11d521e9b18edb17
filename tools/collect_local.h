#pragma once
// This machine's figures: the processor times of /proc/stat, the established TCP connections of
// /proc/net/tcp and tcp6, and a mounted file system's statvfs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::collect {

struct CpuTimes {
  std::uint64_t idle = 0;
  std::uint64_t total = 0;
};

// The first line ("cpu  user nice system idle iowait irq softirq steal ..."), all processors together; none when
// the text holds no such line.
std::optional<CpuTimes> parseProcStat(std::string_view text);
// 100 x (1 - the idle share) between two readings, a whole number 0 to 100 (rounded half up); 0 when no time
// passed.
int utilizationBetween(const CpuTimes& before, const CpuTimes& after);

// Established connections (state 01) whose local port is one of ports, in the text of /proc/net/tcp or tcp6.
int countEstablished(std::string_view text, const std::vector<int>& ports);

struct VolumeBytes {
  std::uint64_t totalBytes = 0;
  std::uint64_t freeBytes = 0;  // what users may still write
  std::uint64_t files = 0;
  std::uint64_t freeFiles = 0;
};

// statvfs of the mount point; the reason when it fails.
std::optional<VolumeBytes> localVolume(const std::string& mountPoint, std::string& reason);
// The whole of a small file of /proc; none when it cannot be read.
std::optional<std::string> readProcFile(const std::string& path);

}  // namespace vx::collect
