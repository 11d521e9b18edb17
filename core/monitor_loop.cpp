// The monitor loop: the server list, the endless passes, the key check, the clock and the refresh wait.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "common/alert.h"
#include "common/numbers.h"
#include "core/monitor.h"
#include "core/program.h"
#include "core/server_panel.h"
#include "menus/menu_codes.h"
#include "screen/dos_shell.h"

namespace vx {

namespace {

constexpr int kConnections = 8;
constexpr std::int64_t kLongestTimedWaitSeconds = 131072;  // from here on the refresh wait waits for a key
// The line of a refused change of the network description: row 2, white on red as an alarm.
constexpr int kRefusalRow = 2;
constexpr std::uint8_t kRefusalAttr = 0x4F;

}  // namespace

std::string serverLabel(const ServerSlot& slot) {
  const std::string whole = trimRight(slot.wholeName.empty() ? slot.name : slot.wholeName);
  if (!whole.empty()) return alertName(whole);
  return "connection " + std::to_string(static_cast<int>(slot.connectionId));
}

std::optional<std::int16_t> heldAverage(const ServerSlot& slot) {
  if (slot.sampleCount <= 0) return std::nullopt;
  const std::int64_t quotient = averageUtilization(slot.utilizationSum, slot.sampleCount);
  if (quotient < 0 || quotient > INT16_MAX) return std::nullopt;
  return static_cast<std::int16_t>(quotient);
}

std::int16_t addUtilizationSample(ServerSlot& slot, std::int16_t sample) {
  slot.sampleCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(slot.sampleCount) + 1U);
  slot.utilizationSum += sample;
  if (const std::optional<std::int16_t> average = heldAverage(slot)) return *average;
  // The count wrapped: the average starts again at this sample.
  slot.sampleCount = 1;
  slot.utilizationSum = sample;
  return sample;
}

std::string clockText(int hour, int minute) {
  const char* suffix = hour >= 12 ? " PM" : " AM";
  if (hour > 12) hour -= 12;
  if (hour == 0) hour = 12;
  char minutes[3];
  std::snprintf(minutes, sizeof minutes, "%02d", minute);
  const std::string text = numberText(hour, Precision::Single) + ":" + minutes + suffix + " ";
  return text.substr(text.size() - 9);
}

std::string refusedDescriptionLine(const DescriptionRefusal& refusal) {
  char since[8];
  std::snprintf(since, sizeof since, "%02d:%02d", refusal.hour % 100, refusal.minute % 100);
  std::string line = std::string("network description refused since ") + since + ": " + refusal.fault;
  if (line.size() > TextPage::kColumns) line.resize(TextPage::kColumns);
  return line;
}

void Monitor::showClock() {
  const LocalTime now = prog_.machine.localTime();
  prog_.screen.printAt(1, 72, 112, clockText(now.hour, now.minute));
}

void Monitor::monitorLoop() {
  buildServerList();
  for (;;) runPass();
}

void Monitor::buildServerList() {
  prog_.servers.count = 0;
  if (prog_.status.demoMode) {
    buildDemoServers(true);
    prog_.machine.endIdleClose();
    return;
  }
  NetWare& nw = prog_.nw;
  if (!nw.netWareShellLoaded()) {
    // The shell went away since start-up: the demo servers, without the introduction.
    buildDemoServers(false);
    demoList_ = true;
    return;
  }
  for (int c = 1; c <= kConnections; ++c) {
    nw.setPreferredConnection(c);
    if (nw.getPreferredConnection() != c) continue;
    ++prog_.servers.count;
    ServerSlot& slot = prog_.servers.slots[static_cast<std::size_t>(prog_.servers.count)];
    slot.wholeName = nw.getServerName();
    slot.name = padRight(slot.wholeName.substr(0, 8), 8);
    slot.connectionId = static_cast<float>(c);
  }
  // With more connections than places the lowest connection numbers stay.
  if (prog_.servers.count > prog_.status.maxServers) prog_.servers.count = prog_.status.maxServers;
}

