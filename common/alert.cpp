#include "common/alert.h"

#include <algorithm>
#include <cstdio>

#include "common/numbers.h"

namespace vx {

namespace {

constexpr std::int64_t kCommandLimitMs = 60'000;
constexpr std::int64_t kDefaultGapSeconds = 60;

bool inTrouble(ItemState s) {
  return s == ItemState::Warning || s == ItemState::Alarm || s == ItemState::NotAnswering || s == ItemState::Unknown;
}
// What a sensor's command said, at the end of its line.
std::string saidPart(const AlertItem& item) { return item.said.empty() ? std::string() : ": " + item.said; }
bool inAlarm(ItemState s) { return s == ItemState::Alarm || s == ItemState::NotAnswering; }

std::int64_t secondsOf(Machine& machine, const char* variable,
                       AlertSeconds (*parse)(const std::optional<std::string_view>&)) {
  const std::optional<std::string> value = machine.environment(variable);
  const AlertSeconds parsed = parse(value ? std::optional<std::string_view>(*value) : std::nullopt);
  // Start-up refuses a value that does not read; here it simply takes what unset means.
  return parsed.fault.empty() ? parsed.seconds : parse(std::nullopt).seconds;
}

}  // namespace

AlertSeconds parseAlertGap(const std::optional<std::string_view>& value) {
  return readSecondsVariable(value, kAlertGapVariable, kDefaultGapSeconds, 0,
                             "the shortest time between two alert messages", "0");
}

AlertSeconds parseAlertRepeat(const std::optional<std::string_view>& value) {
  return readSecondsVariable(value, kAlertRepeatVariable, 0, 0, "the time after which an alarm is told again", "0");
}

std::string alertStamp(const LocalTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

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

std::string alertName(std::string_view name) {
  std::string text;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    } else {
      text += c;
    }
  }
  return text;
}

std::string alertStateWord(ItemKind kind, ItemState state) {
  switch (state) {
    case ItemState::Normal: return "normal";
    case ItemState::Warning: return kind == ItemKind::Server ? "CPU warning" : "warning";
    case ItemState::Alarm: return kind == ItemKind::Server ? "CPU alarm" : "alarm";
    case ItemState::NotAnswering: return "not answering";
    case ItemState::Gone: return "gone";
    case ItemState::Unknown: return "unknown";
  }
  return "normal";
}

std::string alertItemLine(const AlertItem& item) {
  std::string line = item.name + " " + alertStateWord(item.kind, item.state);
  if (!item.detail.empty() && item.state != ItemState::Gone) line += ": " + item.detail;
  return line;
}

bool Alert::commandSet() const {
  const auto command = machine_.environment("VANTORIX_ALERT");
  return command && !command->empty();
}

void Alert::note(AlertKind from, const AlertItem& item) {
  const auto found = std::find_if(tracked_.begin(), tracked_.end(),
                                  [&](const Tracked& t) { return t.from == from && t.item.key == item.key; });
  if (found == tracked_.end()) {
    // Never seen before: as one that left while normal.
    tracked_.push_back(Tracked{item, from, ItemState::Normal, ItemState::Normal, true, item.state != ItemState::Normal});
    return;
  }
  Tracked& t = *found;
  if (t.shown) {
    if (item.state != t.item.state) ++t.changes;
  } else if (t.item.state == ItemState::Gone) {
    // Back after leaving in trouble: a change only in another state than it left with. Where its leaving has not
    // been told yet, it is as if it had never left.
    if (item.state != t.leftWith) {
      ++t.changes;
    } else if (t.sent != ItemState::Gone) {
      --t.changes;
    }
  } else if (item.state != ItemState::Normal) {
    ++t.changes;  // left normal, back in trouble
  }
  t.shown = true;
  t.item = item;
}

