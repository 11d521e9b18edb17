#pragma once
// What vxplot draws from a recording: the panels, their lines and points, before any plotting program is
// involved. Utilization and connections have one line per server; each server's volumes get two panels (free
// megabytes, free directory entries) with one line per volume.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/recording_reader.h"

namespace vx::tools {

struct PlotPoint {
  std::int64_t time = 0;  // calendarSeconds
  double value = 0;
  bool gap = false;  // the line breaks here: the figure was not there (a server that did not answer)
};

struct PlotLine {
  std::string title;
  int colour = 1;  // the same server (or volume) keeps its colour from panel to panel
  std::vector<PlotPoint> points;
};

struct Panel {
  std::string title;
  std::vector<PlotLine> lines;
  std::vector<std::string> notes;  // legend entries without a line
  double yMax = 0;                 // 0: as high as the figures go
};

struct DayPlots {
  std::string heading;  // "VANTORIX: 12-12-1992" or "VANTORIX: 12-12-1992 to 12-14-1992"
  std::int64_t firstTime = 0, lastTime = 0;
  bool severalDays = false;
  std::vector<Panel> panels;  // always in pairs: utilization and connections, then two per server's volumes
  std::vector<std::string> unknownServers;  // names asked for that no record holds
};

// Panels for the records of the servers named in `servers` (all of them when empty; names match in any case).
// Connections of -1 become gaps. A server that never answered, and one whose utilization is 0 in every record
// where it answered (a NetWare 3 server, which records none), get a note in place of a line.
DayPlots buildDayPlots(const Recording& recording, const std::vector<std::string>& servers);

}  // namespace vx::tools