void Monitor::runPass() {
  alertCount = 0;
  stoppedAnswering_ = false;
  items_.clear();
  if (prog_.servers.count == 0) {
    // Nothing to poll: keys, the clock and the end-of-pass work still go on, so Alt+X and the menus work.
    checkKey();
    showClock();
    endOfPass();
    return;
  }
  for (int i = 1; i <= prog_.servers.count; ++i) {
    serverTurn(i);
    checkKey();
    showClock();
  }
  showRefusedDescription();
  endOfPass();
}

void Monitor::showRefusedDescription() {
  const std::optional<DescriptionRefusal> refusal = descriptionRefusal(prog_.machine);
  if (!refusal && !refusalShown_) return;
  // Row 2 is empty otherwise: the line takes all of it, and blanks in the screen's colours clear it.
  std::string line = refusal ? refusedDescriptionLine(*refusal) : std::string();
  line.resize(TextPage::kColumns, ' ');
  prog_.screen.printAt(kRefusalRow, 1, refusal ? kRefusalAttr : kBackgroundAttr, line);
  refusalShown_ = refusal.has_value();
}

void Monitor::serverTurn(int i) {
  NetWare& nw = prog_.nw;
  ServerSlot& slot = prog_.servers.slots[static_cast<std::size_t>(i)];
  nw.setPreferredConnection(static_cast<int>(slot.connectionId));
  const std::string name = trimRight(slot.name);
  volumes = VolumeTable{};

  // Demo servers get demo figures. A live server is asked; a shell that stopped answering fails every request,
  // so its server shows what a failed request shows: -1 connections, no volumes, no utilization sample.
  const bool demoFigures = prog_.status.demoMode || demoList_;
  const bool asksShell = !demoFigures && nw.netWareShellLoaded();
  if (prog_.status.demoMode) {
    fillDemoVolumes();
    slot.connectionsInUse = static_cast<float>(random.next() * 100);
  } else if (demoList_) {
    slot.connectionsInUse = static_cast<float>(random.next() * 100);
    fillDemoVolumes();
  } else if (asksShell) {
    slot.connectionsInUse = static_cast<float>(nw.getConnectionsInUse());
  } else {
    slot.connectionsInUse = -1;
  }
  const int rowBase = 2 + 5 * (i - 1);

  // While the name row is busy the server is asked its version, once a turn (demo mode too: without a shell it
  // answers no), then its volumes and its utilization; the panel, the volumes and the recording take that one
  // answer.
  bool netWare3 = false;
  const auto poll = [&](PanelFigures& figures) {
    prog_.machine.presentSoon();
    netWare3 = nw.isNetWare3();
    if (asksShell) nw.getVolumeStats(volumes, netWare3);
    pollUtilization(slot, demoFigures, asksShell, netWare3, figures);
    return netWare3;
  };
  const PanelFigures figures{name, slot.connectionsInUse, u_, 0, rowBase, &volumes, &prog_.store.settings,
                             serverLabel(slot)};
  // The items of the alert command are judged only when there is one to tell.
  std::vector<AlertItem> items;
  Machine& machine = prog_.machine;
  alertCount += drawServerPanel({prog_.screen, machine.console}, figures, poll,
                                prog_.alert.commandSet() ? &items : nullptr);
  machine.presentSoon();
  // Keys stay the slot's for the whole run; volume halves are named after their server.
  for (AlertItem& item : items) {
    item.key = std::to_string(i) + " " + item.key;
    if (item.kind != ItemKind::Server) item.name = figures.label + " " + item.name;
    items_.push_back(std::move(item));
  }
  // The pass on which a server stops answering sounds, though its vanished volume strips may hold the count.
  const bool answers = slot.connectionsInUse >= 0;
  auto& answered = answered_[static_cast<std::size_t>(i)];
  stoppedAnswering_ = stoppedAnswering_ || (answered.value_or(false) && !answers);
  answered = answers;
  prog_.recorder.noteServerTurn(i, volumes, netWare3);
}

