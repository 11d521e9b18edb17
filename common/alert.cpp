#include "common/alert.h"

#include <algorithm>
#include <cstdio>

#include "common/numbers.h"
#include "platform/visible_text.h"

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

// The first wait before a kept message is tried again (the second try comes at the next pass); each wait
// after it is twice the one before, up to the gap, at least a minute.
constexpr std::int64_t kFirstRetryWaitMs = 5'000;
constexpr std::int64_t kLongestRetryWaitMs = 60'000;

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

std::string alertName(std::string_view name) { return escapedText(name, Escape::kAscii); }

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

void Alert::note(AlertKind from, const AlertItem& item) {
  const auto found = std::find_if(tracked_.begin(), tracked_.end(),
                                  [&](const Tracked& t) { return t.from == from && t.item.key == item.key; });
  if (found == tracked_.end()) {
    // Never seen before: as one that left while normal.
    Tracked t{item, from};
    t.changes = item.state != ItemState::Normal ? 1 : 0;
    tracked_.push_back(t);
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
    } else {
      t.sent = item.state;  // its leaving was told: the receiver is left with its state as it was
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

void Alert::descriptionJudged(const std::optional<std::string>& refusal) {
  // The first fault is the one told; a refusal that ends before it was told is as if it never was.
  if (refusal.has_value() != refusal_.now.has_value()) refusal_.now = refusal;
}

void Alert::sensorsJudged(const std::vector<AlertItem>& items) {
  judge(AlertKind::Sensors, items);
  sendDue();
}

void Alert::sendDue() {
  if (!started_ || !commandSet()) return;
  if (onItsWay_) {
    if (machine_.detachedRunning()) return;
    ended(machine_.detachedDelivered());
  }
  const std::int64_t now = machine_.monotonicMs();
  const bool changed = refusal_.changed() ||
                       std::any_of(tracked_.begin(), tracked_.end(), [](const Tracked& t) { return t.changes > 0; });
  if (failures_ > 0) {
    // A kept message goes out when its wait is over, with what changed meanwhile.
    if (now >= nextTryMs_) send(changed ? Message::Changes : tryingKind_);
  } else if (changed) {
    if (!lastSentMs_ || now - *lastSentMs_ >= settings_.gapMs) send(Message::Changes);
  } else if (startUpPending_) {
    send(Message::StartUp);
  } else if (settings_.repeatMs > 0 && lastSentMs_ && now - *lastSentMs_ >= settings_.repeatMs &&
             std::any_of(tracked_.begin(), tracked_.end(),
                         [](const Tracked& t) { return t.shown && inAlarm(t.item.state); })) {
    send(Message::Reminder);
  }
}

void Alert::stopped() {
  if (!commandSet()) return;
  if (onItsWay_ && !machine_.detachedRunning()) ended(machine_.detachedDelivered());
  // What a command still running tells is not known to have arrived: the last message tells it too.
  send(Message::Stop);
}

std::string Alert::text(Message kind) const {
  const LocalTime now = machine_.localTime();
  const std::string when = alertStamp(now) + " ";
  std::string changedLines, troubleLines;
  int troubleCount = 0, changedCount = 0;
  for (const Tracked& t : tracked_) {
    const bool trouble = t.shown && inTrouble(t.item.state);
    troubleCount += trouble ? 1 : 0;
    // Before the first pass and sensor run are both done, there is nothing to compare with.
    if (started_ && t.changes > 0) {
      ++changedCount;
      changedLines += when + alertItemLine(t.item) + ", was " + alertStateWord(t.item.kind, t.sent);
      if (t.changes > 1) changedLines += ", changed " + std::to_string(t.changes) + " times";
      changedLines += saidPart(t.item) + "\n";
    } else if (trouble) {
      troubleLines +=
          when + alertItemLine(t.item) + (kind == Message::StartUp ? ", at start-up" : "") + saidPart(t.item) + "\n";
    }
  }
  if (refusal_.changed()) {
    ++changedCount;
    changedLines = when + (refusal_.now ? "network description refused: " + alertName(*refusal_.now)
                                        : std::string("network description taken again")) +
                   "\n" + changedLines;
  }
  std::string first = when + "VANTORIX alert: " + std::to_string(troubleCount) + " in trouble";
  switch (kind) {
    case Message::Changes: first += ", " + std::to_string(changedCount) + " changed"; break;
    case Message::StartUp: first += " at start-up"; break;
    case Message::Reminder: first += ", a reminder"; break;
    case Message::Stop:
      if (changedCount > 0) first += ", " + std::to_string(changedCount) + " changed";
      first += ", stopped";
      break;
  }
  if (demo_) first += ", demo";
  if (failures_ > 0) first += " (sent again, attempt " + std::to_string(failures_ + 1) + ")";
  std::string last;
  if (kind == Message::Stop) {
    char hhmm[8];
    std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", now.hour, now.minute);
    last = when + "VANTORIX stopped watching at " + hhmm + "\n";
  }
  return first + "\n" + changedLines + troubleLines + last;
}

void Alert::send(Message kind) {
  bool servers = false, sensors = false;
  int troubleCount = 0;
  for (const Tracked& t : tracked_) {
    const bool trouble = t.shown && inTrouble(t.item.state);
    troubleCount += trouble ? 1 : 0;
    if ((started_ && t.changes > 0) || (kind != Message::Changes && trouble))
      (t.from == AlertKind::Servers ? servers : sensors) = true;
  }
  servers = servers || refusal_.changed();
  DetachedCommand detached;
  detached.processor = machine_.commandProcessor();
  detached.commandLine = settings_.command;
  detached.input = text(kind);
  detached.environment = {
      {"VANTORIX_ALERT_KIND", servers && !sensors ? "servers" : sensors && !servers ? "sensors" : "servers sensors"},
      {"VANTORIX_ALERT_COUNT", std::to_string(troubleCount)}};
  detached.limitMs = kCommandLimitMs;
  detached.besideARunningOne = kind == Message::Stop;
  tryingKind_ = kind;
  triedAtMs_ = machine_.monotonicMs();
  refusal_.tried = refusal_.now;
  for (Tracked& t : tracked_) {
    t.tried = t.item.state;
    t.triedChanges = t.changes;
  }
  if (kind == Message::Stop) {
    machine_.startDetached(detached);
    return;
  }
  onItsWay_ = machine_.startDetached(detached);
  // One that cannot start is kept like one that failed.
  if (!onItsWay_) ended(false);
}

void Alert::ended(bool delivered) {
  onItsWay_ = false;
  if (!delivered) {
    ++failures_;
    // The second try at the next pass; then waits that double, up to the gap (at least a minute).
    const std::int64_t longest = std::max(settings_.gapMs, kLongestRetryWaitMs);
    std::int64_t wait = 0;
    if (failures_ >= 2) {
      wait = kFirstRetryWaitMs;
      for (int n = 2; n < failures_ && wait < longest; ++n) wait *= 2;
    }
    // The waits are counted from the start of the try that failed.
    nextTryMs_ = failures_ >= 2 ? triedAtMs_ + std::min(wait, longest) : machine_.monotonicMs();
    return;
  }
  failures_ = 0;
  lastSentMs_ = triedAtMs_;
  refusal_.sent = refusal_.tried;
  if (tryingKind_ == Message::StartUp || tryingKind_ == Message::Changes) startUpPending_ = false;
  for (Tracked& t : tracked_) {
    t.sent = t.tried;
    t.changes -= t.triedChanges;
    if (t.changes < 0) {
      // It came back while its leaving was on its way, as it left: its return is silent.
      t.changes = 0;
      t.sent = t.item.state;
    }
  }
}

}  // namespace vx
