// The sensor runner on the headless machine with real commands through /bin/sh.
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/sensors/sensor_fixture.h"
#include "core/environment_settings.h"

namespace vx {
namespace {

constexpr int kIdle = 0x17, kTitle = 0x31, kRunning = 0x3E, kGreen = 0x20, kYellow = 0x0E, kRed = 0x40;
constexpr std::uint8_t kBlank = ' ', kSolid = 219;
struct Place {
  int column, width;
};
constexpr Place kPlaces[7] = {{0, 0}, {2, 13}, {16, 12}, {29, 12}, {42, 12}, {55, 12}, {68, 12}};

std::vector<std::pair<int, int>> toneShape(const std::vector<ToneRecord>& tones) {
  std::vector<std::pair<int, int>> out;
  for (const auto& t : tones) out.emplace_back(t.frequency, t.ticks);
  return out;
}
const std::vector<std::pair<int, int>> kAlert = {{700, 1}, {32767, 2}, {700, 1}};

using SensorRunnerTest = testing::SensorProgram;

// Waits, with a generous limit, for a process to be gone (a zombie waiting for its reaper counts as gone).
bool goneSoon(pid_t pid) {
  const auto running = [pid] {
    std::string stat;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), stat);
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
  };
  for (int i = 0; i < 1000 && running(); ++i) ::usleep(10'000);
  return !running();
}

TEST_F(SensorRunnerTest, AllSensorsUndefinedBlankBothRowsAndStillRecord) {
  setSensor(3, "EMPTY", "");  // a title alone does not define a sensor
  p->status.recordingOn = true;
  runSensors(false);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_TRUE(span(23, kPlaces[i].column, kPlaces[i].width, kBlank, kIdle)) << "sensor " << i;
    EXPECT_TRUE(span(24, kPlaces[i].column, kPlaces[i].width, kBlank, kIdle)) << "sensor " << i;
  }
  EXPECT_TRUE(m.tones.empty());
  EXPECT_EQ(p->sensors.lastTroubleCount, 0);
  EXPECT_TRUE(fileThere("121292.CPU"));
  EXPECT_EQ(p->sensors.lastSensorRun, 36000);
}

TEST_F(SensorRunnerTest, EachResultDrawsItsBarAndTroubleCounts) {
  setSensor(1, "ZERO", "exit 0");
  setSensor(2, "ONE", "exit 1");
  setSensor(3, "TWO", "exit 2");
  setSensor(4, "THREE", "exit 3");
  setSensor(5, "KILLED", "kill -INT $$");
  runSensors(false);
  EXPECT_TRUE(span(24, 2, 13, kBlank, kGreen));
  EXPECT_TRUE(span(24, 16, 12, kSolid, kYellow));
  EXPECT_TRUE(span(24, 29, 12, kBlank, kRed));
  EXPECT_TRUE(span(24, 42, 12, kBlank, kTitle));  // above 2: cleared, not counted
  EXPECT_TRUE(span(24, 55, 12, kBlank, kRed));    // ended by SIGINT
  EXPECT_TRUE(span(23, 68, 12, kBlank, kIdle));
  EXPECT_TRUE(span(24, 68, 12, kBlank, kIdle));
  EXPECT_EQ(p->sensors.lastTroubleCount, 3);
  EXPECT_EQ(toneShape(m.tones), kAlert);
  // Titles back in 1 on 3 once their commands ended.
  EXPECT_EQ(m.page.rowText(23).substr(1, 13), "    ZERO     ");
  EXPECT_TRUE(inAttribute(23, 2, 13, kTitle));
}

TEST_F(SensorRunnerTest, AlertSoundsOnceWhenTroubleRisesAndNotForTheSameCount) {
  setSensor(1, "WARN", "exit 1");
  runSensors(false);
  EXPECT_TRUE(span(24, 2, 13, kSolid, kYellow));
  EXPECT_EQ(toneShape(m.tones), kAlert);
  EXPECT_EQ(m.tones[1].atMs - m.tones[0].atMs, 55);   // tone of one tick,
  EXPECT_EQ(m.tones[2].atMs - m.tones[1].atMs, 110);  // a rest of two

  m.tones.clear();
  runSensors(true);
  EXPECT_TRUE(m.tones.empty());
  EXPECT_EQ(p->sensors.lastTroubleCount, 1);

  setSensor(1, "WARN", "exit 0");  // trouble falls: silent, and the count follows it down
  runSensors(true);
  EXPECT_TRUE(m.tones.empty());
  EXPECT_EQ(p->sensors.lastTroubleCount, 0);
  setSensor(1, "WARN", "exit 2");
  runSensors(true);
  EXPECT_EQ(toneShape(m.tones), kAlert);
}

