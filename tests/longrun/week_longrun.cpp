// A week of the whole program on the headless machine's clock: live servers from a description edited while
// the monitor runs, recording on, from ten minutes before a midnight to just after the eighth (seven whole days).
// Checked on the page after every pass and on the day files.
#include <malloc.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "common/settings_store.h"
#include "core/startup.h"
#include "platform/network/netware_shell.h"
#include "sensors/record_lines.h"
#include "tests/core/monitor_harness.h"
#include "tests/core/temp_home.h"

namespace vx {
namespace {

using testing::kAltX;
using testing::runUntilEnd;

std::string volume(int number, const char* name) {
  return "  [[connection.volume]]\n  number = " + std::to_string(number) + "\n  name = \"" + name +
         "\"\n  total_blocks = 20000\n  free_blocks = 10000\n  total_dir_entries = 4000\n  free_dir_entries = 2000\n";
}

// Three servers, none near a threshold (no alert ever sounds, so the passes keep a 3-second beat). `vol1` puts
// CHARLIE's second volume in, `misc` makes BRAVO's utilization request fail, `down` takes ALPHA down.
std::string network(bool vol1, bool miscFails, bool down) {
  std::string t;
  t += "[[connection]]\nnumber = 1\nserver = \"ALPHA\"\nversion = 2\nconnections_in_use = 10\n"
       "utilization = [10, 20, 30, 40, 50]\n";
  if (down) t += "down = true\n";
  t += volume(0, "SYS");
  t += "[[connection]]\nnumber = 2\nserver = \"BRAVO\"\nversion = 2\nconnections_in_use = 20\nutilization = 37\n";
  if (miscFails) t += "fail = [\"misc\"]\n";
  t += volume(0, "SYS");
  t += "[[connection]]\nnumber = 3\nserver = \"CHARLIE\"\nversion = 2\nconnections_in_use = 30\n"
       "utilization = [5, 15, 40]\n";
  t += volume(0, "SYS");
  if (vol1) t += volume(1, "VOL1");
  return t;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) break;
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

// Seconds from 11 December 1992 00:00:00 of the "mm-dd-yyyy","hh:mm:ss" a record starts with.
long recordSecond(const std::string& line) {
  const int day = std::stoi(line.substr(4, 2));
  return (day - 11) * 86400L + std::stoi(line.substr(14, 2)) * 3600L + std::stoi(line.substr(17, 2)) * 60L +
         std::stoi(line.substr(20, 2));
}

// The fields of a utilization record: date, time, then name, average and connections of each server.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, ',');) out.push_back(f);
  return out;
}

// A figure as the panel's "###" shows it.
std::string threeColumns(long value) {
  std::ostringstream out;
  out << std::setw(3) << value;
  return out.str();
}

int openDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

class WeekTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home.write("vantorix", "");
    const std::filesystem::path menu = std::filesystem::path(VANTORIX_HOME_DIR) / "VANTORIX.MNU";
    std::filesystem::copy_file(menu, home.path("VANTORIX.MNU"));
    m.exePath = home.path("vantorix");
  }
  testing::TempHome home;
  HeadlessMachine m;
  Program p{m};
};

// What one panel showed after a pass.
struct Shown {
  std::string util, avg;
};

