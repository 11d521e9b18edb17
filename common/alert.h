#pragma once
// The alert of the monitor loop and of the sensor runner: a 700 Hz tone of one clock tick, a rest of two ticks
// and the tone again (55 ms, 110 ms, 55 ms), played as one tune; and, where the operator names one in
// VANTORIX_ALERT, an alert command that is handed what is in trouble.
#include <array>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace vx {

inline void soundAlert(Machine& machine) {
  static constexpr std::array<Tone, 3> kAlertTune{{{700, 1}, {Tone::kRest, 2}, {700, 1}}};
  machine.playTune(kAlertTune);
}

enum class AlertKind { Servers, Sensors };

// Sounds the alert and starts the operator's alert command. The command line comes from VANTORIX_ALERT (unset
// or empty: the tune alone) and runs through the command processor without being waited for. It reads a
// first line naming the alert and the counts now and before, then one line per item in trouble, each led by
// the date and time; VANTORIX_ALERT_KIND ("servers" or "sensors") and VANTORIX_ALERT_COUNT (the count now) are
// in its environment. At most one alert command runs at a time: an alert while one runs starts none. One still
// running after 60 seconds is ended. Whatever becomes of it, nothing shows on the screen.
class Alert {
 public:
  explicit Alert(Machine& machine) : machine_(machine) {}

  // VANTORIX_ALERT names a command: only then are the lines of what is in trouble worth making.
  bool commandSet() const;

  // items: what is in trouble, one line each, without the time.
  void sound(AlertKind kind, int now, int before, const std::vector<std::string>& items);

 private:
  Machine& machine_;
};

// The text the alert command reads.
std::string alertText(const LocalTime& at, AlertKind kind, int now, int before, const std::vector<std::string>& items);

// A threshold in an item line: at most `decimals` decimals, without trailing zeros ("0.12", "85", "62.5").
std::string alertNumber(double value, int decimals);
// A free-to-total ratio in an item line, as the strip judged it: two decimals ("0.08", "0.10").
std::string alertRatio(double ratio);

}  // namespace vx
