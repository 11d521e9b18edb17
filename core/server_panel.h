#pragma once
// One server's panel: the name row, the utilization rows, up to five volume blocks and their status strips.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/alert.h"
#include "common/records.h"
#include "platform/console.h"
#include "screen/screen.h"

namespace vx {

// What a panel shows, taken from the turn of the monitor loop.
struct PanelFigures {
  std::string_view name;        // without trailing blanks
  float connectionsInUse = 0;   // -1 when the query failed
  std::optional<std::int16_t> u = 0;    // none: the reading did not come back ("-" as on a NetWare 3 server)
  std::optional<std::int16_t> avg = 0;  // none: no sample yet
  int rowBase = 2;              // the panel occupies rows rowBase + 1 to rowBase + 4
  const VolumeTable* volumes = nullptr;
  const SettingsRecord* settings = nullptr;
  std::string label;            // the server in the alert command's lines (serverLabel)
};

inline constexpr std::uint8_t kNameBusyAttr = 0x3E;    // yellow on cyan while the panel is drawn
inline constexpr std::uint8_t kNameRestAttr = 0x31;    // blue on cyan
inline constexpr std::uint8_t kFigureAttr = 0x70;      // black on light grey
inline constexpr std::uint8_t kBackgroundAttr = 0x17;  // light grey on blue: where no volume is

// Column where volume block v (0 to 4) starts.
constexpr int volumeColumn(int v) { return 16 + 13 * v; }

// Where a panel is drawn: names and strips straight into the page, labels and figures as console text. Nothing
// goes past column 80.
struct PanelOutput {
  Screen& screen;
  Console& console;
};

// The name row: 13 blanks, the name and the connections in use, all in one attribute.
void drawPanelNameRow(PanelOutput out, const PanelFigures& f, std::uint8_t attr);
// Everything below the name row: strips, utilization, volumes. A server whose connections request failed (-1)
// shows its strip in the alarm colours. Returns the breaches counted; when `items` is given, the server and
// each volume half shown are added to it for the alert command, keyed within the panel ("", "volume 0 disk space").
int drawPanelBody(PanelOutput out, const PanelFigures& f, bool netWare3, std::vector<AlertItem>* items = nullptr);
// The whole panel of one turn: the name row (with the connections in use) turns yellow while `poll` asks the
// server its version and completes the figures (it shows the page first, so the busy row is seen while a slow
// server answers), then the body is drawn and the row rests in blue again. `poll` returns whether the server is
// a NetWare 3 server. Returns the breaches counted, its items added to `items` as above.
int drawServerPanel(PanelOutput out, PanelFigures f, const std::function<bool(PanelFigures&)>& poll,
                    std::vector<AlertItem>* items = nullptr);

}  // namespace vx