TEST_F(WeekTest, SevenDaysOfPassesRecordingEveryIntervalWithVolumesAndServersComingAndGoing) {
  home.write("network.toml", network(true, false, false));
  ASSERT_EQ(loadShellFromFile(m, home.path("network.toml")), "");
  m.setTime(1992, 12, 11, 23, 50, 0);
  const int descriptorsBefore = openDescriptors();

  // The edits, each made at the first wait from its moment on (seconds from 11 December 00:00).
  struct Edit { long at; bool vol1, misc, down; };
  const std::vector<Edit> edits = {
      {2 * 86400L + 9 * 3600, false, false, false},  // 13 Dec 09:00 VOL1 dismounted
      {3 * 86400L + 9 * 3600, true, false, false},   // 14 Dec 09:00 back
      {4 * 86400L + 6 * 3600, true, true, false},    // 15 Dec 06:00 BRAVO's utilization request fails
      {4 * 86400L + 18 * 3600, true, false, false},  // 15 Dec 18:00 answers again
      {5 * 86400L + 8 * 3600, true, false, true},    // 16 Dec 08:00 ALPHA down
      {5 * 86400L + 20 * 3600, true, false, false},  // 16 Dec 20:00 up again
  };
  std::size_t nextEdit = 0;

  long passes = 0, vol1Blank = 0, vol1Shown = 0, bravoNoReading = 0, alphaDownPasses = 0;
  long sum[4] = {}, count[4] = {};
  std::vector<std::string> wrong;  // the first few passes that showed something untrue
  std::size_t heapOnDay2 = 0, heapOnDay7 = 0;
  std::int64_t lastPassMs = -3000;
  m.onWait = [&](HeadlessMachine& hm) {
    if (!hm.page.rowText(1).starts_with("  VANTORIX")) return;  // the banner's second
    // One look a pass: the first wait after it (the sensors' sample, due on its own time, wakes a wait too).
    if (hm.nowMs() - lastPassMs < 3000) return;
    lastPassMs = hm.nowMs();
    ++passes;
    const LocalTime t = hm.localTime();
    const long now = (t.day - 11) * 86400L + static_cast<long>(t.secondsSinceMidnight());
    auto report = [&](const std::string& what) {
      if (wrong.size() < 5) wrong.push_back(std::to_string(t.day) + " Dec " + recordTime(t) + ": " + what);
    };
    for (int slot = 1; slot <= 3; ++slot) {
      const int R = 2 + 5 * (slot - 1);
      const Shown s{hm.page.rowText(R + 2).substr(7, 3), hm.page.rowText(R + 3).substr(7, 3)};
      if (s.util != "  -") {
        sum[slot] += std::stol(s.util);
        ++count[slot];
      }
      // The average shown is the integer mean of every sample the server answered since start-up.
      const std::string want = count[slot] == 0 ? "  -" : threeColumns(sum[slot] / count[slot]);
      if (s.avg != want) report("slot " + std::to_string(slot) + " average " + s.avg + ", mean " + want);
    }
    if (hm.page.rowText(9).substr(7, 3) == "  -") ++bravoNoReading;
    else if (hm.page.rowText(10).substr(7, 3) != " 37") report("BRAVO's average left 37");
    if (hm.page.rowText(3).substr(11, 3) == " -1") {
      ++alphaDownPasses;
      if (hm.page.rowText(3).substr(15, 12) != std::string(12, ' ')) report("ALPHA down shows a volume");
    }
    // CHARLIE is polled last: the volume table of the turn is its own.
    const bool described = p.monitor.volumes[1].name[0] == 'V';
    bool blank = true;
    for (int r = 13; r <= 16; ++r)
      for (int c = 29; c <= 40; ++c) blank = blank && hm.page.cell(r, c) == TextCell{' ', 0x17};
    if (described && hm.page.rowText(13).substr(28, 12) == "    VOL1    ") ++vol1Shown;
    else if (!described && blank) ++vol1Blank;
    else report("VOL1's block is neither its picture nor blank");

    if (t.day == 13 && t.hour == 0 && t.minute == 0 && t.second < 3) heapOnDay2 = mallinfo2().uordblks;
    if (t.day == 18 && t.hour == 23 && t.minute == 59 && t.second >= 57) heapOnDay7 = mallinfo2().uordblks;
    if (nextEdit < edits.size() && now >= edits[nextEdit].at) {
      const Edit& e = edits[nextEdit++];
      home.write("network.toml", network(e.vol1, e.misc, e.down));
    }
    if (t.day == 19 && t.minute == 0 && t.second >= 30) hm.type(kAltX);
  };

  const auto result = runUntilEnd([&] { startUp(p, "/R"); });
  ASSERT_TRUE(result.exit.has_value()) << "idle: " << result.idle;
  EXPECT_EQ(result.exit->status, 0);
  EXPECT_EQ(wrong, std::vector<std::string>{});

  // 23:50:01 on the 11th to 00:00:31 on the 19th, one pass every 3 seconds.
  EXPECT_EQ(passes, 201811);
  // Each edit is read two passes after it was made, the one that undoes it as well: a day, twelve hours.
  EXPECT_EQ(vol1Blank, 28800);
  EXPECT_EQ(vol1Shown, 201811 - 28800);
  EXPECT_EQ(bravoNoReading, 14400);
  EXPECT_EQ(alphaDownPasses, 14400);

  // The day files: 288 utilization records on each whole day, 72 volume writes of three lines, and no record lost
  // or doubled anywhere, midnights included: each comes 300 seconds after the one before.
  std::vector<std::string> all;
  for (int day = 11; day <= 19; ++day) {
    const std::string stem = "12" + std::to_string(day) + "92";
    const std::vector<std::string> cpu = lines(home.read(stem + ".CPU"));
    const std::vector<std::string> vol = lines(home.read(stem + ".VOL"));
    if (day >= 12 && day <= 18) {
      EXPECT_EQ(cpu.size(), 288U) << stem;
      EXPECT_EQ(vol.size(), 72U * 3) << stem;
    }
    all.insert(all.end(), cpu.begin(), cpu.end());
  }
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front().substr(0, 24), "\"12-11-1992\",\"23:50:01\",");
  for (std::size_t i = 1; i < all.size(); ++i)
    ASSERT_EQ(recordSecond(all[i]) - recordSecond(all[i - 1]), 300) << all[i - 1] << "\n" << all[i];
  // ALPHA down for twelve hours: 144 records of -1 connections.
  long alphaDownRecords = 0;
  for (const std::string& line : all) {
    const std::vector<std::string> f = fields(line);
    ASSERT_EQ(f.size(), 11U) << line;
    EXPECT_EQ(f[2] + f[5] + f[8], "\"ALPHA\"\"BRAVO\"\"CHARLIE\"") << line;
    alphaDownRecords += f[4] == "-1 ";
  }
  EXPECT_EQ(alphaDownRecords, 144);
  // CHARLIE without VOL1 for one day: 72 volume lines with SYS alone.
  long sysAlone = 0;
  for (int day = 13; day <= 14; ++day)
    for (const std::string& line : lines(home.read("12" + std::to_string(day) + "92.VOL")))
      if (line.find(",CHARLIE,") != std::string::npos && line.find("VOL1") == std::string::npos) {
        ++sysAlone;
        EXPECT_EQ(line.substr(23), ",CHARLIE, 30 ,SYS, 2000 , 40.96 ");
      }
  EXPECT_EQ(sysAlone, 72);

  // Day 7: the last record holds the averages the panels showed, each server's mean of its answered samples.
  const std::vector<std::string> last = fields(all.back());
  ASSERT_EQ(last.size(), 11U);
  EXPECT_EQ(last[3], " " + std::to_string(sum[1] / count[1]) + " ");
  EXPECT_EQ(last[6], " 37 ");
  EXPECT_EQ(last[9], " " + std::to_string(sum[3] / count[3]) + " ");
  EXPECT_EQ(last[4] + last[7] + last[10], " 10  20  30 ");

  EXPECT_EQ(p.windows.windowCount(), 0);
  EXPECT_EQ(openDescriptors(), descriptorsBefore) << "no descriptor left from a run";
  ASSERT_NE(heapOnDay2, 0U);
  ASSERT_NE(heapOnDay7, 0U);
  EXPECT_LE(heapOnDay7, heapOnDay2 + 65536) << "the heap in use grew from day 2 to day 7";
}

