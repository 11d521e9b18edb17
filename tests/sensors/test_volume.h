#pragma once
// A volume as the recorder tests give it: named, with half its directory entries and half its blocks free.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/records.h"

namespace vx::testing {

inline VolumeInfo volume(std::string_view name, std::int32_t freeDirEntries, std::int32_t freeBlocks,
                         std::int32_t blockSize = 4096) {
  VolumeInfo v;
  const std::string padded = padRight(name, 16);
  std::copy(padded.begin(), padded.end(), v.name.begin());
  v.freeDirEntries = freeDirEntries;
  v.totalDirEntries = freeDirEntries * 2;
  v.freeBlocks = freeBlocks;
  v.totalBlocks = freeBlocks * 2;
  v.blockSize = blockSize;
  return v;
}

}  // namespace vx::testing
