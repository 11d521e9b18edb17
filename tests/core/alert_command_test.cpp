// The alert command: the text it reads for each kind of trouble, its environment, once at a time, its time
// limit, and that nothing of it shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/startup.h"
#include "core/environment_settings.h"
#include "platform/network/netware_shell.h"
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
    m.setTime(2026, 12, 14, 10, 15, 27);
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
    p.alert.configure(alertSettingsOf(readEnvironmentSettings(m)));
    const auto result = runUntilEnd([&] { p.monitor.monitorLoop(); });
    EXPECT_TRUE(result.exit.has_value()) << "idle: " << result.idle;
    return started;
  }

  // Runs the monitor for `passes` passes of `refreshSeconds`; after pass n (from 1) `between(n)` may change
  // what the next pass sees.
  void runMonitor(int passes, float refreshSeconds, const std::function<void(int)>& between) {
    p.store.settings = testing::defaultSettings();
    p.store.settings.refreshSeconds = refreshSeconds;
    int done = 0;
    // One call a pass: the first wait after it (a sample of the sensors due meanwhile wakes the wait too).
    std::int64_t lastPassMs = 0;
    m.onWait = [&](HeadlessMachine& hm) {
      if (done > 0 && hm.nowMs() - lastPassMs < static_cast<std::int64_t>(refreshSeconds * 1000)) return;
      lastPassMs = hm.nowMs();
      between(++done);
      p.store.settings.refreshSeconds = refreshSeconds;
      if (done == passes) hm.type(kAltX);
    };
    p.alert.configure(alertSettingsOf(readEnvironmentSettings(m)));
    const auto result = runUntilEnd([&] { p.monitor.monitorLoop(); });
    ASSERT_TRUE(result.exit.has_value()) << "idle: " << result.idle;
  }
  std::string message(std::size_t n) const { return m.detachedStarts.at(n).command.input; }

  testing::TempHome home;
  HeadlessMachine m;
  Program p{m};
};

std::string volumeAt(int number, const char* name, int freeBlocks) {
  return "  [[connection.volume]]\n  number = " + std::to_string(number) + "\n  name = \"" + name +
         "\"\n  total_blocks = 1000\n  free_blocks = " + std::to_string(freeBlocks) +
         "\n  total_dir_entries = 1000\n  free_dir_entries = 1000\n";
}
// ACCOUNTS with SYS (and VOL1 when given) at so many free blocks of 1000; BACKUP, up or down, with its VOL1 fine.
std::string accounts(int cpu, int sysFree, int vol1Free = -1) {
  return server(1, "ACCOUNTS", 2, "utilization = " + std::to_string(cpu) + "\n" + volumeAt(0, "SYS", sysFree) +
                                      (vol1Free >= 0 ? volumeAt(1, "VOL1", vol1Free) : ""));
}
std::string backup(bool down, int vol1Free) {
  return server(2, "BACKUP", 2, std::string("utilization = 5\n") + (down ? "down = true\n" : "") +
                                    volumeAt(0, "VOL1", vol1Free));
}

// One run of the monitor on the virtual clock, a pass every 3 seconds from 10:15:27: pass n (from 1) shows the
// description networks[n - 1] (the last one from then on). A changed description is read once it has held still
// for a pass, so each is written two passes ahead, and the first two are the same.
struct AlertRun {
  const char* what;
  std::vector<std::string> networks;
  int passes;
  std::vector<std::string> messages;  // what the alert commands read, in order
  // Where given, after each pass: the breaches counted, the alert tunes sounded so far, and the attribute of
  // the second server's strip (row 11).
  std::vector<int> breaches = {};
  std::vector<std::size_t> tunes = {};
  std::vector<int> secondStrip = {};
};