TEST_F(SensorRunnerTest, CtrlCTypedWhileACommandRunsEndsItRedAndCounted) {
  setSensor(1, "SLOW", "sleep 5");
  setSensor(2, "NEXT", "exit 0");
  m.typeAfter(100, PcKey::character(3));
  m.typeAfter(100, PcKey::character('q'));
  runSensors(false);
  EXPECT_TRUE(span(24, 2, 13, kBlank, kRed));
  EXPECT_TRUE(span(24, 16, 12, kBlank, kGreen));
  EXPECT_EQ(p->sensors.lastTroubleCount, 1);
  ASSERT_EQ(m.keys.size(), 1u);  // the other key waits for the monitor
  EXPECT_EQ(m.keys.pop(), PcKey::character('q'));
}

TEST_F(SensorRunnerTest, CtrlCLeftInTheBufferBeforeTheRunInterruptsNothing) {
  setSensor(1, "SLOW", "sleep 0.3");
  m.type(PcKey::character(3));
  runSensors(false);
  EXPECT_TRUE(span(24, 2, 13, kBlank, kGreen));
  EXPECT_EQ(p->sensors.lastTroubleCount, 0);
  EXPECT_TRUE(m.tones.empty());
  ASSERT_EQ(m.keys.size(), 1u);  // left for the monitor, which ignores it
  EXPECT_EQ(m.keys.pop(), PcKey::character(3));
}

TEST_F(SensorRunnerTest, TitleIsCentredAndYellowWhileItsCommandRuns) {
  setSensor(1, "ABCDEF", "sleep 0.1");
  setSensor(2, "ABCDEF", "sleep 0.1");
  std::vector<std::string> seen;
  m.onWait = [&](HeadlessMachine& hm) {
    for (int column : {5, 19}) {
      TextCell cell = hm.page.cell(23, column);
      if (cell.ch == 'A' && cell.attr == kRunning) seen.push_back("running at " + std::to_string(column));
    }
  };
  const int presentsBefore = m.presents;
  runSensors(false);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "running at 5"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "running at 19"), seen.end());
  EXPECT_GT(m.presents, presentsBefore);
  EXPECT_EQ(m.page.rowText(23).substr(1, 13), "   ABCDEF    ");
  EXPECT_EQ(m.page.rowText(23).substr(15, 12), "   ABCDEF   ");
  EXPECT_TRUE(inAttribute(23, 2, 13, kTitle));
  EXPECT_TRUE(inAttribute(23, 16, 12, kTitle));
}