void Alert::judge(AlertKind from, const std::vector<AlertItem>& items) {
  for (const AlertItem& item : items) note(from, item);
  for (Tracked& t : tracked_) {
    if (t.from != from || !t.shown) continue;
    const bool there =
        std::any_of(items.begin(), items.end(), [&](const AlertItem& item) { return item.key == t.item.key; });
    if (there) continue;
    // No longer shown: it leaves with one line only when it was in trouble.
    t.shown = false;
    t.leftWith = t.item.state;
    if (inTrouble(t.item.state)) {
      t.item.state = ItemState::Gone;
      ++t.changes;
    }
  }
  (from == AlertKind::Servers ? serversSeen_ : sensorsSeen_) = true;
  if (!started_ && serversSeen_ && sensorsSeen_) {
    // Every item has its state: what is in trouble now goes out as found at start-up.
    started_ = true;
    for (Tracked& t : tracked_) {
      t.sent = t.item.state;
      t.changes = 0;
      startUpPending_ = startUpPending_ || (t.shown && inTrouble(t.item.state));
    }
  }
}

void Alert::serversJudged(const std::vector<AlertItem>& items, bool demo) {
  demo_ = demo;
  judge(AlertKind::Servers, items);
  sendDue();
}

void Alert::sensorsJudged(const std::vector<AlertItem>& items) {
  judge(AlertKind::Sensors, items);
  sendDue();
}

void Alert::sendDue() {
  if (!started_ || !commandSet() || machine_.detachedRunning()) return;
  const std::int64_t now = machine_.monotonicMs();
  const bool changed = std::any_of(tracked_.begin(), tracked_.end(), [](const Tracked& t) { return t.changes > 0; });
  const std::int64_t gapMs = secondsOf(machine_, kAlertGapVariable, parseAlertGap) * 1000;
  const std::int64_t repeatMs = secondsOf(machine_, kAlertRepeatVariable, parseAlertRepeat) * 1000;
  if (changed) {
    if (!lastSentMs_ || now - *lastSentMs_ >= gapMs) send(Message::Changes);
  } else if (startUpPending_) {
    send(Message::StartUp);
  } else if (repeatMs > 0 && lastSentMs_ && now - *lastSentMs_ >= repeatMs &&
             std::any_of(tracked_.begin(), tracked_.end(),
                         [](const Tracked& t) { return t.shown && inAlarm(t.item.state); })) {
    send(Message::Reminder);
  }
}

bool Alert::send(Message kind) {
  const std::string when = alertStamp(machine_.localTime()) + " ";
  std::string changedLines, troubleLines;
  int troubleCount = 0, changedCount = 0;
  bool servers = false, sensors = false;
  for (const Tracked& t : tracked_) {
    const bool trouble = t.shown && inTrouble(t.item.state);
    troubleCount += trouble ? 1 : 0;
    if (t.changes > 0) {
      ++changedCount;
      changedLines += when + alertItemLine(t.item) + ", was " + alertStateWord(t.item.kind, t.sent);
      if (t.changes > 1) changedLines += ", changed " + std::to_string(t.changes) + " times";
      changedLines += saidPart(t.item) + "\n";
    } else if (trouble) {
      troubleLines +=
          when + alertItemLine(t.item) + (kind == Message::StartUp ? ", at start-up" : "") + saidPart(t.item) + "\n";
    }
    if (t.changes > 0 || (kind != Message::Changes && trouble)) (t.from == AlertKind::Servers ? servers : sensors) = true;
  }
  std::string text = when + "VANTORIX alert: " + std::to_string(troubleCount) + " in trouble";
  switch (kind) {
    case Message::Changes: text += ", " + std::to_string(changedCount) + " changed"; break;
    case Message::StartUp: text += " at start-up"; break;
    case Message::Reminder: text += ", a reminder"; break;
  }
  if (demo_) text += ", demo";
  text += "\n" + changedLines + troubleLines;

  DetachedCommand detached;
  detached.processor = machine_.commandProcessor();
  detached.commandLine = *machine_.environment("VANTORIX_ALERT");
  detached.input = text;
  detached.environment = {
      {"VANTORIX_ALERT_KIND", servers && sensors ? "servers sensors" : servers ? "servers" : "sensors"},
      {"VANTORIX_ALERT_COUNT", std::to_string(troubleCount)}};
  detached.limitMs = kCommandLimitMs;
  // A command that cannot start loses nothing: the same changes are due again after the next pass.
  if (!machine_.startDetached(detached)) return false;
  lastSentMs_ = machine_.monotonicMs();
  startUpPending_ = false;
  for (Tracked& t : tracked_) {
    t.sent = t.item.state;
    t.changes = 0;
  }
  return true;
}

}  // namespace vx
