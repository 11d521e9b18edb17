// How a sensor command's end shows and is told: its bar, its state for the alert command and the words of the alert
// line; its own first line; the time limit; a run that goes on beside the monitor's passes. Commands scripted on the
// headless machine's virtual clock.
#include <algorithm>
#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "tests/core/monitor_harness.h"
#include "core/environment_settings.h"
#include "tests/sensors/sensor_fixture.h"

namespace vx {
namespace {

constexpr std::int64_t kTen = 36'000'000;  // 10:00:00 on the headless clock

// The message with the time taken from the front of every line ("2026-12-13 10:20:00 ").
std::string withoutTimes(const std::string& text) {
  std::string rest;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    rest += text.substr(at + 20, end + 1 - at - 20);
    at = end + 1;
  }
  return rest;
}

// A scripted command: how long it runs and how it ends.
HeadlessMachine::ScriptedCommand scripted(std::int64_t runsMs, int exitCode, int signal = 0, std::string output = "",
                                          bool ignoresEnding = false) {
  HeadlessMachine::ScriptedCommand command;
  command.runsMs = runsMs;
  command.exitCode = exitCode;
  command.signal = signal;
  command.output = std::move(output);
  command.ignoresEnding = ignoresEnding;
  return command;
}

using SensorEndings = testing::SensorProgram;

TEST_F(SensorEndings, EachEndShowsItsBarAndIsToldInItsWords) {
  struct Case {
    const char* what;
    HeadlessMachine::ScriptedCommand script;
    std::int64_t ctrlCAfterMs;  // 0: no Ctrl-C
    std::uint8_t ch;
    int attr;
    bool tone;
    const char* told;  // the alert command's message; empty: none
  };
  const HeadlessMachine::ScriptedCommand hangs = scripted(120'000, 0);
  const Case cases[] = {
      {"exit 0", scripted(10, 0), 0, ' ', 0x20, false, ""},
      {"exit 1", scripted(10, 1), 0, 219, 0x0E, true,
       "VANTORIX alert: 1 in trouble, 1 changed\nsensor DISKS warning: exit 1, was normal\n"},
      {"exit 2", scripted(10, 2), 0, ' ', 0x40, true,
       "VANTORIX alert: 1 in trouble, 1 changed\nsensor DISKS alarm: exit 2, was normal\n"},
      {"exit 3", scripted(10, 3), 0, ' ', 0x31, false,
       "VANTORIX alert: 1 in trouble, 1 changed\nsensor DISKS unknown: exit 3, was normal\n"},
      {"exit 4", scripted(10, 4), 0, ' ', 0x31, false,
       "VANTORIX alert: 1 in trouble, 1 changed\nsensor DISKS unknown: exit 4, was normal\n"},
      {"exit 126", scripted(10, 126), 0, ' ', 0x40, true,
       "VANTORIX alert: 1 in trouble, 1 changed\nsensor DISKS alarm: command cannot run (exit 126), was normal\n"},
      {"exit 127", scripted(10, 127), 0, ' ', 0x40, true,
       "VANTORIX alert: 1 in trouble, 1 changed\nsensor DISKS alarm: command not found (exit 127), was normal\n"},
      {"a signal", scripted(10, 0, SIGKILL), 0, ' ', 0x40, true,
       "VANTORIX alert: 1 in trouble, 1 changed\nsensor DISKS alarm: ended by signal 9, was normal\n"},
      {"the time limit", hangs, 0, ' ', 0x40, true,
       "VANTORIX alert: 1 in trouble, 1 changed\nsensor DISKS alarm: timed out after 60 s, was normal\n"},
      {"Ctrl-C", hangs, 5000, ' ', 0x40, true,
       "VANTORIX alert: 1 in trouble, 1 changed\nsensor DISKS alarm: ended by Ctrl-C, was normal\n"},
      {"its own words", scripted(10, 2, 0, "\n  \t\nDISK CRITICAL - /srv 97% used\x1b[0m\nsecond line\n"), 0, ' ', 0x40, true,
       "VANTORIX alert: 1 in trouble, 1 changed\n"
       "sensor DISKS alarm: exit 2, was normal: DISK CRITICAL - /srv 97% used\\x1B[0m\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessMachine hm;
    Program prog(hm);
    hm.env["VANTORIX_ALERT"] = "cat >> alerts.txt";
    hm.env["VANTORIX_ALERT_GAP"] = "0";
    prog.alert.configure(alertSettingsOf(readEnvironmentSettings(hm)));
    hm.setTime(2026, 12, 13, 10, 20, 0);
    prog.alert.serversJudged({}, false);
    SensorRecord& sensor = prog.store.sensors[1];
    const std::string title = padRight("DISKS", 10), command = padRight("check_disks", 50);
    std::copy(title.begin(), title.end(), sensor.title.begin());
    std::copy(command.begin(), command.end(), sensor.command.begin());

    hm.scriptedCommands["check_disks"] = scripted(10, 0);
    testing::runWholeSample(prog.sensors, hm, true);
    const std::size_t messagesBefore = hm.detachedStarts.size();
    hm.tones.clear();

    hm.scriptedCommands["check_disks"] = c.script;
    if (c.ctrlCAfterMs > 0) hm.typeAfter(c.ctrlCAfterMs, PcKey::character(3));
    testing::runWholeSample(prog.sensors, hm, true);
    for (int x = 2; x <= 14; ++x) EXPECT_EQ(hm.page.cell(24, x), (TextCell{c.ch, static_cast<std::uint8_t>(c.attr)}));
    EXPECT_EQ(hm.tones.size(), c.tone ? 3U : 0U);
    if (*c.told == '\0') {
      EXPECT_EQ(hm.detachedStarts.size(), messagesBefore);
    } else {
      ASSERT_EQ(hm.detachedStarts.size(), messagesBefore + 1);
      EXPECT_EQ(withoutTimes(hm.detachedStarts.back().command.input), c.told);
    }
  }
}

TEST(SensorFirstLine, TheFirstLineThatIsNotBlankEscapedAndCut) {
  struct Case {
    std::vector<std::string> pieces;  // the output as it comes
    const char* line;
  };
  const Case cases[] = {
      {{"\n \t \r\nDISK CRITICAL - /srv 97% used\nnext\n"}, "DISK CRITICAL - /srv 97% used"},
      {{"  padded \t\r\n"}, "padded"},
      {{"a\x1b[2Jb\tc\\d\x7f\n"}, "a\\x1B[2Jb\\x09c\\x5Cd\\x7F"},
      {{std::string(250, 'x') + "\n"}, nullptr},
      {{"DISK ", "OK - ", "all\nlater\n"}, "DISK OK - all"},
      {{"no line end"}, "no line end"},
      {{"", "\n\n"}, ""},
  };
  for (const Case& c : cases) {
    FirstLine first;
    for (const std::string& piece : c.pieces) first.take(piece);
    EXPECT_EQ(first.line(), c.line != nullptr ? c.line : std::string(200, 'x')) << c.pieces.front().substr(0, 40);
  }
}

TEST_F(SensorEndings, TheLimitIsSixtySecondsUnlessSetAndZeroIsNone) {
  // A check deaf to SIGINT and SIGTERM: both at 60 s, SIGKILL a second later.
  m.scriptedCommands["hung"] = scripted(600'000, 0, 0, "", true);
  setSensor(1, "HUNG", "hung");
  runSensors(true);
  ASSERT_EQ(m.scriptedStarts.size(), 1U);
  EXPECT_EQ(m.scriptedStarts[0].atMs, kTen);
  EXPECT_EQ(m.scriptedStarts[0].signals, (std::vector<int>{SIGINT, SIGTERM, SIGKILL}));
  ASSERT_FALSE(m.tones.empty());
  EXPECT_EQ(m.tones[0].atMs, kTen + 61'000) << "the alert of the red bar";
  EXPECT_TRUE(span(24, 2, 13, ' ', 0x40));

  p->sensors.setTimeLimitMs(0);
  m.scriptedCommands["hung"].ignoresEnding = false;
  m.scriptedCommands["hung"].exitCode = 1;
  runSensors(true);
  EXPECT_EQ(m.nowMs() - m.scriptedStarts[1].atMs, 600'000) << "ten minutes without a limit, to its own end";
  EXPECT_TRUE(m.scriptedStarts[1].signals.empty());
  EXPECT_TRUE(span(24, 2, 13, 219, 0x0E));
}

// The runner as the monitor's waits drive it, without passes: its work and drawing at every wake until `until`.
void driveUntil(SensorRunner& sensors, HeadlessMachine& m, std::int64_t until) {
  while (m.nowMs() < until) {
    std::int64_t wait = until - m.nowMs();
    if (const std::optional<std::int64_t> due = sensors.msUntilDue()) wait = std::min(wait, *due);
    m.waitForInput(wait);
    sensors.work();
    sensors.draw();
  }
}

TEST_F(SensorEndings, ASampleAskedForDuringARunStartsWhenItEndsOnceAndTheIntervalCountsFromItsEnd) {
  p->store.settings.sampleSeconds = 30;
  m.scriptedCommands["slow"] = scripted(25'000, 0);
  m.scriptedCommands["quick"] = scripted(0, 1);
  setSensor(1, "SLOW", "slow");
  setSensor(2, "QUICK", "quick");
  p->sensors.work();
  EXPECT_TRUE(p->sensors.running());
  driveUntil(p->sensors, m, kTen + 5000);
  // Asked for twice while the first sample runs (the sensor editor closed twice): one more sample, after it.
  p->sensors.work(true);
  p->sensors.work(true);
  driveUntil(p->sensors, m, kTen + 120'000);
  std::vector<std::pair<std::string, std::int64_t>> starts;
  // To the nearest second: a sample is due once the clock reads its second, rounded (from half a second before).
  for (const auto& s : m.scriptedStarts) starts.emplace_back(s.commandLine, (s.atMs - kTen + 500) / 1000);
  EXPECT_EQ(starts, (std::vector<std::pair<std::string, std::int64_t>>{
                        {"slow", 0}, {"quick", 25}, {"slow", 25}, {"quick", 50}, {"slow", 80}, {"quick", 105}}));
}

TEST_F(SensorEndings, TheTitleIsYellowWhileItsCommandRunsAndTheBarComesAtItsEnd) {
  m.scriptedCommands["slow"] = scripted(25'000, 2);
  setSensor(3, "SLOW", "slow");
  p->sensors.work();
  p->sensors.draw();
  EXPECT_EQ(m.page.rowText(23).substr(28, 12), "    SLOW    ");
  EXPECT_TRUE(inAttribute(23, 33, 4, 0x3E));
  EXPECT_TRUE(span(24, 29, 12, ' ', 0x07)) << "no bar before the end";
  driveUntil(p->sensors, m, kTen + 24'999);
  EXPECT_TRUE(p->sensors.running());
  EXPECT_TRUE(span(24, 29, 12, ' ', 0x07));
  driveUntil(p->sensors, m, kTen + 25'000);
  EXPECT_FALSE(p->sensors.running());
  EXPECT_TRUE(inAttribute(23, 29, 12, 0x31));
  EXPECT_TRUE(span(24, 29, 12, ' ', 0x40));
  EXPECT_TRUE(span(23, 2, 13, ' ', 0x17)) << "an undefined place";
}

TEST_F(SensorEndings, ThePassesGoOnWhileASensorTakesTwentyFiveSeconds) {
  p->status.demoMode = true;
  p->store.settings = testing::defaultSettings();
  p->store.settings.refreshSeconds = 1;
  m.scriptedCommands["slow check"] = scripted(25'000, 0);
  setSensor(1, "SLOW", "slow check");
  std::vector<std::string> utilization;  // server 1's figure at every wait while the command runs
  m.onWait = [&](HeadlessMachine& hm) {
    if (hm.page.cell(23, 6).attr == 0x3E) utilization.push_back(hm.page.rowText(4).substr(1, 13));
    if (hm.page.cell(24, 2).attr == 0x20) hm.type(testing::kAltX);
  };
  const auto result = testing::runUntilEnd([&] { p->monitor.monitorLoop(); });
  ASSERT_TRUE(result.exit.has_value());
  ASSERT_EQ(m.scriptedStarts.size(), 1U);
  // A pass about every second for the 25 seconds of the run, with new figures.
  EXPECT_GE(utilization.size(), 20U);
  std::sort(utilization.begin(), utilization.end());
  EXPECT_GE(std::unique(utilization.begin(), utilization.end()) - utilization.begin(), 2);
}

}  // namespace
}  // namespace vx