TEST_F(SensorRunnerTest, IntervalRunsOnlyWhenDueUnlessForced) {
  setSensor(1, "S", "exit 1");
  p->sensors.lastSensorRun = 36000 - 299;  // one second short of due
  runSensors(false);
  EXPECT_TRUE(span(24, 2, 13, kBlank, 0x07));  // nothing ran, nothing drawn
  EXPECT_EQ(p->sensors.lastSensorRun, 36000 - 299);

  runSensors(true);
  EXPECT_TRUE(span(24, 2, 13, kSolid, kYellow));
  EXPECT_EQ(p->sensors.lastSensorRun, 36000);

  m.advanceMs(300'000);
  setSensor(1, "S", "exit 0");
  runSensors(false);  // exactly due
  EXPECT_TRUE(span(24, 2, 13, kBlank, kGreen));
}

TEST_F(SensorRunnerTest, MidnightPassedRaisesTheClockReadingByADay) {
  setSensor(1, "S", "exit 0");
  m.setTime(1992, 12, 12, 23, 59, 10);
  runSensors(true);
  EXPECT_EQ(p->sensors.lastSensorRun, 86350);

  setSensor(1, "S", "exit 2");
  m.setTime(1992, 12, 13, 0, 4, 9);
  runSensors(false);
  EXPECT_TRUE(span(24, 2, 13, kBlank, kGreen));
  EXPECT_EQ(p->sensors.lastSensorRun, 86350);

  m.setTime(1992, 12, 13, 0, 4, 10);
  runSensors(false);
  EXPECT_TRUE(span(24, 2, 13, kBlank, kRed));
  EXPECT_EQ(p->sensors.lastSensorRun, 86400 + 250) << "counted from the midnight before the first reading";
}

TEST_F(SensorRunnerTest, IntervalsOfADayOrMoreElapseAcrossMonthsAndYears) {
  struct Date { int year, month, day; };
  struct Case { float seconds; Date ran; Date due; };
  const std::vector<Case> cases = {
      {86400, {1992, 12, 12}, {1992, 12, 13}},
      {172800, {1992, 12, 12}, {1992, 12, 14}},
      {86400, {1992, 12, 31}, {1993, 1, 1}},
      {172800, {1992, 2, 28}, {1992, 3, 1}},   // through 29 February
      {604800, {1992, 12, 28}, {1993, 1, 4}},  // a week
      {90000, {1992, 12, 12}, {1992, 12, 13}}, // a day and an hour: due at 11:00
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.seconds) + " s from " + std::to_string(c.ran.month) + "/" +
                 std::to_string(c.ran.day));
    p->store.settings.sampleSeconds = c.seconds;
    const int dueHour = c.seconds == 90000 ? 11 : 10;
    setSensor(1, "S", "exit 0");
    m.setTime(c.ran.year, c.ran.month, c.ran.day, 10, 0, 0);
    runSensors(true);
    ASSERT_TRUE(span(24, 2, 13, kBlank, kGreen));

    setSensor(1, "S", "exit 2");
    m.setTime(c.due.year, c.due.month, c.due.day, dueHour - 1, 59, 59);
    runSensors(false);
    EXPECT_TRUE(span(24, 2, 13, kBlank, kGreen)) << "one second early";
    m.setTime(c.due.year, c.due.month, c.due.day, dueHour, 0, 0);
    runSensors(false);
    EXPECT_TRUE(span(24, 2, 13, kBlank, kRed)) << "due";
  }
}

TEST_F(SensorRunnerTest, ClockSetBackBeforeTheLastRunRunsAtOnce) {
  // An hour back on the same day, and a day back: neither waits for the clock to catch up.
  struct Case { int day, hour; };
  for (const Case& c : std::vector<Case>{{12, 9}, {11, 10}}) {
    SCOPED_TRACE(std::to_string(c.day) + " Dec " + std::to_string(c.hour) + ":00");
    setSensor(1, "S", "exit 0");
    m.setTime(1992, 12, 12, 10, 0, 0);
    runSensors(true);
    setSensor(1, "S", "exit 2");
    m.setTime(1992, 12, c.day, c.hour, 0, 0);
    runSensors(false);
    EXPECT_TRUE(span(24, 2, 13, kBlank, kRed));
  }
}

TEST_F(SensorRunnerTest, ClockReadingIsRoundedHalfToEvenAndTakenAnewAtTheEnd) {
  // With no sensor defined no time passes during the run.
  m.advanceMs(500);  // 10:00:00.5 rounds to 36000
  runSensors(true);
  EXPECT_EQ(p->sensors.lastSensorRun, 36000);
  m.advanceMs(1000);  // 10:00:01.5 rounds to 36002
  runSensors(true);
  EXPECT_EQ(p->sensors.lastSensorRun, 36002);

  setSensor(1, "S", "exit 1");  // the alert's 220 ms count in the reading taken at the end
  m.setTime(1992, 12, 12, 10, 0, 0);
  m.advanceMs(400);
  p->sensors.lastTroubleCount = 0;
  runSensors(true);
  EXPECT_EQ(m.tones.size(), 3u);
  EXPECT_EQ(p->sensors.lastSensorRun, 36001);
}

