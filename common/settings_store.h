#pragma once
// VANTORIX.CFG (one 32-byte settings record) and SENSORS.CFG (six 60-byte sensor records) in the home
// directory, and the in-memory copies that are authoritative after start-up.
#include <array>
#include <cstdint>

#include "common/records.h"
#include "common/shared_status.h"
#include "platform/files.h"

namespace vx {

inline constexpr const char* kSettingsFileName = "VANTORIX.CFG";
inline constexpr const char* kSensorsFileName = "SENSORS.CFG";
inline constexpr std::size_t kSettingsRecordBytes = 32;
inline constexpr std::size_t kSensorRecordBytes = 60;
std::array<std::uint8_t, kSettingsRecordBytes> encodeSettings(const SettingsRecord& record);
SettingsRecord decodeSettings(std::span<const std::uint8_t, kSettingsRecordBytes> bytes);
// The record as the program uses it: a field of exactly 0 takes its default, any other value is kept.
SettingsRecord withDefaults(SettingsRecord record);
std::array<std::uint8_t, kSensorRecordBytes> encodeSensor(const SensorRecord& record);
SensorRecord decodeSensor(std::span<const std::uint8_t, kSensorRecordBytes> bytes);

class SettingsStore {
 public:
  explicit SettingsStore(const SharedStatus& status) : status_(status) {}

  SettingsRecord settings;
  std::array<SensorRecord, 7> sensors{};  // 1 to 6; element 0 unused

  files::FileStatus loadSettings();  // reads record 1 and applies the defaults field by field
  files::FileStatus saveSettings();
  files::FileStatus loadSensors();
  files::FileStatus saveSensor(int n);
  // A sensor is empty when its command without trailing blanks is empty or 50 zero bytes.
  bool sensorDefined(int n) const;

 private:
  const SharedStatus& status_;  // the home directory the two files live in
};

}  // namespace vx
