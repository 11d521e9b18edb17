#pragma once
// The two recording formats, byte for byte: the utilization line of mmddyy.CPU and the volume line of
// mmddyy.VOL. Comma-separated text for spreadsheets, each line ending in CR LF.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/numbers.h"
#include "common/records.h"
#include "platform/machine.h"

namespace vx {

// One server as the recorder writes it.
struct RecordedServer {
  std::string name;  // as in the server slot; trailing blanks are dropped when written
  bool netWare3 = false;
  double utilizationSum = 0;
  std::int32_t sampleCount = 0;
  float connectionsInUse = 0;
};

std::string recordDate(const LocalTime& t);  // mm-dd-yyyy
std::string recordTime(const LocalTime& t);  // hh:mm:ss
// "121292.CPU" for 12 December 1992 and extension "CPU".
std::string recordFileName(const LocalTime& t, std::string_view extension);


// "date","time" then ,"NAME", avg , conns  per server, CR LF.
std::string utilizationLine(const LocalTime& t, std::span<const RecordedServer> servers);
// "date","time",NAME, conns then ,VOL, freeDirEntries , MB  per named volume 0-4, CR LF.
std::string volumeLine(const LocalTime& t, const RecordedServer& server, const VolumeTable& volumes);

}  // namespace vx
