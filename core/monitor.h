#pragma once
// The monitor loop, the server panels and the demo data.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/alert.h"
#include "common/records.h"
#include "platform/console.h"
#include "platform/network/netware_shell.h"
#include "platform/text_page.h"
#include "screen/screen.h"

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

  // The timed work under the windows and the shell: finishes the pass under way, runs a pass that is due and
  // the sensors' sample, drawing nothing. Returns when something is due next (nullopt: only a key).
  std::optional<std::int64_t> watchStep();

  // The volume table of the server polled last (the server table is the program's).
  VolumeTable volumes{};
  int alertCount = 0;
  int previousAlertCount = 100;

  DemoRandom random;

 private:
  // A server's panel as its latest turn left it, to draw it again after the windows close.
  struct ShownPanel {
    bool valid = false;
    std::string name;
    float connectionsInUse = 0;
    std::optional<std::int16_t> u, avg;
    VolumeTable volumes{};
    bool netWare3 = false;
    std::string label;
  };

  void buildServerList();
  void beginPass();
  // The pass's turns with the panels drawn, a key looked at after each.
  void runDrawnTurns();
  // The sound, the alert component and the sensors after the last turn; the next pass's time.
  void finishPass(bool drawn);
  // The wait between passes: a key, the next pass's time, or the sensors' sample meanwhile.
  void restUntilNextPass();
  std::optional<std::int64_t> msUntilDue();
  // The panels, row 2, the clock and the sensor places from the newest figures.
  void drawAll();
  // A turn: figures asked, judged, recorded; drawn when `drawn`.
  void serverTurn(int slot, bool drawn);
  // Asks the server of the preferred connection its name; a server that does not answer leaves the slot nameless.
  void nameServer(ServerSlot& slot);
  // The utilization figure and the average of a turn's panel: demo figures, or the server's reading.
  void pollUtilization(ServerSlot& slot, bool demoFigures, bool asksShell, bool netWare3, PanelFigures& figures);
  void checkKey();
  // Row 2 says so while the last change of the network description is refused, so the panels are not taken for
  // current figures; it is cleared on the pass after a change is taken.
  void showRefusedDescription();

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

  bool watching_ = false;  // the server list is built: the watch goes on under the windows
  bool stepping_ = false;
  bool stale_ = false;     // figures were taken that the page does not show yet
  int nextTurn_ = 0;       // the next server of the pass under way; 0: no pass under way
  std::optional<std::int64_t> passDueMs_;  // when the next pass starts (monotonic); none: at a key
  std::array<ShownPanel, 9> shown_{};
  // Where a turn under a window is judged.
  TextPage unseenPage_ = [] {
    TextPage page;
    page.setRows(TextPage::kMaxRows);
    return page;
  }();
  Screen unseenScreen_{unseenPage_};
  Console unseenConsole_{unseenPage_};
};

}  // namespace vx
