// The alert command: the text it reads for each kind of trouble, its environment, once at a time, its time
// limit, and that nothing of it shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/startup.h"
#include "platform/netware_shell.h"
#include "tests/core/monitor_harness.h"
#include "tests/core/temp_home.h"
#include "tests/sensors/sensor_fixture.h"

namespace vx {
namespace {

using testing::kAltX;
using testing::runUntilEnd;

std::string server(int number, const char* name, int version, const std::string& more) {
  return "[[connection]]\nnumber = " + std::to_string(number) + "\nserver = \"" + name + "\"\nversion = " +
         std::to_string(version) + "\nconnections_in_use = 4\n" + more;
}
std::string volume(const char* name, int freeBlocks, int freeDirs) {
  return std::string("  [[connection.volume]]\n  number = 0\n  name = \"") + name +
         "\"\n  total_blocks = 1000\n  free_blocks = " + std::to_string(freeBlocks) +
         "\n  total_dir_entries = 1000\n  free_dir_entries = " + std::to_string(freeDirs) + "\n";
}

// Thresholds nothing breaches: the first pass counts no breach, so the next pass, judged by the usual
// thresholds, raises the count from 0.
SettingsRecord quietSettings() { return SettingsRecord{0, 0, 0, 0, 200, 200, 3, 300}; }

class AlertCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home.write("vantorix", "");
    m.exePath = home.path("vantorix");
    m.setTime(2026, 12, 13, 10, 15, 27);
  }
  void loadNetwork(const std::string& description) {
    home.write("network.toml", description);
    ASSERT_EQ(loadShellFromFile(m, home.path("network.toml")), "");
  }
  // Runs `passes` passes: odd passes with the quiet thresholds, even passes with the usual ones (each even pass
  // raises the breach count again), every wait `refreshSeconds` long. Returns, for each pass, the alert
  // commands started by its end.
  std::vector<std::size_t> runPasses(int passes, float refreshSeconds) {
    const SettingsRecord usual = testing::defaultSettings();
    p.store.settings = quietSettings();
    p.store.settings.refreshSeconds = refreshSeconds;
    std::vector<std::size_t> started;
    m.onWait = [&](HeadlessMachine& hm) {
      started.push_back(hm.detachedStarts.size());
      p.store.settings = started.size() % 2 == 1 ? usual : quietSettings();
      p.store.settings.refreshSeconds = refreshSeconds;
      if (static_cast<int>(started.size()) == passes) hm.type(kAltX);
    };
    const auto result = runUntilEnd([&] { p.monitor.monitorLoop(); });
    EXPECT_TRUE(result.exit.has_value()) << "idle: " << result.idle;
    return started;
  }

  testing::TempHome home;
  HeadlessMachine m;
  Program p{m};
};

struct TroubleCase {
  const char* what;
  std::string network;
  std::string text;   // what the alert command reads
  const char* count;  // VANTORIX_ALERT_COUNT
};

