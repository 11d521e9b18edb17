#pragma once
// Reads the monitor's recording files back: the utilization lines of mmddyy.CPU and the volume lines of
// mmddyy.VOL, exactly as the recorder writes them (quoted fields, numbers with a sign position and a trailing
// blank, CR LF). A line that does not read is skipped and noted with its file and line number; nothing in a
// file can make the reader fail.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::tools {

// Seconds since 1 January 1970 of a recorded date and time, read as a plain calendar time (no time zone), so
// several days follow each other on one axis.
std::int64_t calendarSeconds(int year, int month, int day, int hour, int minute, int second);
// The day of calendarSeconds as the records write it, mm-dd-yyyy.
std::string calendarDate(std::int64_t seconds);

struct ServerFigures {
  std::string name;
  double utilization = 0;  // the running average; a NetWare 3 server records 0
  double connections = 0;  // -1: the server did not answer
};

struct UtilizationRecord {
  std::int64_t time = 0;  // calendarSeconds
  std::string date;       // as written, mm-dd-yyyy
  std::vector<ServerFigures> servers;
};

struct VolumeFigures {
  std::string name;
  double freeDirEntries = 0;
  double freeMegabytes = 0;
};

struct VolumeRecord {
  std::int64_t time = 0;
  std::string date;
  std::string server;
  double connections = 0;
  std::vector<VolumeFigures> volumes;  // none when the server's volume request failed
};

// A skipped line: "121292.CPU: line 3: the time is not hh:mm:ss".
struct LineWarning {
  std::string file;
  int line = 0;
  std::string reason;
  // The warning for a terminal: a byte outside printable ASCII (ESC, BEL, a line end) as \xNN, so a crafted
  // recording cannot drive the terminal it is shown on.
  std::string text() const;
};

struct Recording {
  std::vector<UtilizationRecord> utilization;
  std::vector<VolumeRecord> volumes;
  std::vector<LineWarning> warnings;
};

// Hands each record of one file's contents to `onRecord` as it is read and each skipped line to `onWarning`,
// keeping nothing; `fileName` is used in the warnings only.
void readUtilizationFile(std::string_view contents, const std::string& fileName,
                         const std::function<void(const UtilizationRecord&)>& onRecord,
                         const std::function<void(const LineWarning&)>& onWarning);
void readVolumeFile(std::string_view contents, const std::string& fileName,
                    const std::function<void(const VolumeRecord&)>& onRecord,
                    const std::function<void(const LineWarning&)>& onWarning);
// The same, adding the records and warnings to `into`.
void readUtilizationFile(std::string_view contents, const std::string& fileName, Recording& into);
void readVolumeFile(std::string_view contents, const std::string& fileName, Recording& into);

}  // namespace vx::tools