TEST_F(AlertCommandTest, EveryChangeOfStateOfEveryItemIsToldOnce) {
  // BACKUP's volume is in alarm: when BACKUP stops answering, its red strip goes and its own comes.
  const std::string up = accounts(5, 500) + backup(false, 100), down = accounts(5, 500) + backup(true, 100);
  const std::vector<AlertRun> runs = {
      {"a server goes down and comes back", {up, up, down, down, up}, 6,
       {"2026-12-14 10:15:27 VANTORIX alert: 1 in trouble at start-up\n"
        "2026-12-14 10:15:27 BACKUP VOL1 disk space alarm: free 0.10, alarm below 0.12, at start-up\n",
        "2026-12-14 10:15:33 VANTORIX alert: 1 in trouble, 2 changed\n"
        "2026-12-14 10:15:33 BACKUP not answering, was normal\n"
        "2026-12-14 10:15:33 BACKUP VOL1 disk space gone, was alarm\n",
        "2026-12-14 10:15:39 VANTORIX alert: 1 in trouble, 1 changed\n"
        "2026-12-14 10:15:39 BACKUP normal, was not answering\n"
        "2026-12-14 10:15:39 BACKUP VOL1 disk space alarm: free 0.10, alarm below 0.12\n"},
       // Red and one breach while down; the tune on the pass it stopped answering, though the count stayed.
       {1, 1, 1, 1, 1, 1},
       {0, 0, 1, 1, 1, 1},
       {0x20, 0x20, 0x40, 0x40, 0x20, 0x20}},
      {"warning to alarm", {accounts(5, 200), accounts(5, 200), accounts(5, 80)}, 4,
       {"2026-12-14 10:15:27 VANTORIX alert: 1 in trouble at start-up\n"
        "2026-12-14 10:15:27 ACCOUNTS SYS disk space warning: free 0.20, warning below 0.25, at start-up\n",
        "2026-12-14 10:15:33 VANTORIX alert: 1 in trouble, 1 changed\n"
        "2026-12-14 10:15:33 ACCOUNTS SYS disk space alarm: free 0.08, alarm below 0.12, was warning\n"}},
      {"one recovers while another turns red in the same pass",
       {accounts(75, 80, 500), accounts(75, 80, 500), accounts(75, 500, 50)}, 4,
       {"2026-12-14 10:15:27 VANTORIX alert: 2 in trouble at start-up\n"
        "2026-12-14 10:15:27 ACCOUNTS CPU warning: average 75, warning above 60, at start-up\n"
        "2026-12-14 10:15:27 ACCOUNTS SYS disk space alarm: free 0.08, alarm below 0.12, at start-up\n",
        "2026-12-14 10:15:33 VANTORIX alert: 2 in trouble, 2 changed\n"
        "2026-12-14 10:15:33 ACCOUNTS SYS disk space normal: free 0.50, was alarm\n"
        "2026-12-14 10:15:33 ACCOUNTS VOL1 disk space alarm: free 0.05, alarm below 0.12, was normal\n"
        "2026-12-14 10:15:33 ACCOUNTS CPU warning: average 75, warning above 60\n"}},
      {"problems present at start-up, a server down from the start among them",
       {accounts(95, 500) + backup(false, 100) + server(3, "ARCHIVE", 2, "utilization = 5\ndown = true\n")}, 3,
       {"2026-12-14 10:15:27 VANTORIX alert: 3 in trouble at start-up\n"
        "2026-12-14 10:15:27 ACCOUNTS CPU alarm: average 95, alarm above 85, at start-up\n"
        "2026-12-14 10:15:27 BACKUP VOL1 disk space alarm: free 0.10, alarm below 0.12, at start-up\n"
        "2026-12-14 10:15:27 connection 3 not answering, at start-up\n"}},
      {"a server down at start-up is named once it answers",
       {accounts(5, 500) + server(3, "ARCHIVE", 2, "utilization = 5\ndown = true\n"),
        accounts(5, 500) + server(3, "ARCHIVE", 2, "utilization = 5\ndown = true\n"),
        accounts(5, 500) + server(3, "ARCHIVE", 2, "utilization = 5\n")}, 4,
       {"2026-12-14 10:15:27 VANTORIX alert: 1 in trouble at start-up\n"
        "2026-12-14 10:15:27 connection 3 not answering, at start-up\n",
        "2026-12-14 10:15:33 VANTORIX alert: 0 in trouble, 1 changed\n"
        "2026-12-14 10:15:33 ARCHIVE normal, was not answering\n"}},
      // Coming back alone as it left tells nothing, but its next leaving is told from the state it came back in.
      {"a volume leaves in trouble, returns alone, leaves again",
       {accounts(5, 500, 50), accounts(5, 500, 50), accounts(5, 500), accounts(5, 500), accounts(5, 500, 50),
        accounts(5, 500, 50), accounts(5, 500)},
       8,
       {"2026-12-14 10:15:27 VANTORIX alert: 1 in trouble at start-up\n"
        "2026-12-14 10:15:27 ACCOUNTS VOL1 disk space alarm: free 0.05, alarm below 0.12, at start-up\n",
        "2026-12-14 10:15:33 VANTORIX alert: 0 in trouble, 1 changed\n"
        "2026-12-14 10:15:33 ACCOUNTS VOL1 disk space gone, was alarm\n",
        "2026-12-14 10:15:45 VANTORIX alert: 0 in trouble, 1 changed\n"
        "2026-12-14 10:15:45 ACCOUNTS VOL1 disk space gone, was alarm\n"}},
  };
  for (const AlertRun& run : runs) {
    SCOPED_TRACE(run.what);
    HeadlessMachine machine;
    machine.exePath = m.exePath;
    machine.setTime(2026, 12, 14, 10, 15, 27);
    machine.env["VANTORIX_ALERT"] = "cat >> alerts.txt";
    machine.env["VANTORIX_ALERT_GAP"] = "0";
    home.write("network.toml", run.networks[0]);
    ASSERT_EQ(loadShellFromFile(machine, home.path("network.toml")), "");
    Program program{machine};
    program.alert.configure(alertSettingsOf(readEnvironmentSettings(machine)));
    program.store.settings = testing::defaultSettings();
    std::size_t passes = 0;
    std::vector<int> breaches, strip;
    std::vector<std::size_t> tunes;
    machine.onWait = [&](HeadlessMachine& hm) {
      ++passes;
      breaches.push_back(program.monitor.alertCount);
      tunes.push_back(hm.tones.size() / 3);
      strip.push_back(hm.page.cell(11, 2).attr);
      if (passes + 1 < run.networks.size() && run.networks[passes + 1] != run.networks[passes])
        home.write("network.toml", run.networks[passes + 1]);
      if (static_cast<int>(passes) == run.passes) hm.type(kAltX);
    };
    const auto result = runUntilEnd([&] { program.monitor.monitorLoop(); });
    ASSERT_TRUE(result.exit.has_value()) << "idle: " << result.idle;
    std::vector<std::string> read;
    for (const auto& started : machine.detachedStarts) read.push_back(started.command.input);
    EXPECT_EQ(read, run.messages);
    if (!run.breaches.empty()) {
      EXPECT_EQ(breaches, run.breaches);
      EXPECT_EQ(tunes, run.tunes);
      EXPECT_EQ(strip, run.secondStrip);
    }
  }
}

