/*
 * Builds the text of the recorder's files: the date, the time, the mmddyy file name and the two
 * comma-separated record lines. Each line starts with the quoted date and time, then adds fields
 * per server or per volume. Names come from fixed fields cut at their first zero byte, with
 * trailing blanks removed. Every number is written by numberText and followed by one blank.
 */
#include "sensors/record_lines.h"

#include <cstdio>

#include "common/numbers.h"

namespace vx {

namespace {

// Every number in a record: its text with the sign position, then one blank.
std::string field(double value, Precision precision) { return numberText(value, precision) + ' '; }

std::string twoDigits(int n) {
  char buffer[8];
  // The double remainder keeps any int in 00-99, negatives included: -3 gives 97, and 1992 gives
  // 92.
  std::snprintf(buffer, sizeof buffer, "%02d", ((n % 100) + 100) % 100);
  return buffer;
}

// A fixed text field as written: up to its first zero byte, trailing blanks removed.
std::string fieldText(std::string_view text) { return trimRight(text.substr(0, text.find('\0'))); }

std::string quotedDateTime(const LocalTime& t) {
  return '"' + recordDate(t) + "\",\"" + recordTime(t) + '"';
}

}  // namespace

std::string recordDate(const LocalTime& t) {
  char buffer[16];
  // Each remainder caps its field's digits, so even odd values fit the 16-byte buffer; 12 December
  // 1992 gives 12-12-1992.
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
  return buffer;
}

std::string recordTime(const LocalTime& t) {
  return twoDigits(t.hour) + ':' + twoDigits(t.minute) + ':' + twoDigits(t.second);
}

std::string recordFileName(const LocalTime& t, std::string_view extension) {
  // The year passes through twoDigits as well, so only its last two digits name the file.
  return twoDigits(t.month) + twoDigits(t.day) + twoDigits(t.year) + '.' + std::string(extension);
}

std::string utilizationLine(const LocalTime& t, std::span<const RecordedServer> servers) {
  std::string line = quotedDateTime(t);
  for (const RecordedServer& s : servers) {
    // A server flagged netWare3 records an average of 0 whatever its sums hold.
    const std::int64_t average = s.netWare3 ? 0 : averageUtilization(s.utilizationSum, s.sampleCount);
    line += ",\"" + fieldText(s.name) + "\",";
    line += field(static_cast<double>(average), Precision::Double);
    line += ',';
    line += field(s.connectionsInUse, Precision::Single);
  }
  return line + "\r\n";
}

std::string volumeLine(const LocalTime& t, const RecordedServer& server, const VolumeTable& volumes) {
  std::string line = quotedDateTime(t) + ',' + fieldText(server.name) + ',';
  line += field(server.connectionsInUse, Precision::Single);
  for (std::size_t v = 0; v < 5; ++v) {
    const VolumeInfo& volume = volumes[v];
    // A volume whose name starts with a zero byte adds nothing, not even its commas, so lines can
    // carry fewer fields.
    if (volume.name[0] == '\0') continue;
    line += ',' + fieldText(std::string_view(volume.name.data(), volume.name.size())) + ',';
    line += field(volume.freeDirEntries, Precision::Double);
    line += ',';
    line += field(megabytes(volume.freeBlocks, volume.blockSize), Precision::Double);
  }
  return line + "\r\n";
}

}  // namespace vx
