// The simulated servers and volumes of demo mode.
#include <cstdio>
#include <string>

#include "common/numbers.h"
#include "core/monitor.h"
#include "core/program.h"

namespace vx {

namespace {

constexpr int kDemoServers = 4;
constexpr int kDemoIntroductionScreen = 12;

struct DemoVolume {
  const char* name;
  std::int32_t totalDirEntries;
  std::int32_t totalBlocks;
};
constexpr DemoVolume kSysVolume{"SYS", 7572, 25000};
constexpr DemoVolume kDataVolume{"VOL", 25088, 75000};
constexpr std::int32_t kDemoBlockSize = 4096;

}  // namespace

// splitmix64: a fixed starting state and no seeding from the clock, so every run shows the same figures.
double DemoRandom::next() {
  state_ += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

void Monitor::buildDemoServers(bool showIntroduction) {
  if (showIntroduction) {
    const IdleCloseScope idleClose(prog_.windows);
    prog_.help.showHelp(kDemoIntroductionScreen, prog_.status.helpSource);
  }
  for (int i = 1; i <= kDemoServers; ++i) {
    ServerSlot slot;
    slot.name = padRight("FS" + std::to_string(i), 8);
    prog_.servers.slots[static_cast<std::size_t>(i)] = slot;
  }
  prog_.servers.count = kDemoServers;
}

void Monitor::fillDemoVolumes() {
  // Ten draws in this order: each volume's free directory entries, then its free blocks.
  const auto wholeUpTo = [this](std::int32_t n) {
    return static_cast<std::int32_t>(roundHalfEven(random.next() * n));
  };
  for (int v = 0; v <= 4; ++v) {
    const DemoVolume& kind = v == 0 ? kSysVolume : kDataVolume;
    VolumeInfo& vol = volumes[static_cast<std::size_t>(v)];
    const std::string name = v == 0 ? std::string(kind.name) : kind.name + std::to_string(v);
    const std::string padded = padRight(name, vol.name.size());
    std::copy(padded.begin(), padded.end(), vol.name.begin());
    vol.freeDirEntries = wholeUpTo(kind.totalDirEntries);
    vol.totalDirEntries = kind.totalDirEntries;
    vol.freeBlocks = wholeUpTo(kind.totalBlocks);
    vol.totalBlocks = kind.totalBlocks;
    vol.blockSize = kDemoBlockSize;
  }
}

}  // namespace vx
