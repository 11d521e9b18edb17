#pragma once
// The records the subsystems share: settings, sensors, monitored servers, volumes, where help lives.
#include <array>
#include <cstdint>
#include <string>

namespace vx {

struct SettingsRecord {
  float dirEntriesWarning = 0;
  float diskSpaceWarning = 0;
  float dirEntriesAlarm = 0;
  float diskSpaceAlarm = 0;
  float cpuWarning = 0;
  float cpuAlarm = 0;
  float refreshSeconds = 0;
  float sampleSeconds = 0;
  friend bool operator==(const SettingsRecord&, const SettingsRecord&) = default;
};

// Text fields hold their bytes as stored: blank-padded, or zero bytes when the record was never written.
struct SensorRecord {
  std::array<char, 10> title{};
  std::array<char, 50> command{};
  friend bool operator==(const SensorRecord&, const SensorRecord&) = default;
};

struct ServerSlot {
  double utilizationSum = 0;
  std::int32_t sampleCount = 0;  // wide enough for years of passes; no file stores it
  std::string name = std::string(8, ' ');  // first eight characters of the server's name, blank-padded
  std::string wholeName;                    // the whole name as the server gave it; empty: as `name`
  float connectionsInUse = 0;               // -1 when the query failed
  float connectionId = 0;                   // 1-8; 0 for the demo servers
};

struct VolumeInfo {
  std::array<char, 16> name{};  // blank-padded; 16 zero bytes when no volume
  std::int32_t freeDirEntries = 0;
  std::int32_t totalDirEntries = 0;
  std::int32_t freeBlocks = 0;
  std::int32_t totalBlocks = 0;
  std::int32_t blockSize = 0;
  friend bool operator==(const VolumeInfo&, const VolumeInfo&) = default;
};
using VolumeTable = std::array<VolumeInfo, 8>;

// The servers being monitored: slots 1 to 8 (element 0 unused), count of them in use.
struct ServerTable {
  std::array<ServerSlot, 9> slots{};
  int count = 0;
};

struct HelpSource {
  std::int16_t inWindow = 1;
  std::int16_t perScreenFiles = 0;
  std::string fileName = std::string(12, ' ');
  std::string directory = std::string(52, ' ');
  std::string extension = std::string(4, ' ');
};

// Text helpers for fixed fields.
std::string trimRight(std::string_view text);                 // trailing blanks removed
std::string padRight(std::string_view text, std::size_t width);  // blank-padded or cut to width

}  // namespace vx