void Monitor::pollUtilization(ServerSlot& slot, bool demoFigures, bool asksShell, bool netWare3,
                              PanelFigures& figures) {
  figures.u = u_;
  figures.avg = 0;
  if (demoFigures) {
    u_ = static_cast<std::int16_t>(roundHalfEven(random.next() * 100));
    figures.u = u_;
    if (!netWare3) figures.avg = addUtilizationSample(slot, u_);
  } else if (!netWare3) {
    const int reading = asksShell ? prog_.nw.getCpuUtilization() : -1;
    if (reading < 0) {
      // The reading did not come back: no sample, the average holds, the figure shows no reading.
      figures.u.reset();
      figures.avg = heldAverage(slot);
    } else {
      // A reading that came back above 100 counts as 0.
      u_ = static_cast<std::int16_t>(reading > 100 ? 0 : reading);
      figures.u = u_;
      figures.avg = addUtilizationSample(slot, u_);
    }
  }
}

void Monitor::checkKey() {
  const std::optional<PcKey> key = prog_.machine.pollKey();
  // Ctrl-C interrupts a running sensor command; other single-character keys are taken and ignored; extended keys
  // act by scan code.
  if (key && *key == PcKey::character(keychar::kCtrlC)) prog_.sensors.interrupt();
  if (!key || !key->extended) return;
  switch (key->code) {
    case scan::kAltF: prog_.dispatcher.runMenu(menucode::kStartFile); break;
    case scan::kAltO: prog_.dispatcher.runMenu(menucode::kStartOptions); break;
    case scan::kAltS: prog_.dispatcher.runMenu(menucode::kStartSensors); break;
    case scan::kF1:
    case scan::kF10: prog_.dispatcher.runMenu(menucode::kStartProduct); break;
    case scan::kAltX:
      prog_.machine.console.setColours(7, 0);
      prog_.machine.console.clear();
      prog_.end(0);
    case scan::kAltD: runDosShell(prog_.machine, prog_.windows); break;
    // Ctrl-Break: the empty key.
    case 0: prog_.sensors.interrupt(); break;
    default: break;
  }
  // Windows left idle were closed one after the other: the monitor has the keyboard again.
  prog_.machine.endIdleClose();
}

void Monitor::endOfPass() {
  if (alertCount > previousAlertCount || stoppedAnswering_) soundAlert(prog_.machine);
  previousAlertCount = alertCount;
  if (prog_.alert.commandSet()) prog_.alert.serversJudged(items_, prog_.status.demoMode || demoList_);
  // A sensor command runs beside the passes: started here when due, looked at during every wait.
  prog_.sensors.work();
  prog_.sensors.draw();
  refreshWait();
}

void Monitor::refreshWait() {
  // Read anew every time: a change in the menu takes effect at the next wait. The key stays queued, so its
  // action follows the first server of the next pass. The sensors' work goes on within the wait.
  const std::int64_t seconds = roundHalfEven(prog_.store.settings.refreshSeconds);
  const bool timed = seconds > 0 && seconds < kLongestTimedWaitSeconds;
  Machine& machine = prog_.machine;
  const std::int64_t end = machine.monotonicMs() + (timed ? seconds * 1000 : 0);
  for (;;) {
    std::optional<std::int64_t> wait;
    if (timed) {
      wait = end - machine.monotonicMs();
      if (*wait <= 0) return;
    }
    // A running sensor command is followed within the wait (its limit, the steps after Ctrl-C; its output and end
    // wake the wait); a sample falls due at the end of a pass, as ever.
    if (prog_.sensors.running()) {
      if (const std::optional<std::int64_t> due = prog_.sensors.msUntilDue()) wait = wait ? std::min(*wait, *due) : *due;
    }
    if (machine.waitForInput(wait ? *wait : -1)) return;
    prog_.sensors.work();
    prog_.sensors.draw();
  }
}

}  // namespace vx
