// Reading the recording files back, from files the monitor's own recorder wrote; a line that does not read is
// skipped with one warning naming its file and line.
#include "tools/recording_reader.h"

#include <gtest/gtest.h>

#include "tests/tools/recorded_day.h"

namespace vx::tools {
namespace {

using RecordingReader = testing::RecordedDay;

TEST(CalendarTime, SecondsAndDateOfARecordedMoment) {
  EXPECT_EQ(calendarSeconds(1992, 12, 12, 10, 15, 30), 724155330);
  EXPECT_EQ(calendarSeconds(1970, 1, 1, 0, 0, 0), 0);
  EXPECT_EQ(calendarSeconds(1993, 1, 1, 0, 0, 0) - calendarSeconds(1992, 12, 31, 23, 59, 59), 1);
  EXPECT_EQ(calendarDate(724155330), "12-12-1992");
  EXPECT_EQ(calendarDate(calendarSeconds(2000, 2, 29, 23, 59, 59)), "02-29-2000");
  EXPECT_EQ(calendarDate(calendarSeconds(1969, 12, 31, 0, 0, 1)), "12-31-1969");
}

TEST_F(RecordingReader, ReadsEveryRecordTheRecorderWrote) {
  recordDay(1992, 12, 12);
  Recording r;
  readUtilizationFile(readFile("121292.CPU"), "121292.CPU", r);
  readVolumeFile(readFile("121292.VOL"), "121292.VOL", r);
  EXPECT_TRUE(r.warnings.empty()) << r.warnings.front().text();

  ASSERT_EQ(r.utilization.size(), 8u);
  const UtilizationRecord& fourth = r.utilization[3];
  EXPECT_EQ(fourth.time, calendarSeconds(1992, 12, 12, 10, 15, 0));
  EXPECT_EQ(fourth.date, "12-12-1992");
  ASSERT_EQ(fourth.servers.size(), 4u);
  EXPECT_EQ(fourth.servers[0].name, "FS1");
  EXPECT_EQ(fourth.servers[0].utilization, 23);
  EXPECT_EQ(fourth.servers[0].connections, 8);
  EXPECT_EQ(fourth.servers[1].name, "OLD3");
  EXPECT_EQ(fourth.servers[1].utilization, 0);
  EXPECT_EQ(fourth.servers[1].connections, 12);
  EXPECT_EQ(fourth.servers[2].name, "GONE");
  EXPECT_EQ(fourth.servers[2].utilization, 40);
  EXPECT_EQ(fourth.servers[2].connections, -1);
  EXPECT_EQ(fourth.servers[3].name, "");
  EXPECT_EQ(fourth.servers[3].connections, -1);

  ASSERT_EQ(r.volumes.size(), 8u);  // four servers on the 4th and on the 8th record
  const VolumeRecord& fs1 = r.volumes[0];
  EXPECT_EQ(fs1.server, "FS1");
  EXPECT_EQ(fs1.time, calendarSeconds(1992, 12, 12, 10, 15, 0));
  EXPECT_EQ(fs1.connections, 8);
  ASSERT_EQ(fs1.volumes.size(), 2u);
  EXPECT_EQ(fs1.volumes[0].name, "SYS");
  EXPECT_EQ(fs1.volumes[0].freeDirEntries, 1234);
  EXPECT_DOUBLE_EQ(fs1.volumes[0].freeMegabytes, 12.29);
  EXPECT_EQ(fs1.volumes[1].name, "DATA");
  EXPECT_DOUBLE_EQ(fs1.volumes[1].freeMegabytes, 2457.6);
  EXPECT_EQ(r.volumes[1].server, "OLD3");
  EXPECT_DOUBLE_EQ(r.volumes[1].volumes.at(0).freeMegabytes, 409.6);
  EXPECT_EQ(r.volumes[2].server, "GONE");
  EXPECT_EQ(r.volumes[2].connections, -1);
  EXPECT_TRUE(r.volumes[2].volumes.empty());
}

TEST_F(RecordingReader, ANumberBelowOneAndANegativeOneReadBack) {
  Recording r;
  readUtilizationFile("\"12-12-1992\",\"10:15:30\",\"FS1\", .5 ,-1 \r\n", "x.CPU", r);
  ASSERT_EQ(r.utilization.size(), 1u);
  EXPECT_EQ(r.utilization[0].servers.at(0).utilization, 0.5);
  EXPECT_EQ(r.utilization[0].servers.at(0).connections, -1);
}

// The recorder's own lines around one spoilt line: the spoilt one is skipped with one warning for its line,
// the others are read.
TEST_F(RecordingReader, AMalformedLineIsSkippedWithOneWarningNamingFileAndLine) {
  recordDay(1992, 12, 12);
  const std::string cpu = readFile("121292.CPU"), vol = readFile("121292.VOL");
  const std::string cpuLine = cpu.substr(0, cpu.find('\n') + 1), volLine = vol.substr(0, vol.find('\n') + 1);

  struct Case {
    bool volumeFile;
    std::string line;
  };
  const Case cases[] = {
      {false, "\"12-12-1992\",\"10:15:30\",\"FS1, 23 , 5 \r\n"},          // a quote missing
      {false, "\"13-12-1992\",\"10:15:30\",\"FS1\", 23 , 5 \r\n"},        // month 13
      {false, "\"02-29-1993\",\"10:15:30\",\"FS1\", 23 , 5 \r\n"},        // 29 February of no leap year
      {false, "12-12-1992,\"10:15:30\",\"FS1\", 23 , 5 \r\n"},            // date not quoted
      {false, "\"12-12-1992\",\"24:00:00\",\"FS1\", 23 , 5 \r\n"},        // hour 24
      {false, "\"12-12-1992\",\"10:15\",\"FS1\", 23 , 5 \r\n"},           // no seconds
      {false, "\"12-12-1992\",\"10:15:30\",\"FS1\",23 , 5 \r\n"},         // no sign position
      {false, "\"12-12-1992\",\"10:15:30\",\"FS1\", 23, 5 \r\n"},         // no trailing blank
      {false, "\"12-12-1992\",\"10:15:30\",\"FS1\", 2x , 5 \r\n"},        // not a number
      {false, "\"12-12-1992\",\"10:15:30\",\"FS1\", 1e5 , 5 \r\n"},       // the recorder writes no exponent
      {false, "\"12-12-1992\",\"10:15:30\",\"FS1\", - , 5 \r\n"},         // a sign without digits
      {false, "\"12-12-1992\",\"10:15:30\",\"FS1\", 23 \r\n"},            // connections missing
      {false, "\"12-12-1992\",\"10:15:30\",FS1, 23 , 5 \r\n"},            // server name not quoted
      {false, "\"12-12-1992\",\"10:15:30\",\"FS1\", 23 , 5  \n"},         // LF without CR
      {false, "\r\n"},                                                    // an empty line
      {false, "garbage\r\n"},
      {true, "\"12-12-1992\",\"10:15:30\",\"FS1\", 5 ,SYS, 1234 , 12.29 \r\n"},  // server name quoted
      {true, "\"12-12-1992\",\"10:15:30\",FS1, 5 ,SYS, 1234 \r\n"},             // megabytes missing
      {true, "\"12-12-1992\",\"10:15:30\",FS1, 5 ,\"SYS\", 1234 , 12.29 \r\n"},  // volume name quoted
      {true, "\"12-12-1992\",\"10:15:30\",FS1\r\n"},                            // connections missing
      {true, "\"12-12-1992\",\"10:15:30\",FS1, 5 ,SYS, 1234 , " + std::string(1, '\0') + " \r\n"},  // a zero byte
  };
  for (const Case& c : cases) {
    const std::string& good = c.volumeFile ? volLine : cpuLine;
    const std::string name = c.volumeFile ? "121292.VOL" : "121292.CPU";
    Recording r;
    if (c.volumeFile) readVolumeFile(good + c.line + good, name, r);
    else readUtilizationFile(good + c.line + good, name, r);
    ASSERT_EQ(r.warnings.size(), 1u) << c.line;
    EXPECT_EQ(r.warnings[0].file, name);
    EXPECT_EQ(r.warnings[0].line, 2) << c.line;
    EXPECT_EQ(r.warnings[0].text().rfind(name + ": line 2: ", 0), 0u) << r.warnings[0].text();
    EXPECT_EQ(c.volumeFile ? r.volumes.size() : r.utilization.size(), 2u) << c.line;
  }
}

// A record cut short at the end of the file (no CR LF yet) is not read as a smaller figure.
TEST_F(RecordingReader, ALastLineWithoutItsLineEndIsSkipped) {
  recordDay(1992, 12, 12);
  const std::string cpu = readFile("121292.CPU");
  Recording r;
  readUtilizationFile(cpu.substr(0, cpu.size() - 20), "121292.CPU", r);
  EXPECT_EQ(r.utilization.size(), 7u);
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0].text(), "121292.CPU: line 8: the line has no CR LF at its end (a record cut short)");
}

}  // namespace
}  // namespace vx::tools