TEST_F(WeekTest, SampleIntervalsOfOneAndTwoDaysRunTheSensorsOnceADayAndOnceEveryTwoDays) {
  struct Case {
    float sampleSeconds;
    std::vector<std::string> runDays;  // the day files that hold a record, each at 00:00:00
  };
  const std::vector<Case> cases = {
      {86400, {"121392", "121492", "121592", "121692", "121792", "121892", "121992"}},
      {172800, {"121492", "121692", "121892"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sampleSeconds);
    testing::TempHome caseHome;
    caseHome.write("vantorix", "");
    std::filesystem::copy_file(home.path("VANTORIX.MNU"), caseHome.path("VANTORIX.MNU"));
    caseHome.write("network.toml", network(true, false, false));
    const auto bytes = encodeSettings(SettingsRecord{0.25F, 0.25F, 0.12F, 0.12F, 60, 85, 600, c.sampleSeconds});
    caseHome.write("VANTORIX.CFG", std::string(bytes.begin(), bytes.end()));
    const std::string command = "echo run >>" + caseHome.path("runs");
    ASSERT_LE(command.size(), 50U);
    caseHome.write("SENSORS.CFG", padRight("COUNT", 10) + padRight(command, 50));

    HeadlessMachine machine;
    Program program{machine};
    machine.exePath = caseHome.path("vantorix");
    ASSERT_EQ(loadShellFromFile(machine, caseHome.path("network.toml")), "");
    machine.setTime(1992, 12, 12, 9, 59, 59);  // the first pass at 10:00:00, then one every ten minutes
    machine.onWait = [&](HeadlessMachine& hm) {
      const LocalTime t = hm.localTime();
      if (t.day == 19 && t.hour == 10) hm.type(kAltX);
    };
    const auto result = runUntilEnd([&] { startUp(program, "/R"); });
    ASSERT_TRUE(result.exit.has_value()) << "idle: " << result.idle;

    EXPECT_EQ(caseHome.read("runs"), [&] {
      std::string runs;
      for (std::size_t i = 0; i < c.runDays.size(); ++i) runs += "run\n";
      return runs;
    }());
    std::vector<std::string> recorded;
    for (int day = 12; day <= 19; ++day) {
      const std::string stem = "12" + std::to_string(day) + "92";
      for (const std::string& line : lines(caseHome.read(stem + ".CPU"))) {
        EXPECT_EQ(line.substr(13, 10), "\"00:00:00\"") << stem;
        recorded.push_back(stem);
      }
    }
    EXPECT_EQ(recorded, c.runDays);
  }
}

}  // namespace
}  // namespace vx
