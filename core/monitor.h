#pragma once
// The monitor loop, the server panels and the demo data.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/alert.h"
#include "common/records.h"
#include "platform/network/netware_shell.h"

namespace vx {

struct Program;
struct PanelFigures;

// Uniform values in [0, 1) from a fixed starting state: every run shows the same demo sequence.
class DemoRandom {
 public:
  double next();

 private:
  std::uint64_t state_ = 0x853C49E6748FEA9BULL;
};

// The running average of one server after a sample u: the integer mean of every sample since start-up. The
// count and the sum last for years of passes; should the count still come to its end (it wraps to 0 or below)
// the slot starts again at the sample.
std::int16_t addUtilizationSample(ServerSlot& slot, std::int16_t u);
// The average as it stands, for a turn whose reading did not come back; none before the first sample.
std::optional<std::int16_t> heldAverage(const ServerSlot& slot);

// A server as the alert command's lines name it: its whole name, else "connection N" for one that gave none.
std::string serverLabel(const ServerSlot& slot);

// The clock text at row 1, column 72: nine characters, " 9:05 AM ".
std::string clockText(int hour, int minute);

// Row 2 while the last change of the network description is refused, cut to the 80 columns:
// "network description refused since 10:42: /etc/vantorix/network.toml:7: ...".
std::string refusedDescriptionLine(const DescriptionRefusal& refusal);

class Monitor {
 public:
  explicit Monitor(Program& program) : prog_(program) {}

  // Never returns: the program ends inside it (Alt+X) or inside the menu.
  [[noreturn]] void monitorLoop();
  void showClock();
  // Shows the demo introduction (help screen 12) when asked, then fills slots 1 to 4.
  void buildDemoServers(bool showIntroduction);
  void fillDemoVolumes();

  // The volume table of the server polled last (the server table is the program's).
  VolumeTable volumes{};
  int alertCount = 0;
  int previousAlertCount = 100;

  DemoRandom random;

 private:
  void buildServerList();
  void runPass();
  void serverTurn(int slot);
  // Asks the server of the preferred connection its name; a server that does not answer leaves the slot nameless.
  void nameServer(ServerSlot& slot);
  // The utilization figure and the average of a turn's panel: demo figures, or the server's reading.
  void pollUtilization(ServerSlot& slot, bool demoFigures, bool asksShell, bool netWare3, PanelFigures& figures);
  void checkKey();
  void endOfPass();
  // Row 2 says so while the last change of the network description is refused, so the panels are not taken for
  // current figures; it is cleared on the pass after a change is taken.
  void showRefusedDescription();
  void refreshWait();

  Program& prog_;
  // What the pass judged, every server and volume half, for the alert command.
  std::vector<AlertItem> items_;
  // Whether each slot's server answered on the pass before (none before its first pass).
  std::array<std::optional<bool>, 9> answered_{};
  bool stoppedAnswering_ = false;
  // The server list fell back to the demo servers (the shell no longer answered when it was built): their
  // figures are demo figures.
  bool demoList_ = false;
  bool refusalShown_ = false;
  // The last utilization read; a NetWare 3 server's turn leaves it as it was (the panel shows "-" then).
  std::int16_t u_ = 0;
};

}  // namespace vx
