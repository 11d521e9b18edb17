#include "tools/day_plots.h"

#include <algorithm>
#include <cctype>

namespace vx::tools {

namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Records in time order; a file read twice or days given out of order still draw forwards.
template <typename Record>
std::vector<const Record*> inTimeOrder(const std::vector<Record>& records) {
  std::vector<const Record*> ordered;
  for (const Record& r : records) ordered.push_back(&r);
  std::stable_sort(ordered.begin(), ordered.end(), [](const Record* a, const Record* b) { return a->time < b->time; });
  return ordered;
}

// A server whose name could not be read is recorded with an empty one.
std::string shownName(const std::string& name) { return name.empty() ? "(no name)" : name; }

// The line titled `title` in `lines`, made when missing.
PlotLine& lineOf(std::vector<PlotLine>& lines, const std::string& title) {
  for (PlotLine& line : lines)
    if (line.title == title) return line;
  lines.push_back(PlotLine{title, static_cast<int>(lines.size()) + 1, {}});
  return lines.back();
}

class ServerFilter {
 public:
  explicit ServerFilter(const std::vector<std::string>& names) {
    for (const std::string& n : names) wanted_.push_back(upper(n));
    seen_.assign(wanted_.size(), false);
  }
  bool wants(const std::string& server) {
    if (wanted_.empty()) return true;
    const auto it = std::find(wanted_.begin(), wanted_.end(), upper(server));
    if (it == wanted_.end()) return false;
    seen_[static_cast<std::size_t>(it - wanted_.begin())] = true;
    return true;
  }
  std::vector<std::string> unseen(const std::vector<std::string>& asked) const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < asked.size(); ++i)
      if (!seen_[i]) out.push_back(asked[i]);
    return out;
  }

 private:
  std::vector<std::string> wanted_;
  std::vector<bool> seen_;
};

void addServerPanels(const Recording& recording, ServerFilter& filter, DayPlots& plots) {
  Panel utilization{"Average CPU utilization (%)", {}, {}, 100};
  Panel connections{"Connections in use", {}, {}, 0};
  for (const UtilizationRecord* r : inTimeOrder(recording.utilization)) {
    for (const ServerFigures& s : r->servers) {
      if (!filter.wants(s.name)) continue;
      lineOf(utilization.lines, shownName(s.name)).points.push_back(PlotPoint{r->time, s.utilization, false});
      lineOf(connections.lines, shownName(s.name)).points.push_back(
          PlotPoint{r->time, s.connections, s.connections == -1});
    }
  }
  // A server that never answered has nothing to draw; a NetWare 3 server records 0 for its utilization
  // whenever it answers: both are named, not drawn as flat lines.
  for (std::size_t i = utilization.lines.size(); i-- > 0;) {
    const std::vector<PlotPoint>& counts = connections.lines[i].points;
    const std::vector<PlotPoint>& figures = utilization.lines[i].points;
    bool answered = false, figure = false;
    for (std::size_t k = 0; k < counts.size(); ++k) {
      answered = answered || !counts[k].gap;
      figure = figure || (!counts[k].gap && figures[k].value != 0);
    }
    const std::string& name = utilization.lines[i].title;
    if (!answered) {
      utilization.notes.insert(utilization.notes.begin(), name + ": did not answer");
      connections.notes.insert(connections.notes.begin(), name + ": did not answer");
      connections.lines.erase(connections.lines.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (!figure) {
      utilization.notes.insert(utilization.notes.begin(), name + ": NetWare 3, no utilization recorded");
    }
    if (!answered || !figure) utilization.lines.erase(utilization.lines.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (utilization.lines.empty() && utilization.notes.empty()) return;
  plots.panels.push_back(std::move(utilization));
  plots.panels.push_back(std::move(connections));
}

void addVolumePanels(const Recording& recording, ServerFilter& filter, DayPlots& plots) {
  struct ServerVolumes {
    std::string server;
    Panel megabytes, dirEntries;
  };
  std::vector<ServerVolumes> servers;
  for (const VolumeRecord* r : inTimeOrder(recording.volumes)) {
    if (!filter.wants(r->server)) continue;
    auto it = std::find_if(servers.begin(), servers.end(), [&](const ServerVolumes& s) { return s.server == r->server; });
    if (it == servers.end()) {
      const std::string name = shownName(r->server);
      servers.push_back(ServerVolumes{r->server, Panel{name + ": free megabytes", {}, {}, 0},
                                      Panel{name + ": free directory entries", {}, {}, 0}});
      it = servers.end() - 1;
    }
    for (const VolumeFigures& v : r->volumes) {
      lineOf(it->megabytes.lines, v.name).points.push_back(PlotPoint{r->time, v.freeMegabytes, false});
      lineOf(it->dirEntries.lines, v.name).points.push_back(PlotPoint{r->time, v.freeDirEntries, false});
    }
  }
  for (ServerVolumes& s : servers) {
    if (s.megabytes.lines.empty()) s.megabytes.notes.push_back("no volumes recorded");
    if (s.dirEntries.lines.empty()) s.dirEntries.notes.push_back("no volumes recorded");
    plots.panels.push_back(std::move(s.megabytes));
    plots.panels.push_back(std::move(s.dirEntries));
  }
}

}  // namespace

DayPlots buildDayPlots(const Recording& recording, const std::vector<std::string>& servers) {
  DayPlots plots;
  ServerFilter filter(servers);
  addServerPanels(recording, filter, plots);
  addVolumePanels(recording, filter, plots);
  plots.unknownServers = filter.unseen(servers);

  // The time axis covers every point drawn, over all the days given.
  bool any = false;
  for (const Panel& panel : plots.panels)
    for (const PlotLine& line : panel.lines)
      for (const PlotPoint& p : line.points) {
        if (!any || p.time < plots.firstTime) plots.firstTime = p.time;
        if (!any || p.time > plots.lastTime) plots.lastTime = p.time;
        any = true;
      }
  const std::string firstDate = calendarDate(plots.firstTime), lastDate = calendarDate(plots.lastTime);
  plots.severalDays = firstDate != lastDate;
  plots.heading = "VANTORIX: " + firstDate + (plots.severalDays ? " to " + lastDate : "");
  return plots;
}

}  // namespace vx::tools