TEST_F(AlertCommandTest, ReadsOneLinePerItemInTroubleLedByTheKindAndTheCounts) {
  const std::vector<TroubleCase> cases = {
      {"CPU warning", server(1, "FS1", 2, "utilization = 75\n"),
       "2026-12-13 10:15:30 VANTORIX servers alert: 1 in trouble now, 0 before\n"
       "2026-12-13 10:15:30 FS1 CPU warning: average 75, warning above 60\n", "1"},
      {"CPU alarm", server(1, "FS1", 2, "utilization = 95\n"),
       "2026-12-13 10:15:30 VANTORIX servers alert: 1 in trouble now, 0 before\n"
       "2026-12-13 10:15:30 FS1 CPU alarm: average 95, alarm above 85\n", "1"},
      {"directory entries", server(1, "FS1", 2, "utilization = 5\n" + volume("SYS", 500, 150)),
       "2026-12-13 10:15:30 VANTORIX servers alert: 1 in trouble now, 0 before\n"
       "2026-12-13 10:15:30 FS1 SYS directory entries warning: free 0.15, warning below 0.25\n", "1"},
      {"disk space and directory entries", server(1, "FS1", 2, "utilization = 5\n" + volume("SYS", 80, 100)),
       "2026-12-13 10:15:30 VANTORIX servers alert: 2 in trouble now, 0 before\n"
       "2026-12-13 10:15:30 FS1 SYS directory entries alarm: free 0.10, alarm below 0.12\n"
       "2026-12-13 10:15:30 FS1 SYS disk space alarm: free 0.08, alarm below 0.12\n", "2"},
      {"version 3 server", server(1, "FS3", 3, "utilization = 95\n" + volume("VOL1", 50, 10)),
       "2026-12-13 10:15:30 VANTORIX servers alert: 1 in trouble now, 0 before\n"
       "2026-12-13 10:15:30 FS3 VOL1 disk space alarm: free 0.05, alarm below 0.12\n", "1"},
      {"server down", server(1, "FS1", 2, "utilization = 5\n" + volume("SYS", 200, 500)) +
                          server(2, "FS2", 2, "utilization = 5\ndown = true\n" + volume("SYS", 10, 10)),
       "2026-12-13 10:15:30 VANTORIX servers alert: 1 in trouble now, 0 before\n"
       "2026-12-13 10:15:30 FS1 SYS disk space warning: free 0.20, warning below 0.25\n"
       "2026-12-13 10:15:30 connection 2 not answering\n", "1"},
  };
  for (const TroubleCase& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessMachine machine;
    machine.exePath = m.exePath;
    machine.setTime(2026, 12, 13, 10, 15, 27);
    machine.env["VANTORIX_ALERT"] = "logger -t vantorix";
    home.write("network.toml", c.network);
    ASSERT_EQ(loadShellFromFile(machine, home.path("network.toml")), "");
    Program program{machine};
    program.store.settings = quietSettings();
    int waits = 0;
    machine.onWait = [&](HeadlessMachine& hm) {
      program.store.settings = testing::defaultSettings();
      if (++waits == 2) hm.type(kAltX);
    };
    const auto result = runUntilEnd([&] { program.monitor.monitorLoop(); });
    ASSERT_TRUE(result.exit.has_value()) << "idle: " << result.idle;

    ASSERT_EQ(machine.detachedStarts.size(), 1U);
    const DetachedCommand& started = machine.detachedStarts[0].command;
    EXPECT_EQ(started.input, c.text);
    EXPECT_EQ(started.processor, "/bin/sh");
    EXPECT_EQ(started.commandLine, "logger -t vantorix");
    EXPECT_EQ(started.environment, (std::vector<std::pair<std::string, std::string>>{
                                       {"VANTORIX_ALERT_KIND", "servers"}, {"VANTORIX_ALERT_COUNT", c.count}}));
  }
}

TEST_F(AlertCommandTest, OneAtATimeAndFreeAgainSixtySecondsAfterItStarted) {
  // Breaches rise every other pass of 10 seconds: at 10, 30, 50, 70 and 90 seconds.
  loadNetwork(server(1, "FS1", 2, "utilization = 5\n" + volume("SYS", 80, 500)));
  m.env["VANTORIX_ALERT"] = "sleep 600";
  m.env["COMSPEC"] = "/bin/bash";
  m.detachedRunsMs = 600'000;  // longer than it may run
  // Rises at passes 2, 4, 6, 8 and 10: the command started at pass 2 still runs at passes 4 and 6 (20 and 40 s
  // later) and has been ended by pass 8 (60 s and the three alert tunes between, 0.66 s, later).
  EXPECT_EQ(runPasses(10, 10), (std::vector<std::size_t>{0, 1, 1, 1, 1, 1, 1, 2, 2, 2}));
  ASSERT_EQ(m.detachedStarts.size(), 2U);
  EXPECT_EQ(m.detachedStarts[1].atMs - m.detachedStarts[0].atMs, 60'660);
  EXPECT_EQ(m.detachedStarts[0].command.limitMs, 60'000);
  EXPECT_EQ(m.detachedStarts[0].command.processor, "/bin/bash") << "COMSPEC names the command processor";
  EXPECT_EQ(m.tones.size(), 5U * 3U) << "every rise still sounds the alert";
}

TEST_F(AlertCommandTest, ACommandThatEndsAtOnceIsStartedAtEveryRise) {
  loadNetwork(server(1, "FS1", 2, "utilization = 5\n" + volume("SYS", 80, 500)));
  m.env["VANTORIX_ALERT"] = "cat >> alerts.txt";
  EXPECT_EQ(runPasses(6, 10), (std::vector<std::size_t>{0, 1, 1, 2, 2, 3}));
}

// Without a command, with an empty one, and with one that cannot start, the screen and the sound are those
// of the program without alert commands, pass after pass.
TEST_F(AlertCommandTest, NothingOfTheCommandShowsOrSounds) {
  const std::string network = server(1, "FS1", 2, "utilization = [70, 95, 20]\n" + volume("SYS", 80, 150));
  struct Run {
    std::vector<std::string> pages;
    std::vector<ToneRecord> tones;
    std::size_t starts = 0;
  };
  auto run = [&](const char* command, bool startFails) {
    HeadlessMachine machine;
    machine.exePath = m.exePath;
    if (command != nullptr) machine.env["VANTORIX_ALERT"] = command;
    machine.detachedStartsFail = startFails;
    home.write("network.toml", network);
    EXPECT_EQ(loadShellFromFile(machine, home.path("network.toml")), "");
    Program program{machine};
    program.store.settings = quietSettings();
    Run r;
    machine.onWait = [&](HeadlessMachine& hm) {
      program.store.settings = r.pages.size() % 2 == 0 ? testing::defaultSettings() : quietSettings();
      std::string text;
      for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
          const TextCell cell = hm.page.cell(row, col);
          text += static_cast<char>(cell.ch);
          text += static_cast<char>(cell.attr);
        }
      }
      r.pages.push_back(text);
      if (r.pages.size() == 5) hm.type(kAltX);
    };
    const auto result = runUntilEnd([&] { program.monitor.monitorLoop(); });
    EXPECT_TRUE(result.exit.has_value());
    r.tones = machine.tones;
    r.starts = machine.detachedStarts.size();
    return r;
  };
  const Run plain = run(nullptr, false);
  ASSERT_EQ(plain.tones.size(), 2U * 3U) << "the scenario must sound the alert twice";
  for (const auto& [command, fails] : {std::pair{"", false}, std::pair{"mail -s alert operator", true},
                                       std::pair{"mail -s alert operator", false}}) {
    SCOPED_TRACE(std::string("command \"") + command + "\"" + (fails ? ", cannot start" : ""));
    const Run other = run(command, fails);
    EXPECT_EQ(other.pages, plain.pages);
    EXPECT_EQ(other.tones, plain.tones);
    EXPECT_EQ(other.starts, *command == '\0' || fails ? 0U : 2U);
  }
}