TEST_F(SensorRunnerTest, ProcessorThatCannotStartIsAnAbnormalEndNotThePreviousResult) {
  setSensor(1, "S", "exit 0");
  runSensors(true);
  EXPECT_TRUE(span(24, 2, 13, kBlank, kGreen));
  m.env["COMSPEC"] = home + "/no-such-processor";
  runSensors(true);
  EXPECT_TRUE(span(24, 2, 13, kBlank, kRed));
  EXPECT_EQ(p->sensors.lastTroubleCount, 1);
}

TEST_F(SensorRunnerTest, ComspecNamesTheProcessorAndGetsTheWholeField) {
  // The processor sees "-c" and the 50-character field, trailing blanks included.
  const std::string processor = home + "/proc.sh";
  {
    std::ofstream out(processor);
    out << "#!/bin/sh\n[ \"$1\" = -c ] && [ ${#2} -eq 50 ] && exit 1\nexit 0\n";
  }
  ASSERT_EQ(::chmod(processor.c_str(), 0755), 0);
  m.env["COMSPEC"] = processor;
  setSensor(1, "S", "short");
  runSensors(true);
  EXPECT_TRUE(span(24, 2, 13, kSolid, kYellow));
}

TEST_F(SensorRunnerTest, TheUsersShellIsNotTheSensorsProcessor) {
  // Sensor commands mean the same for every user: SHELL, which the command shell of Alt+D honours, names
  // nothing here.
  m.env["SHELL"] = home + "/no-such-shell";
  setSensor(1, "S", "exit 1");
  runSensors(true);
  EXPECT_TRUE(span(24, 2, 13, kSolid, kYellow));
}

TEST_F(SensorRunnerTest, AMegabyteOfOutputLeavesTheScreenAsItWasButTheBar) {
  setSensor(1, "FLOOD", "exit 0");
  runSensors(true);
  m.console.locate(3, 1);
  const TextPage before = m.page;
  setSensor(1, "FLOOD", "yes DISK|head -c 1048576;echo oops >&2;exit 1");
  runSensors(true);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (row == 24 && column >= 2 && column <= 14) continue;
      EXPECT_EQ(m.page.cell(row, column), before.cell(row, column)) << "row " << row << " column " << column;
    }
  }
  EXPECT_TRUE(span(24, 2, 13, kSolid, kYellow));
  EXPECT_EQ(m.console.row(), 3);
}

TEST_F(SensorRunnerTest, RealMonitoringPluginsAsSensors) {
  if (::access("/usr/lib/nagios/plugins/check_dummy", X_OK) != 0 ||
      ::access("/usr/lib/nagios/plugins/check_disk", X_OK) != 0)
    GTEST_SKIP() << "monitoring-plugins not installed";
  setSensor(1, "DUMMY", "/usr/lib/nagios/plugins/check_dummy 1 busy");
  setSensor(2, "DISK", "cd /usr/lib/nagios/plugins;./check_disk -c100% -p/");
  setSensor(3, "OK", "/usr/lib/nagios/plugins/check_dummy 0");
  runSensors(true);
  EXPECT_TRUE(span(24, 2, 13, kSolid, kYellow));  // WARNING is 1
  EXPECT_TRUE(span(24, 16, 12, kBlank, kRed));    // CRITICAL is 2
  EXPECT_TRUE(span(24, 29, 12, kBlank, kGreen));  // OK is 0
  EXPECT_EQ(p->sensors.lastTroubleCount, 2);
}

TEST_F(SensorRunnerTest, PluginsRunWithoutTheirFolderInTheCommand) {
  if (::access("/usr/lib/nagios/plugins/check_dummy", X_OK) != 0) GTEST_SKIP() << "monitoring-plugins not installed";
  setSensor(1, "WARN", "check_dummy 1 busy");
  setSensor(2, "OK", "check_dummy 0 >/dev/null");
  runSensors(true);
  EXPECT_TRUE(span(24, 2, 13, kSolid, kYellow));
  EXPECT_TRUE(span(24, 16, 12, kBlank, kGreen));
}

// The commands of these tests note a pid in the file "p" of the folder they run in: the test's home.
class InHome {
 public:
  explicit InHome(const std::string& home) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(home);
  }
  ~InHome() { std::filesystem::current_path(before_); }

 private:
  std::filesystem::path before_;
};