// A volume whose free space hovers at the warning threshold, flipping between yellow and green every 4 seconds
// for an hour, with the default gap of 60 seconds: at most one message a minute, each telling the state of its
// pass and how often it changed, nothing lost, the last one telling the final state.
TEST_F(AlertCommandTest, AFlappingVolumeSendsAtMostOneMessageAMinuteAndLosesNothing) {
  loadNetwork(accounts(5, 200));
  m.env["VANTORIX_ALERT"] = "cat >> alerts.txt";
  const std::int64_t start = m.nowMs();
  bool warning = true;  // the state of the pass that just ended
  int flips = 0, wrong = 0;
  std::size_t seen = 1;  // the first message tells the warning found at start-up
  runMonitor(1000, 4, [&](int) {
    if (m.detachedStarts.size() > seen) {
      seen = m.detachedStarts.size();
      const std::string& text = m.detachedStarts.back().command.input;
      const std::string line = warning ? "ACCOUNTS SYS disk space warning: free 0.20, warning below 0.25, was "
                                       : "ACCOUNTS SYS disk space normal: free 0.20, was ";
      if (text.find(line) == std::string::npos) ++wrong;
    }
    // An hour of flips, then quiet passes for the last gap to end.
    if (m.nowMs() - start < 3'600'000) {
      warning = !warning;
      ++flips;
      p.store.settings = warning ? testing::defaultSettings() : quietSettings();
    }
  });
  EXPECT_EQ(wrong, 0) << "a message told another state than its pass showed";
  EXPECT_LE(m.detachedStarts.size(), 61U);
  EXPECT_GE(m.detachedStarts.size(), 59U);
  ASSERT_NE(message(0).find("1 in trouble at start-up"), std::string::npos) << message(0);
  int told = 0;
  for (std::size_t n = 1; n < m.detachedStarts.size(); ++n) {
    const std::string& text = message(n);
    const std::size_t times = text.find(", changed ");
    told += times == std::string::npos ? 1 : std::stoi(text.substr(times + 10));
  }
  EXPECT_EQ(told, flips) << "every change is counted in one message";
  const std::string last = m.detachedStarts.back().command.input;
  EXPECT_NE(last.find(warning ? "disk space warning: free 0.20" : "disk space normal: free 0.20"), std::string::npos)
      << last;
}

