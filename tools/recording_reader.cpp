/*
 * Reads the recorder's CPU utilization and volume files into records, one CR LF line per record.
 * readLines splits the contents into lines, checks the CR LF and hands each line to a line reader.
 * The reader splits the line into comma-separated fields, reads the quoted date and time stamp,
 * then reads groups of three fields. A line that fails any check becomes a LineWarning naming
 * file, line and reason, and reading goes on with the next line. The Recording overloads collect
 * records and warnings into one Recording.
 */
#include "tools/recording_reader.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "platform/calendar.h"
#include "platform/visible_text.h"

namespace vx::tools {

namespace {

// A name quoted in a warning: no more of it than a warning line can show.
std::string shortName(std::string_view name) { return std::string(name.substr(0, 200)); }

struct Field {
  std::string_view text;  // without the quotes of a quoted field
  bool quoted = false;
};

// A line's comma-separated fields. A quoted field runs to the next double quote and must be followed by a comma
// or the end; an unquoted field holds no double quote.
std::optional<std::vector<Field>> splitFields(std::string_view line) {
  std::vector<Field> fields;
  std::size_t i = 0;
  while (true) {
    // "\"ab\",x" gives a quoted ab, then an unquoted x; a quote cannot be written inside a quoted
    // field, as the first quote after it closes the field.
    if (i < line.size() && line[i] == '"') {
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      fields.push_back(Field{line.substr(i + 1, close - i - 1), true});
      i = close + 1;
      if (i == line.size()) return fields;
      if (line[i] != ',') return std::nullopt;
      ++i;
    } else {
      // An unquoted field runs to the next comma; an empty line gives one empty field, and a
      // trailing comma gives an empty last field.
      const std::size_t comma = line.find(',', i);
      const std::string_view text = line.substr(i, comma == std::string_view::npos ? line.npos : comma - i);
      if (text.find('"') != std::string_view::npos) return std::nullopt;
      fields.push_back(Field{text, false});
      if (comma == std::string_view::npos) return fields;
      i = comma + 1;
    }
  }
}

// Only plain digits, with no sign or blanks; callers pass at most four characters.
std::optional<int> digitsValue(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1 to 12, which readDate checks before calling.
  return month == 2 && leapYear(year) ? 29 : kDays[month - 1];
}

struct Stamp {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "mm-dd-yyyy" of a real calendar day.
bool readDate(std::string_view text, Stamp& s) {
  // "12-12-1992" gives month 12, day 12, year 1992; "02-29-1993" is refused by the day check.
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
  const auto m = digitsValue(text.substr(0, 2)), d = digitsValue(text.substr(3, 2)), y = digitsValue(text.substr(6));
  if (!m || !d || !y || *m < 1 || *m > 12 || *d < 1 || *d > daysInMonth(*y, *m)) return false;
  s.year = *y, s.month = *m, s.day = *d;
  return true;
}

// "hh:mm:ss" on the 24-hour clock.
bool readTime(std::string_view text, Stamp& s) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  const auto h = digitsValue(text.substr(0, 2)), m = digitsValue(text.substr(3, 2)), sec = digitsValue(text.substr(6));
  // Hours run 0-23, minutes and seconds 0-59, so "24:00:00" is refused.
  if (!h || !m || !sec || *h > 23 || *m > 59 || *sec > 59) return false;
  s.hour = *h, s.minute = *m, s.second = *sec;
  return true;
}

// A number as the recorder writes it: the sign position (a blank or a minus sign), the digits with at most one
// decimal point and no exponent, then one blank: " 23 ", "-1 ", " .5 ", " 2457.6 ".
std::optional<double> readNumberField(const Field& field) {
  const std::string_view t = field.text;
  // The shortest number is three characters: the sign position, one digit and the trailing blank.
  if (field.quoted || t.size() < 3 || (t.front() != ' ' && t.front() != '-') || t.back() != ' ') return std::nullopt;
  const std::string_view digits = t.substr(1, t.size() - 2);
  bool point = false, digit = false;
  for (char c : digits) {
    // A second point falls to the else branch, so "1.2.3" is refused, and "." alone fails the
    // digit check below.
    if (c == '.' && !point) point = true;
    else if (c >= '0' && c <= '9') digit = true;
    else return std::nullopt;
  }
  if (!digit) return std::nullopt;
  double value = 0;
  // from_chars must take the whole of digits, or the field is refused.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // The sign comes only from the sign position, so "-1 " gives -1.
  return t.front() == '-' ? -value : value;
}

// The quoted date and time every record starts with; on a fault the reason for the warning.
std::optional<std::string> readStamp(const std::vector<Field>& fields, std::int64_t& time, std::string& date) {
  // Gives the warning reason, or nothing with time set from calendarSeconds and date kept as
  // written.
  if (fields.size() < 2) return "the line does not start with the quoted date and time";
  Stamp s;
  if (!fields[0].quoted || !readDate(fields[0].text, s)) return "the date is not a quoted mm-dd-yyyy";
  if (!fields[1].quoted || !readTime(fields[1].text, s)) return "the time is not a quoted hh:mm:ss";
  time = calendarSeconds(s.year, s.month, s.day, s.hour, s.minute, s.second);
  date = std::string(fields[0].text);
  return std::nullopt;
}

std::optional<std::string> readUtilizationLine(std::string_view line, UtilizationRecord& r) {
  const auto fields = splitFields(line);
  if (!fields) return "the quotes do not pair up into comma-separated fields";
  if (auto fault = readStamp(*fields, r.time, r.date)) return fault;
  // Groups of three follow the two stamp fields, so 2, 5 or 8 fields pass and 4 fails; two fields
  // alone are a record with no servers.
  if ((fields->size() - 2) % 3 != 0) return "a server's name, utilization and connections are incomplete";
  for (std::size_t i = 2; i < fields->size(); i += 3) {
    const Field& name = (*fields)[i];
    const auto utilization = readNumberField((*fields)[i + 1]);
    const auto connections = readNumberField((*fields)[i + 2]);
    if (!name.quoted) return "a server name is not quoted";
    if (!utilization || !connections) return "server " + shortName(name.text) + ": a figure is not a number";
    r.servers.push_back(ServerFigures{std::string(name.text), *utilization, *connections});
  }
  return std::nullopt;
}

std::optional<std::string> readVolumeLine(std::string_view line, VolumeRecord& r) {
  const auto fields = splitFields(line);
  if (!fields) return "the quotes do not pair up into comma-separated fields";
  if (auto fault = readStamp(*fields, r.time, r.date)) return fault;
  // The size check comes first so that size - 4 cannot wrap; the server and its connections must
  // be there even when there are no volumes.
  if (fields->size() < 4 || (fields->size() - 4) % 3 != 0)
    return "the server, its connections and its volumes' figures are incomplete";
  const Field& server = (*fields)[2];
  const auto connections = readNumberField((*fields)[3]);
  // Here the server and volume names are unquoted, unlike the quoted server names of the
  // utilization file.
  if (server.quoted) return "the server name is quoted";
  if (!connections) return "the connections in use are not a number";
  r.server = std::string(server.text);
  r.connections = *connections;
  for (std::size_t i = 4; i < fields->size(); i += 3) {
    const Field& name = (*fields)[i];
    const auto dirEntries = readNumberField((*fields)[i + 1]);
    const auto megabytes = readNumberField((*fields)[i + 2]);
    if (name.quoted) return "a volume name is quoted";
    if (!dirEntries || !megabytes) return "volume " + shortName(name.text) + ": a figure is not a number";
    r.volumes.push_back(VolumeFigures{std::string(name.text), *dirEntries, *megabytes});
  }
  return std::nullopt;
}

// Calls `read(line, record)` for every CR LF line and hands on the record; a line it refuses, and a last line
// without its CR LF (a record cut short), becomes a warning.
template <typename Record, typename Reader>
void readLines(std::string_view contents, const std::string& fileName,
               const std::function<void(const Record&)>& onRecord,
               const std::function<void(const LineWarning&)>& onWarning, Reader read) {
  // Lines are counted from 1 and refused lines count too, so a warning names the line as it lies
  // in the file.
  int number = 0;
  Record record;
  while (!contents.empty()) {
    ++number;
    const std::size_t lf = contents.find('\n');
    std::string_view line = contents.substr(0, lf);
    contents.remove_prefix(lf == std::string_view::npos ? contents.size() : lf + 1);
    // Contents ending in CR LF leave nothing after the last LF, so only text that follows the last
    // LF is warned about as cut short.
    if (lf == std::string_view::npos) {
      onWarning(LineWarning{fileName, number, "the line has no CR LF at its end (a record cut short)"});
      continue;
    }
    if (line.empty() || line.back() != '\r') {
      onWarning(LineWarning{fileName, number, "the line does not end in CR LF"});
      continue;
    }
    line.remove_suffix(1);
    // The record is reset for each line, so fields a failed reader set are never handed on with
    // the next record; only a fully read record reaches onRecord.
    record = Record{};
    if (auto fault = read(line, record)) onWarning(LineWarning{fileName, number, *fault});
    else onRecord(record);
  }
}

}  // namespace

std::int64_t calendarSeconds(int year, int month, int day, int hour, int minute, int second) {
  // The clock time adds to the start of the day: 13:05:07 adds 13*3600 + 5*60 + 7 = 47107 seconds.
  return dayNumber(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::string calendarDate(std::int64_t seconds) {
  // Rounds toward negative infinity for times before second 0: -1 gives (-1 - 86399) / 86400 = -1,
  // the day before, where plain division would give day 0.
  const CivilDate date = civilDate((seconds >= 0 ? seconds : seconds - 86399) / 86400);
  char buffer[32];
  // Written as mm-dd-yyyy, the form readDate reads.
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", date.month, date.day, date.year);
  return buffer;
}

std::string LineWarning::text() const {
  // The file's name whole; the reason quotes the line, at most 200 characters of it.
  return faultLine(file + ": line " + std::to_string(line) + ": ", reason, Escape::kAscii);
}

void readUtilizationFile(std::string_view contents, const std::string& fileName,
                         const std::function<void(const UtilizationRecord&)>& onRecord,
                         const std::function<void(const LineWarning&)>& onWarning) {
  readLines(contents, fileName, onRecord, onWarning, readUtilizationLine);
}

void readVolumeFile(std::string_view contents, const std::string& fileName,
                    const std::function<void(const VolumeRecord&)>& onRecord,
                    const std::function<void(const LineWarning&)>& onWarning) {
  readLines(contents, fileName, onRecord, onWarning, readVolumeLine);
}

void readUtilizationFile(std::string_view contents, const std::string& fileName, Recording& into) {
  // Records and warnings are appended to into in the order of the file's lines.
  readUtilizationFile(
      contents, fileName, [&into](const UtilizationRecord& r) { into.utilization.push_back(r); },
      [&into](const LineWarning& w) { into.warnings.push_back(w); });
}

void readVolumeFile(std::string_view contents, const std::string& fileName, Recording& into) {
  readVolumeFile(
      contents, fileName, [&into](const VolumeRecord& r) { into.volumes.push_back(r); },
      [&into](const LineWarning& w) { into.warnings.push_back(w); });
}

}  // namespace vx::tools