TEST_F(SensorRunnerTest, CommandPastTheTimeLimitIsEndedRedWithItsWholeGroup) {
  p->sensors.setTimeLimitMs(2000);
  // Each look at the keys moves the clock a quarter of a second: the limit comes after a few real moments.
  m.onWait = [](HeadlessMachine& hm) { hm.advanceMs(250); };
  const InHome inHome(home);
  setSensor(1, "HUNG", "trap '' 2 15;sleep 30&echo $!>p;wait");
  setSensor(2, "QUICK", "exit 1");
  const std::int64_t start = m.nowMs();
  runSensors(true);
  EXPECT_TRUE(span(24, 2, 13, kBlank, kRed));
  EXPECT_TRUE(span(24, 16, 12, kSolid, kYellow)) << "the next command runs as ever";
  EXPECT_EQ(p->sensors.lastTroubleCount, 2);
  // Ignoring SIGINT and SIGTERM, the command lasted until the SIGKILL a second after the limit.
  EXPECT_GE(m.nowMs() - start, 3000);
  pid_t sleeper = 0;
  std::ifstream("p") >> sleeper;
  ASSERT_GT(sleeper, 0);
  EXPECT_TRUE(goneSoon(sleeper)) << "the background sleep " << sleeper << " is left";
}

TEST_F(SensorRunnerTest, WhatLeftTheCommandsSessionIsEndedByCtrlCAndByTheLimit) {
  // A program in a session of its own, deaf to SIGINT and SIGTERM in the second case, whose parent ends first: it
  // is ended with the rest, and the run lasts until nothing of the command is left.
  struct Case {
    const char* what;
    const char* deaf;
    bool ctrlC;
    const char* words;
  };
  const Case cases[] = {
      {"Ctrl-C", "", true, "sensor LEFT alarm: ended by Ctrl-C"},
      {"the time limit", "trap '' 2 15;", false, "sensor LEFT alarm: timed out after 2 s"},
  };
  const InHome inHome(home);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("p");
    p = std::make_unique<Program>(m);  // a first judgement of the sensor: told as found at start-up
    p->status.homeDir = home + "/";
    m.env["VANTORIX_ALERT"] = "cat";
    p->alert.configure(alertSettingsOf(readEnvironmentSettings(m)));
    p->alert.serversJudged({}, false);
    p->sensors.setTimeLimitMs(c.ctrlC ? 0 : 2000);
    setSensor(1, "LEFT", std::string(c.deaf) + "setsid sleep 600&echo $!>p;sleep 600");
    bool typed = false;
    m.onWait = [&](HeadlessMachine& hm) {
      pid_t pid = 0;
      if (!c.ctrlC || typed) return;
      if (std::ifstream("p") >> pid) {
        hm.type(PcKey::character(3));
        typed = true;
      } else {
        hm.typeAfter(50, PcKey::character('x'));  // looked at again in a moment
      }
    };
    runSensors(true);
    m.onWait = nullptr;
    m.keys = KeyQueue{};
    pid_t left = 0;
    std::ifstream("p") >> left;
    ASSERT_GT(left, 0);
    EXPECT_TRUE(goneSoon(left)) << "the program in its own session " << left << " is left";
    EXPECT_TRUE(span(24, 2, 13, kBlank, kRed));
    ASSERT_FALSE(m.detachedStarts.empty());
    EXPECT_NE(m.detachedStarts.back().command.input.find(c.words), std::string::npos)
        << m.detachedStarts.back().command.input;
    m.detachedStarts.clear();
  }
}

TEST_F(SensorRunnerTest, FortyThreeLineModeUsesItsSensorRow) {
  m.setTextRows(43);
  p->status.sensorRow = 42;
  setSensor(6, "LAST", "exit 2");
  runSensors(true);
  EXPECT_TRUE(span(43, 68, 12, kBlank, kRed));
  EXPECT_TRUE(span(42, 2, 13, kBlank, kIdle));
  EXPECT_EQ(m.page.rowText(42).substr(67, 12), "    LAST    ");
}

}  // namespace
}  // namespace vx