// A message due while the command before still runs waits for its end, and then tells every change meanwhile.
TEST_F(AlertCommandTest, AMessageDueWhileTheCommandRunsIsSentAfterIt) {
  loadNetwork(accounts(5, 500));
  m.env["VANTORIX_ALERT"] = "mail -s alert operator";
  m.env["VANTORIX_ALERT_GAP"] = "0";
  m.detachedRunsMs = 10'000;
  // Seen two passes after it is written: a warning at the third pass (10:15:33), the alarm at the fifth
  // (10:15:39), while the command started at the third runs until 10:15:43.
  runMonitor(8, 3, [&](int done) {
    if (done == 1) home.write("network.toml", accounts(5, 200));
    if (done == 3) home.write("network.toml", accounts(5, 80));
  });
  ASSERT_EQ(m.detachedStarts.size(), 2U);
  EXPECT_EQ(message(0), "2026-12-14 10:15:33 VANTORIX alert: 1 in trouble, 1 changed\n"
                        "2026-12-14 10:15:33 ACCOUNTS SYS disk space warning: free 0.20, warning below 0.25, was normal\n");
  EXPECT_EQ(message(1), "2026-12-14 10:15:45 VANTORIX alert: 1 in trouble, 1 changed\n"
                        "2026-12-14 10:15:45 ACCOUNTS SYS disk space alarm: free 0.08, alarm below 0.12, was warning\n");
  EXPECT_GE(m.detachedStarts[1].atMs - m.detachedStarts[0].atMs, 10'000);
}

// A message is delivered only when its command ends with status 0. Here it fails twice: it is tried again at the
// next pass, then after a wait, and the alarm that came meanwhile joins it with the "was" the receiver last heard.
TEST_F(AlertCommandTest, AFailedMessageIsTriedAgainWithTheChangesThatCameMeanwhile) {
  loadNetwork(accounts(5, 500));
  m.env["VANTORIX_ALERT"] = "mail -s alert operator";
  m.env["VANTORIX_ALERT_GAP"] = "0";
  m.detachedStatuses = {1, 1, 0};
  // The warning is seen at the third pass (10:15:33), the alarm at the fifth (10:15:39).
  runMonitor(9, 3, [&](int done) {
    if (done == 1) home.write("network.toml", accounts(5, 200));
    if (done == 3) home.write("network.toml", accounts(5, 80));
  });
  std::vector<std::string> read;
  for (const auto& started : m.detachedStarts) read.push_back(started.command.input);
  EXPECT_EQ(read, (std::vector<std::string>{
                      "2026-12-14 10:15:33 VANTORIX alert: 1 in trouble, 1 changed\n"
                      "2026-12-14 10:15:33 ACCOUNTS SYS disk space warning: free 0.20, warning below 0.25, "
                      "was normal\n",
                      "2026-12-14 10:15:36 VANTORIX alert: 1 in trouble, 1 changed (sent again, attempt 2)\n"
                      "2026-12-14 10:15:36 ACCOUNTS SYS disk space warning: free 0.20, warning below 0.25, "
                      "was normal\n",
                      // Five seconds after the second try, at the next pass.
                      "2026-12-14 10:15:42 VANTORIX alert: 1 in trouble, 1 changed (sent again, attempt 3)\n"
                      "2026-12-14 10:15:42 ACCOUNTS SYS disk space alarm: free 0.08, alarm below 0.12, was normal, "
                      "changed 2 times\n"}));
}

// The waits between tries double up to the gap, and at least a minute; a message that could not even start is
// kept like one that failed. Once one goes through, the gap holds again.
TEST_F(AlertCommandTest, TheWaitsBetweenTriesDoubleUpToTheGap) {
  loadNetwork(accounts(5, 500));
  m.env["VANTORIX_ALERT"] = "mail -s alert operator";
  m.env["VANTORIX_ALERT_GAP"] = "30";
  // The first try finds the process table full; the next seven fail; the ninth goes through.
  m.detachedStartsFail = true;
  m.detachedStatuses = {1, 1, 1, 1, 1, 1, 1, 0};
  bool alarmWritten = false;
  runMonitor(330, 1, [&](int done) {
    if (done == 1) home.write("network.toml", accounts(5, 200));
    if (done == 3) m.detachedStartsFail = false;
    // A change right after the try that goes through: it waits for the gap after it.
    if (m.detachedStarts.size() == 8 && !alarmWritten) {
      home.write("network.toml", accounts(5, 80));
      alarmWritten = true;
    }
  });
  std::vector<std::int64_t> waits;
  for (std::size_t n = 1; n < m.detachedStarts.size(); ++n)
    waits.push_back((m.detachedStarts[n].atMs - m.detachedStarts[n - 1].atMs) / 1000);
  EXPECT_EQ(waits, (std::vector<std::int64_t>{5, 10, 20, 40, 60, 60, 60, 30}));
  ASSERT_FALSE(m.detachedStarts.empty());
  const std::string first = message(0);
  EXPECT_EQ(first.substr(20, first.find('\n') - 20), "VANTORIX alert: 1 in trouble, 1 changed (sent again, attempt 2)");
}

// The end of the monitor is told: the change still waiting for its gap, and the line that says it stopped. It
// starts also while the command before still runs; what that one tells is then not known to have arrived, so
// the last message tells it again.
TEST_F(AlertCommandTest, TheEndTellsTheWaitingChangesAndThatTheMonitorStopped) {
  const std::filesystem::path menu = std::filesystem::path(VANTORIX_HOME_DIR) / "VANTORIX.MNU";
  ASSERT_TRUE(std::filesystem::exists(menu)) << "the menu file is built with the program's data";
  std::filesystem::copy_file(menu, home.path("VANTORIX.MNU"));
  struct Case {
    std::int64_t firstRunsMs;
    const char* alarmLine;
  };
  for (const Case& c : {Case{0, "free 0.08, alarm below 0.12, was warning"},
                        Case{50'000, "free 0.08, alarm below 0.12, was normal, changed 2 times"}}) {
    SCOPED_TRACE(c.firstRunsMs);
    HeadlessMachine machine;
    machine.exePath = m.exePath;
    machine.setTime(2026, 12, 14, 10, 15, 27);
    machine.env["VANTORIX_ALERT"] = "mail -s alert operator";
    machine.detachedRunsMs = c.firstRunsMs;
    home.write("network.toml", accounts(5, 500));
    ASSERT_EQ(loadShellFromFile(machine, home.path("network.toml")), "");
    Program program{machine};
    // Passes from 10:15:28, after the banner's second, every 3 seconds: the warning is seen at the third
    // (10:15:34) and goes out; the alarm at the fifth (10:15:40) waits for the gap; Alt+X at the sixth.
    int passes = 0;
    machine.onWait = [&](HeadlessMachine& hm) {
      if (!hm.page.rowText(1).starts_with("  VANTORIX")) return;
      ++passes;
      if (passes == 1) home.write("network.toml", accounts(5, 200));
      if (passes == 3) home.write("network.toml", accounts(5, 80));
      if (passes == 6) hm.type(kAltX);
    };
    const auto result = runUntilEnd([&] { startUp(program, ""); });
    ASSERT_TRUE(result.exit.has_value()) << "idle: " << result.idle;
    EXPECT_EQ(result.exit->status, 0);
    ASSERT_EQ(machine.detachedStarts.size(), 2U);
    EXPECT_EQ(machine.detachedStarts[1].command.input,
              "2026-12-14 10:15:43 VANTORIX alert: 1 in trouble, 1 changed, stopped\n"
              "2026-12-14 10:15:43 ACCOUNTS SYS disk space alarm: " + std::string(c.alarmLine) + "\n"
              "2026-12-14 10:15:43 VANTORIX stopped watching at 10:15\n");
    EXPECT_TRUE(machine.detachedStarts[1].command.besideARunningOne);
  }
}

// A refused change of the network description, and its end, reach the alert command once each.
TEST_F(AlertCommandTest, ARefusedDescriptionAndItsEndAreTold) {
  loadNetwork(accounts(5, 500));
  m.env["VANTORIX_ALERT"] = "mail -s alert operator";
  m.env["VANTORIX_ALERT_GAP"] = "0";
  runMonitor(9, 3, [&](int done) {
    if (done == 1) home.write("network.toml", accounts(5, 500) + "[[connection]]\nnumber = 9\n");
    if (done == 5) home.write("network.toml", accounts(5, 500));
  });
  std::vector<std::string> read;
  for (const auto& started : m.detachedStarts) read.push_back(started.command.input);
  // The description is named by its file name, as on row 2.
  EXPECT_EQ(read, (std::vector<std::string>{
                      "2026-12-14 10:15:33 VANTORIX alert: 0 in trouble, 1 changed\n"
                      "2026-12-14 10:15:33 network description refused: network.toml:15: \"number\" is 9, "
                      "outside 1 to 8\n",
                      "2026-12-14 10:15:45 VANTORIX alert: 0 in trouble, 1 changed\n"
                      "2026-12-14 10:15:45 network description taken again\n"}));
}

// VANTORIX_ALERT_REPEAT: the whole list again while something stays in alarm; a warning alone is not repeated.
TEST_F(AlertCommandTest, AnAlarmIsToldAgainAfterTheRepeatTime) {
  loadNetwork(accounts(5, 80, 200));
  m.env["VANTORIX_ALERT"] = "mail -s alert operator";
  m.env["VANTORIX_ALERT_REPEAT"] = "10";
  m.env["VANTORIX_ALERT_GAP"] = "0";
  runMonitor(15, 3, [&](int done) {
    if (done == 10) home.write("network.toml", accounts(5, 500, 200));
  });
  ASSERT_EQ(m.detachedStarts.size(), 4U);
  EXPECT_EQ(message(1), "2026-12-14 10:15:39 VANTORIX alert: 2 in trouble, a reminder\n"
                        "2026-12-14 10:15:39 ACCOUNTS SYS disk space alarm: free 0.08, alarm below 0.12\n"
                        "2026-12-14 10:15:39 ACCOUNTS VOL1 disk space warning: free 0.20, warning below 0.25\n");
  EXPECT_EQ(m.detachedStarts[2].atMs - m.detachedStarts[1].atMs, 12'000);
  // The alarm is over: the change goes out, and the warning left is not repeated.
  EXPECT_EQ(message(3).substr(20, message(3).find('\n') - 20), "VANTORIX alert: 1 in trouble, 1 changed");
}

// Demo figures are said to be such, so nobody is paged for simulated servers.
TEST_F(AlertCommandTest, DemoFiguresSayDemo) {
  m.env["VANTORIX_ALERT"] = "mail -s alert operator";
  p.status.demoMode = true;
  p.status.homeDir = home.dir();  // no help file: the introduction is passed over
  runMonitor(30, 3, [](int) {});
  ASSERT_FALSE(m.detachedStarts.empty());
  for (std::size_t n = 0; n < m.detachedStarts.size(); ++n) {
    const std::string text = message(n);
    EXPECT_TRUE(text.substr(0, text.find('\n')).ends_with(", demo")) << text;
  }
  EXPECT_NE(message(0).find("FS1 "), std::string::npos) << "the demo servers by name";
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
    program.alert.configure(alertSettingsOf(readEnvironmentSettings(machine)));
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
    // The changes of the second pass go out at once; those after it wait for the 60 seconds of the gap.
    EXPECT_EQ(other.starts, *command == '\0' || fails ? 0U : 1U);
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

TEST_F(SensorAlertTest, SensorsAreNamedWithTheirStateAndEndAndTheirChanges) {
  m.env["VANTORIX_ALERT"] = "cat >> alerts.txt";
  m.env["VANTORIX_ALERT_GAP"] = "0";
  m.setTime(2026, 12, 13, 10, 20, 0);
  setSensor(1, "WEB", "exit 0");
  setSensor(2, "ROOT DISK", "exit 2");
  setSensor(3, "T\x1b[2J", "exit 1");
  setSensor(4, "BACKUP", "exit 1");
  setSensor(5, "", "exit 7");
  setSensor(6, "HUNG", "kill -9 $$");
  p->alert.configure(alertSettingsOf(readEnvironmentSettings(m)));
  p->alert.serversJudged({}, false);
  runSensors(true);
  ASSERT_EQ(m.detachedStarts.size(), 1U);
  const DetachedCommand& started = m.detachedStarts[0].command;
  // The commands run in real time, which the machine's clock follows: the time is that of the end of the run.
  EXPECT_EQ(withoutTime(started.input),
            "VANTORIX alert: 5 in trouble at start-up\n"
            "sensor ROOT DISK alarm: exit 2, at start-up\n"
            "sensor T\\x1B[2J warning: exit 1, at start-up\n"
            "sensor BACKUP warning: exit 1, at start-up\n"
            "sensor 5 unknown: exit 7, at start-up\n"
            "sensor HUNG alarm: ended by signal 9, at start-up\n");
  EXPECT_EQ(started.input.substr(0, 17), "2026-12-13 10:20:");
  EXPECT_EQ(started.environment, (std::vector<std::pair<std::string, std::string>>{
                                     {"VANTORIX_ALERT_KIND", "sensors"}, {"VANTORIX_ALERT_COUNT", "5"}}));

  // The same states again tell nothing; a change tells it and what is still in trouble; a sensor removed while
  // in trouble leaves with one line.
  runSensors(true);
  EXPECT_EQ(m.detachedStarts.size(), 1U);
  setSensor(1, "WEB", "exit 1");
  setSensor(2, "ROOT DISK", "exit 0");
  setSensor(4, "", "");
  runSensors(true);
  ASSERT_EQ(m.detachedStarts.size(), 2U);
  EXPECT_EQ(withoutTime(m.detachedStarts[1].command.input),
            "VANTORIX alert: 4 in trouble, 3 changed\n"
            "sensor WEB warning: exit 1, was normal\n"
            "sensor ROOT DISK normal: exit 0, was alarm\n"
            "sensor BACKUP gone, was warning\n"
            "sensor T\\x1B[2J warning: exit 1\n"
            "sensor 5 unknown: exit 7\n"
            "sensor HUNG alarm: ended by signal 9\n");
}

}  // namespace
}  // namespace vx
