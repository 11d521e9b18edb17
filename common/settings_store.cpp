/*
 * Keeps the settings record and six sensor records in two fixed-record files under the shared
 * status's home directory. The encode and decode functions turn a record into its byte image and
 * back. For settings, that image is eight 4-byte singles, lowest byte first, in fieldsOf order;
 * for a sensor, it is the 10 title bytes followed by the 50 command bytes. SettingsStore's load
 * methods read these images through files::readRecord into its public settings and sensors
 * members, and the save methods write the members back: settings as record 1, sensor n as record
 * n. Defaults are applied only on load, so a save after a load writes the defaulted values.
 */
#include "common/settings_store.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vx {

namespace {

constexpr const char* kSettingsFile = kSettingsFileName;
constexpr const char* kSensorsFile = kSensorsFileName;
constexpr int kSensorCount = 6;

// Byte order is fixed by the shifts rather than by the host: 1.0F (bits 0x3F800000) is stored as
// 00 00 80 3F.
void putSingle(std::uint8_t* at, float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

float getSingle(const std::uint8_t* at) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  return std::bit_cast<float>(bits);
}

// The record's fields in file order, offset 0, 4, ... 28.
std::array<float*, 8> fieldsOf(SettingsRecord& r) {
  return {&r.dirEntriesWarning, &r.diskSpaceWarning, &r.dirEntriesAlarm, &r.diskSpaceAlarm,
          &r.cpuWarning,        &r.cpuAlarm,         &r.refreshSeconds,  &r.sampleSeconds};
}

// Indexed like fieldsOf, so index 6, refreshSeconds, defaults to 3 and index 7, sampleSeconds, to
// 300.
constexpr std::array<float, 8> kDefaults = {0.25F, 0.25F, 0.12F, 0.12F, 60.0F, 85.0F, 3.0F, 300.0F};

}  // namespace

std::array<std::uint8_t, kSettingsRecordBytes> encodeSettings(const SettingsRecord& record) {
  std::array<std::uint8_t, kSettingsRecordBytes> bytes{};
  // fieldsOf needs a mutable record, so it is given a local copy and the caller's record is left
  // untouched.
  SettingsRecord copy = record;
  const auto fields = fieldsOf(copy);
  for (std::size_t i = 0; i < fields.size(); ++i) putSingle(bytes.data() + 4 * i, *fields[i]);
  return bytes;
}

SettingsRecord decodeSettings(std::span<const std::uint8_t, kSettingsRecordBytes> bytes) {
  SettingsRecord record;
  const auto fields = fieldsOf(record);
  for (std::size_t i = 0; i < fields.size(); ++i) *fields[i] = getSingle(bytes.data() + 4 * i);
  return record;
}

SettingsRecord withDefaults(SettingsRecord record) {
  // Only a field of exactly 0 takes its default; negative or tiny values are the operator's own.
  const auto fields = fieldsOf(record);
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (*fields[i] == 0) *fields[i] = kDefaults[i];
  return record;
}

std::array<std::uint8_t, kSensorRecordBytes> encodeSensor(const SensorRecord& record) {
  std::array<std::uint8_t, kSensorRecordBytes> bytes{};
  std::memcpy(bytes.data(), record.title.data(), record.title.size());
  // The command starts right after the title, at byte 10, and fills the remaining 50 of the 60
  // bytes.
  std::memcpy(bytes.data() + record.title.size(), record.command.data(), record.command.size());
  return bytes;
}

SensorRecord decodeSensor(std::span<const std::uint8_t, kSensorRecordBytes> bytes) {
  SensorRecord record;
  std::memcpy(record.title.data(), bytes.data(), record.title.size());
  std::memcpy(record.command.data(), bytes.data() + record.title.size(), record.command.size());
  return record;
}

files::FileStatus SettingsStore::loadSettings() {
  std::array<std::uint8_t, kSettingsRecordBytes> bytes{};
  // A record the file does not hold reads as zeros, so a missing or empty file gives every default.
  const files::FileStatus status = files::readRecord(status_.homeDir + kSettingsFile, kSettingsRecordBytes, 1, bytes);
  // settings is assigned whatever the status reports, and the status is returned for the caller to
  // judge.
  settings = withDefaults(decodeSettings(bytes));
  return status;
}

files::FileStatus SettingsStore::saveSettings() {
  const auto bytes = encodeSettings(settings);
  return files::writeRecord(status_.homeDir + kSettingsFile, kSettingsRecordBytes, 1, bytes);
}

files::FileStatus SettingsStore::loadSensors() {
  const std::string path = status_.homeDir + kSensorsFile;
  for (int n = 1; n <= kSensorCount; ++n) {
    std::array<std::uint8_t, kSensorRecordBytes> bytes{};
    const files::FileStatus status = files::readRecord(path, kSensorRecordBytes, n, bytes);
    // Loading stops at the first failing record: sensors read before it have already been
    // replaced, and later ones keep their old values.
    if (!status.ok()) return status;
    sensors[static_cast<std::size_t>(n)] = decodeSensor(bytes);
  }
  return {};
}

files::FileStatus SettingsStore::saveSensor(int n) {
  // Numbers outside 1 to 6 write nothing and return status 1.
  if (n < 1 || n > kSensorCount) return files::FileStatus{1, "no such sensor"};
  const auto bytes = encodeSensor(sensors[static_cast<std::size_t>(n)]);
  return files::writeRecord(status_.homeDir + kSensorsFile, kSensorRecordBytes, n, bytes);
}

bool SettingsStore::sensorDefined(int n) const {
  if (n < 1 || n > kSensorCount) return false;
  const auto& command = sensors[static_cast<std::size_t>(n)].command;
  const std::string_view text(command.data(), command.size());
  // trimRight removes only blanks, so an all-blank command is caught here, while 50 zero bytes
  // survive the trim and are caught by the next check.
  if (trimRight(text).empty()) return false;
  return !std::all_of(command.begin(), command.end(), [](char c) { return c == '\0'; });
}

}  // namespace vx
