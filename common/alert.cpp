#include "common/alert.h"

#include <cstdio>

namespace vx {

namespace {

constexpr std::int64_t kCommandLimitMs = 60'000;

const char* kindName(AlertKind kind) { return kind == AlertKind::Servers ? "servers" : "sensors"; }

std::string stamp(const LocalTime& t) {
  char text[24];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

}  // namespace

std::string alertNumber(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string s = text;
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

std::string alertRatio(double ratio) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f", ratio);
  return text;
}

std::string alertText(const LocalTime& at, AlertKind kind, int now, int before, const std::vector<std::string>& items) {
  const std::string when = stamp(at);
  std::string text = when + " VANTORIX " + kindName(kind) + " alert: " + std::to_string(now) + " in trouble now, " +
                     std::to_string(before) + " before\n";
  for (const std::string& item : items) text += when + " " + item + "\n";
  return text;
}

bool Alert::commandSet() const {
  const auto command = machine_.environment("VANTORIX_ALERT");
  return command && !command->empty();
}

void Alert::sound(AlertKind kind, int now, int before, const std::vector<std::string>& items) {
  soundAlert(machine_);
  if (!commandSet() || machine_.detachedRunning()) return;
  DetachedCommand detached;
  detached.processor = machine_.commandProcessor();
  detached.commandLine = *machine_.environment("VANTORIX_ALERT");
  detached.input = alertText(machine_.localTime(), kind, now, before, items);
  detached.environment = {{"VANTORIX_ALERT_KIND", kindName(kind)}, {"VANTORIX_ALERT_COUNT", std::to_string(now)}};
  detached.limitMs = kCommandLimitMs;
  // A command that cannot start changes nothing: the next rise tries again.
  machine_.startDetached(detached);
}

}  // namespace vx
