// Pending implementation (core work): bodies below only keep the build linking.
#include "core/settings_store.h"
#include "core/program.h"
namespace vx {
std::array<std::uint8_t, kSettingsRecordBytes> encodeSettings(const SettingsRecord&) { return {}; }
SettingsRecord decodeSettings(std::span<const std::uint8_t, kSettingsRecordBytes>) { return {}; }
std::array<std::uint8_t, kSensorRecordBytes> encodeSensor(const SensorRecord&) { return {}; }
SensorRecord decodeSensor(std::span<const std::uint8_t, kSensorRecordBytes>) { return {}; }
files::FileStatus SettingsStore::loadSettings() { return {}; }
files::FileStatus SettingsStore::saveSettings() { return {}; }
files::FileStatus SettingsStore::loadSensors() { return {}; }
files::FileStatus SettingsStore::saveSensor(int) { return {}; }
bool SettingsStore::sensorDefined(int) const { return false; }
}  // namespace vx
