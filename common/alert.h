#pragma once
// The alert of the monitor loop and of the sensor runner: a 700 Hz tone of one clock tick, a rest of two ticks
// and the tone again (55 ms, 110 ms, 55 ms), played as one tune; and, where the operator names one in
// VANTORIX_ALERT, an alert command told of every change of state of every item (server, volume half, sensor).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/numbers.h"

#include "platform/machine.h"

namespace vx {

inline void soundAlert(Machine& machine) {
  static constexpr std::array<Tone, 3> kAlertTune{{{700, 1}, {Tone::kRest, 2}, {700, 1}}};
  machine.playTune(kAlertTune);
}

enum class AlertKind { Servers, Sensors };

// The states an item can be in. Gone: a volume that was in trouble and is no longer shown. Unknown: a sensor whose
// check could not tell (an exit code above 2): no bar, but in trouble for the alert command.
enum class ItemState { Normal, Warning, Alarm, NotAnswering, Gone, Unknown };

// What an item is, for the wording of its state: a server's warning is a "CPU warning".
enum class ItemKind { Server, VolumeHalf, Sensor };

// One item as a pass or a sensor run judged it.
struct AlertItem {
  std::string key;     // the same item keeps its key for the whole run: "2", "2 volume 0 disk space", "sensor 3"
  std::string name;    // as the lines name it: "ACCOUNTS", "ACCOUNTS SYS disk space", "sensor ROOT DISK"
  ItemKind kind = ItemKind::Server;
  ItemState state = ItemState::Normal;
  std::string detail;  // its figures and threshold: "free 0.08, alarm below 0.12"; empty: none
  std::string said;    // a sensor command's own first line, escaped, after the rest of the item's line; empty: none
};

inline constexpr const char* kAlertGapVariable = "VANTORIX_ALERT_GAP";
inline constexpr const char* kAlertRepeatVariable = "VANTORIX_ALERT_REPEAT";

using AlertSeconds = SecondsSetting;
// VANTORIX_ALERT_GAP: whole seconds from 0; unset or empty: 60.
AlertSeconds parseAlertGap(const std::optional<std::string_view>& value);
// VANTORIX_ALERT_REPEAT: whole seconds from 0; unset, empty or 0: no reminders.
AlertSeconds parseAlertRepeat(const std::optional<std::string_view>& value);

// How the alert command is used, read once at start-up: the command line of VANTORIX_ALERT (empty: none), the
// shortest time between two messages (VANTORIX_ALERT_GAP) and the time after which an alarm is told again
// (VANTORIX_ALERT_REPEAT, 0: never).
struct AlertSettings {
  std::string command;
  std::int64_t gapMs = 60'000;
  std::int64_t repeatMs = 0;
};

// The operator's alert command, run through the command processor without being waited for. It is handed a
// message whenever the state of an item has changed since the last message it took: a first line with the
// counts, a line per changed item, then a line per item still in trouble. Messages are at least the gap apart
// (changes meanwhile wait and go out together) and wait while the previous command still runs. A message counts
// as delivered only when its command ends with status 0; otherwise it is kept and tried again (at the next pass,
// then after waits that double up to the gap, at least a minute), with what changed meanwhile joining it. The
// repeat time sends the whole list again while something stays in alarm and no message went out for that long.
// When the program ends, one last message tells what is still waiting and that the monitor stopped.
class Alert {
 public:
  explicit Alert(Machine& machine) : machine_(machine) {}

  void configure(const AlertSettings& settings) { settings_ = settings; }

  // A command is named: only then are the items worth judging.
  bool commandSet() const { return !settings_.command.empty(); }

  // After a pass: every monitored server and every volume half shown. demo: the figures are demo figures.
  void serversJudged(const std::vector<AlertItem>& items, bool demo);
  // After a sensor run: every defined sensor.
  void sensorsJudged(const std::vector<AlertItem>& items);
  // Before the servers of a pass are judged: the fault of the network description while its last change is
  // refused ("net.toml:8: ..."), none while it is taken. The refusal and its end are told once each.
  void descriptionJudged(const std::optional<std::string>& refusal);
  // Sends what is due now: changes whose gap has passed, a kept message whose wait is over, a reminder. Called
  // after every pass and sensor run.
  void sendDue();
  // The program ends: the last message, with the changes still waiting and the time it stopped watching. Started
  // beside a command still running, and not waited for.
  void stopped();

 private:
  struct Tracked {
    AlertItem item;           // as judged last (state Gone once it left in trouble)
    AlertKind from = AlertKind::Servers;
    ItemState sent = ItemState::Normal;  // the state the last delivered message gave it
    ItemState leftWith = ItemState::Normal;
    bool shown = true;
    int changes = 0;          // since the last delivered message
    ItemState tried = ItemState::Normal;  // the state the message on its way gives it
    int triedChanges = 0;     // and the changes it tells
  };
  enum class Message { Changes, StartUp, Reminder, Stop };
  void judge(AlertKind from, const std::vector<AlertItem>& items);
  void note(AlertKind from, const AlertItem& item);
  std::string text(Message kind) const;
  void send(Message kind);
  // The message on its way has ended: taken (delivered) or kept for another try.
  void ended(bool delivered);

  // The network description's refusal: as judged last, as last delivered, as on its way.
  struct Refusal {
    std::optional<std::string> now, sent, tried;
    bool changed() const { return now.has_value() != sent.has_value(); }
  };

  Machine& machine_;
  AlertSettings settings_;
  Refusal refusal_;
  std::vector<Tracked> tracked_;  // in the order the items were first seen: the screen's order
  bool serversSeen_ = false, sensorsSeen_ = false, started_ = false;
  bool startUpPending_ = false;  // something was in trouble at start-up and has not been told yet
  bool demo_ = false;
  std::optional<std::int64_t> lastSentMs_;  // the start of the last delivered message
  bool onItsWay_ = false;                   // a message was started and has not ended yet
  Message tryingKind_ = Message::Changes;
  std::int64_t triedAtMs_ = 0;
  int failures_ = 0;             // tries of the kept message that failed; 0: none kept
  std::int64_t nextTryMs_ = 0;   // when the kept message is tried again
};

// One line of an item: "ACCOUNTS SYS disk space alarm: free 0.08, alarm below 0.12". After it the caller puts
// ", was warning" or the like.
std::string alertItemLine(const AlertItem& item);
// A state as the lines write it for an item of that kind: "CPU warning", "not answering", "gone".
std::string alertStateWord(ItemKind kind, ItemState state);
// A name as the lines write it: control characters and bytes beyond ASCII as \xNN, so a line stays one line.
std::string alertName(std::string_view name);
// The date and time that lead every line: "2026-12-14 10:15:30".
std::string alertStamp(const LocalTime& t);

// A threshold in an item line: at most `decimals` decimals, without trailing zeros ("0.12", "85", "62.5").
std::string alertNumber(double value, int decimals);
// A free-to-total ratio in an item line, as the strip judged it: two decimals ("0.08", "0.10").
std::string alertRatio(double ratio);

}  // namespace vx
