// The alert command on real processes: commands that turn on their parent, their group or their session cannot
// silence the alerts, and nothing of them outlives its 60 seconds, with the program running or gone. One wait of
// the limit for all of it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/alert.h"
#include "core/environment_settings.h"
#include "platform/detached_command.h"
#include "platform/headless/headless_machine.h"
#include "tests/core/temp_home.h"

namespace vx {
namespace {

using Clock = std::chrono::steady_clock;

// The headless machine with the real machine's detached command.
class RealDetachedMachine : public HeadlessMachine {
 public:
  bool startDetached(const DetachedCommand& command) override {
    const bool started = process.start(command);
    if (started) startTimes.push_back(Clock::now());
    return started;
  }
  bool detachedRunning() override { return process.running(); }
  bool detachedDelivered() override { return process.delivered(); }
  DetachedProcess process;
  std::vector<Clock::time_point> startTimes;
};

// A process is there, a zombie included.
bool there(const std::string& pid) { return !pid.empty() && ::kill(std::stoi(pid), 0) == 0; }


// The changes the lines of the messages tell: a line "..., changed N times" N, any other "..., was" line 1.
int changesTold(const std::string& messages) {
  std::istringstream lines(messages);
  int told = 0;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t times = line.find(", changed ");
    if (times != std::string::npos) {
      told += std::stoi(line.substr(times + 10));
    } else if (line.find(", was ") != std::string::npos) {
      ++told;
    }
  }
  return told;
}

// Polls the alert until `done` holds; false when it does not within a minute and a half.
template <typename Done>
bool sendUntil(Alert& alert, Done done) {
  for (const auto start = Clock::now(); Clock::now() - start < std::chrono::seconds(90);) {
    alert.sendDue();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A receiver that fails twice (its command ends with status 1) gets the same message three times, and the third
// time, when it takes it, its file holds it once and whole.
TEST(FailingAlertCommand, GetsTheSameMessageUntilItTakesIt) {
  testing::TempHome home;
  RealDetachedMachine m;
  m.setTime(2026, 12, 14, 10, 15, 27);
  m.env["VANTORIX_ALERT_GAP"] = "0";
  m.env["VANTORIX_ALERT"] = "cd '" + home.dir() + "' && n=$(( $(cat tries 2>/dev/null || echo 0) + 1 )) && "
                            "echo $n > tries && cat > last && cat last >> read && [ $n -ge 3 ] && cat last >> alerts.txt";
  Alert alert(m);
  alert.configure(alertSettingsOf(readEnvironmentSettings(m)));
  alert.serversJudged({}, false);
  alert.sensorsJudged({AlertItem{"sensor 1", "sensor WEB", ItemKind::Sensor, ItemState::Normal, "exit 0", {}}});
  alert.sensorsJudged({AlertItem{"sensor 1", "sensor WEB", ItemKind::Sensor, ItemState::Alarm, "exit 2", {}}});
  // The first failure is tried again at once; the second after five seconds.
  ASSERT_TRUE(sendUntil(alert, [&] { return home.read("tries") == "2\n" && !m.detachedRunning(); }));
  alert.sendDue();
  m.advanceMs(5'000);
  ASSERT_TRUE(sendUntil(alert, [&] { return !home.read("alerts.txt").empty() && !m.detachedRunning(); }));
  const std::string body = "2026-12-14 10:15:27 sensor WEB alarm: exit 2, was normal\n";
  EXPECT_EQ(home.read("read"), "2026-12-14 10:15:27 VANTORIX alert: 1 in trouble, 1 changed\n" + body +
                                   "2026-12-14 10:15:27 VANTORIX alert: 1 in trouble, 1 changed (sent again, attempt 2)\n" +
                                   body +
                                   "2026-12-14 10:15:32 VANTORIX alert: 1 in trouble, 1 changed (sent again, attempt 3)\n"
                                   "2026-12-14 10:15:32 sensor WEB alarm: exit 2, was normal\n");
  EXPECT_EQ(home.read("alerts.txt"),
            "2026-12-14 10:15:32 VANTORIX alert: 1 in trouble, 1 changed (sent again, attempt 3)\n"
            "2026-12-14 10:15:32 sensor WEB alarm: exit 2, was normal\n");
  // Taken: nothing more goes out.
  for (int i = 0; i < 5; ++i) {
    m.advanceMs(60'000);
    alert.sendDue();
  }
  EXPECT_EQ(home.read("tries"), "3\n");
}

TEST(HostileAlertCommands, NoCommandSilencesTheAlertsAndNothingOfOneOutlivesItsLimit) {
  testing::TempHome home;
  const std::string dir = home.dir();

  // A program that ended at once: its command stops its parent's parent, then its parent, ends its parent,
  // leaves its session and holds on.
  const auto leftStart = Clock::now();
  {
    DetachedProcess left;
    DetachedCommand command;
    command.processor = "/bin/sh";
    command.commandLine = "cd '" + dir + "'; setsid sh -c 'echo $$ > daemon; exec sleep 300' & " +
                          "kill -STOP $(cut -d' ' -f4 /proc/$PPID/stat); sleep 0.5; kill -STOP $PPID; " +
                          "echo $$ > orphan; kill $PPID; " +
                          "exec sleep 300";
    command.limitMs = 60'000;
    ASSERT_TRUE(left.start(command));
  }

  // A program that goes on: its first command stops its parent, its second ends it and holds on; the others
  // only read.
  RealDetachedMachine m;
  m.setTime(2026, 12, 14, 10, 15, 27);
  m.env["VANTORIX_ALERT_GAP"] = "0";
  m.env["VANTORIX_ALERT"] =
      "cd '" + dir + "' && cat >> messages && n=$(grep -c 'VANTORIX alert' messages) && case $n in "
      "1) kill -STOP $PPID;; 2) echo $$ > held; kill $PPID; exec sleep 300;; esac";
  Alert alert(m);
  alert.configure(alertSettingsOf(readEnvironmentSettings(m)));
  const auto sensor = [](ItemState state) {
    return std::vector<AlertItem>{AlertItem{"sensor 1", "sensor WEB", ItemKind::Sensor, state,
                                            state == ItemState::Normal ? "exit 0" : "exit 2", {}}};
  };
  alert.serversJudged({}, false);
  alert.sensorsJudged(sensor(ItemState::Normal));
  // A storm of changes: the sensor flips every 50 ms for 3 seconds.
  ItemState state = ItemState::Normal;
  int flips = 0;
  for (; flips < 60; ++flips) {
    state = state == ItemState::Normal ? ItemState::Alarm : ItemState::Normal;
    alert.sensorsJudged(sensor(state));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Every change reaches the file, the last ones once the command that held on has been ended.
  const auto stormEnd = Clock::now();
  while (changesTold(home.read("messages")) < flips && Clock::now() - stormEnd < std::chrono::seconds(100)) {
    alert.sendDue();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const std::string messages = home.read("messages");
  // The messages one by one: the second one's command was ended at its limit, so it was not taken, and the third
  // tells its changes again.
  std::vector<std::string> each;
  for (std::size_t at = 0; at < messages.size();) {
    const std::size_t next = messages.find("VANTORIX alert:", messages.find("VANTORIX alert:", at) + 1);
    const std::size_t end = next == std::string::npos ? messages.size() : messages.rfind('\n', next) + 1;
    each.push_back(messages.substr(at, end - at));
    at = end;
  }
  EXPECT_EQ(each.size(), m.startTimes.size()) << "every command read its message";
  ASSERT_GE(m.startTimes.size(), 3U);
  int told = 0;
  for (std::size_t n = 0; n < each.size(); ++n) told += n == 1 ? 0 : changesTold(each[n]);
  EXPECT_EQ(told, flips) << messages;
  EXPECT_NE(each[2].find("(sent again, attempt 2)\n"), std::string::npos) << each[2];
  const std::string last = messages.substr(messages.rfind("VANTORIX alert:"));
  EXPECT_NE(last.find("sensor WEB normal: exit 0, was "), std::string::npos) << "the final state: " << last;

  // The command that ended its parent and held on was ended at its limit: the next message could only start
  // then.
  const auto heldFor = m.startTimes[2] - m.startTimes[1];
  EXPECT_GE(heldFor, std::chrono::seconds(60));
  EXPECT_LE(heldFor, std::chrono::seconds(62));
  EXPECT_FALSE(there(home.read("held"))) << "the command that held on";

  // 62 seconds after the left program's command started, nothing of it is there.
  std::this_thread::sleep_until(leftStart + std::chrono::seconds(62));
  EXPECT_FALSE(there(home.read("daemon"))) << "what left its session";
  EXPECT_FALSE(there(home.read("orphan"))) << "what ended its parent and held on";
}

}  // namespace
}  // namespace vx
