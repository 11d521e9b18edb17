#pragma once
// What vxplot draws from a recording: the panels, their lines and points, before any plotting program is
// involved. Utilization and connections have one line per server; each server's volumes get two panels (free
// megabytes, free directory entries) with one line per volume.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/recording_reader.h"

namespace vx::tools {

struct PlotPoint {
  std::int64_t time = 0;  // calendarSeconds
  double value = 0;
  // The line breaks here: the figure was not there (a server that did not answer, or a stretch without records).
  bool gap = false;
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
  bool utilization = false;        // the average CPU utilization, which the CPU thresholds apply to
};

struct DayPlots {
  std::string heading;  // "VANTORIX: 12-12-1992" or "VANTORIX: 12-12-1992 to 12-14-1992"
  std::int64_t firstTime = 0, lastTime = 0;
  bool severalDays = false;
  std::vector<Panel> panels;  // always in pairs: utilization and connections, then two per server's volumes
  std::vector<std::string> unknownServers;  // names asked for that no record holds
};

// Panels for the records of the servers named in `servers` (all of them when empty; names match in any case),
// taken one record at a time so that only the points drawn are kept, in any order of days and files.
// Connections of -1 become gaps, and so does a stretch without records longer than three of the line's usual
// spacing (the night between two days, the program not running). A server that never answered, and one whose
// utilization is 0 in every record where it answered (a NetWare 3 server, which records none), get a note in
// place of a line.
class DayPlotsBuilder {
 public:
  explicit DayPlotsBuilder(const std::vector<std::string>& servers);
  ~DayPlotsBuilder();
  DayPlotsBuilder(const DayPlotsBuilder&) = delete;
  DayPlotsBuilder& operator=(const DayPlotsBuilder&) = delete;

  void add(const UtilizationRecord& record);
  void add(const VolumeRecord& record);
  DayPlots finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The same for records already read.
DayPlots buildDayPlots(const Recording& recording, const std::vector<std::string>& servers);

// True when the point at `i` is drawn on its own: it is no gap, and a gap or the line's end lies on each side.
bool standsAlone(const std::vector<PlotPoint>& points, std::size_t i);

}  // namespace vx::tools