class SensorAlertTest : public testing::SensorProgram {};

// The text with the time taken from the front of every line, after checking that all lines have the same one
// ("2026-12-13 10:20:00 ").
std::string withoutTime(const std::string& text) {
  std::string rest;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (text.compare(at, 20, text, 0, 20) != 0) return "lines with different times: " + text;
    rest += text.substr(at + 20, end + 1 - at - 20);
    at = end + 1;
  }
  return rest;
}

TEST_F(SensorAlertTest, YellowAndRedSensorsAreNamedWithTheirEnd) {
  m.env["VANTORIX_ALERT"] = "cat >> alerts.txt";
  m.setTime(2026, 12, 13, 10, 20, 0);
  setSensor(1, "WEB", "exit 0");
  setSensor(2, "ROOT DISK", "exit 2");
  setSensor(4, "BACKUP", "exit 1");
  setSensor(5, "", "exit 1");
  setSensor(6, "HUNG", "kill -9 $$");
  p->sensors.runSensors(true);
  ASSERT_EQ(m.detachedStarts.size(), 1U);
  const DetachedCommand& started = m.detachedStarts[0].command;
  // The commands run in real time, which the machine's clock follows: the time is that of the end of the run.
  EXPECT_EQ(withoutTime(started.input),
            "VANTORIX sensors alert: 4 in trouble now, 0 before\n"
            "sensor ROOT DISK: exit 2 (red)\n"
            "sensor BACKUP: exit 1 (yellow)\n"
            "sensor 5: exit 1 (yellow)\n"
            "sensor HUNG: ended abnormally (red)\n");
  EXPECT_EQ(started.input.substr(0, 17), "2026-12-13 10:20:");
  EXPECT_EQ(started.environment, (std::vector<std::pair<std::string, std::string>>{
                                     {"VANTORIX_ALERT_KIND", "sensors"}, {"VANTORIX_ALERT_COUNT", "4"}}));

  // The same trouble again sounds nothing and starts nothing; one more in trouble does both.
  p->sensors.runSensors(true);
  EXPECT_EQ(m.detachedStarts.size(), 1U);
  setSensor(1, "WEB", "exit 1");
  p->sensors.runSensors(true);
  ASSERT_EQ(m.detachedStarts.size(), 2U);
  const std::string second = withoutTime(m.detachedStarts[1].command.input);
  EXPECT_EQ(second.substr(0, second.find('\n')), "VANTORIX sensors alert: 5 in trouble now, 4 before");
}

}  // namespace
}  // namespace vx
