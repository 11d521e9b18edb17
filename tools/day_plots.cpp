#include "tools/day_plots.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace vx::tools {

namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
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

// Points in time order (a file read twice or days given out of order still draw forwards), then lines in the
// order of their first point, each with its colour by that place: the same server (or volume) keeps its colour
// from panel to panel.
void putInTimeOrder(std::vector<PlotLine>& lines) {
  for (PlotLine& line : lines)
    std::stable_sort(line.points.begin(), line.points.end(),
                     [](const PlotPoint& a, const PlotPoint& b) { return a.time < b.time; });
  std::stable_sort(lines.begin(), lines.end(), [](const PlotLine& a, const PlotLine& b) {
    return a.points.front().time < b.points.front().time;
  });
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i].colour = static_cast<int>(i) + 1;
}

// The line breaks where its records pause for longer than three of its usual (median) steps: nothing was
// measured there, so nothing is drawn.
void breakLongStretches(PlotLine& line) {
  std::vector<PlotPoint>& points = line.points;
  std::vector<std::int64_t> steps;
  for (std::size_t i = 1; i < points.size(); ++i)
    if (points[i].time > points[i - 1].time) steps.push_back(points[i].time - points[i - 1].time);
  if (steps.empty()) return;
  std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2), steps.end());
  const std::int64_t longest = 3 * steps[steps.size() / 2];
  std::vector<PlotPoint> broken;
  broken.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0 && points[i].time - points[i - 1].time > longest && !points[i - 1].gap && !points[i].gap)
      broken.push_back(PlotPoint{points[i - 1].time, 0, true});
    broken.push_back(points[i]);
  }
  points = std::move(broken);
}

// Servers whose names agree in the 8 characters recorded are told apart by their place among the servers of
// that name in a record: the first, the second... Each keeps a line of its own, titled "ACCOUNTS (1)",
// "ACCOUNTS (2)" once a record has shown the name twice.
class NamePlaces {
 public:
  // Starts a record: the places count from 1 again.
  void newRecord() { inRecord_.clear(); }
  // The place of the next server of this name in the record.
  int next(const std::string& name) {
    const int place = ++inRecord_[name];
    int& most = most_[name];
    most = std::max(most, place);
    return place;
  }
  // The line's title: the name alone while no record holds it twice.
  std::string title(const std::string& name, int place) const {
    const auto it = most_.find(name);
    return it != most_.end() && it->second > 1 ? name + " (" + std::to_string(place) + ")" : name;
  }

 private:
  std::map<std::string, int> inRecord_, most_;
};

struct ServerVolumes {
  std::string server;
  int place = 1;
  std::int64_t firstTime = 0;
  Panel megabytes, dirEntries;
};

}  // namespace

struct DayPlotsBuilder::State {
  explicit State(const std::vector<std::string>& servers) : asked(servers), filter(servers) {}
  std::vector<std::string> asked;
  ServerFilter filter;
  Panel utilization{"Average CPU utilization (%)", {}, {}, 100, true};
  Panel connections{"Connections in use", {}, {}, 0};
  std::vector<ServerVolumes> volumeServers;
  NamePlaces places, volumePlaces;
  std::int64_t lastVolumeTime = -1;
  // The server and place of each line of the two server panels, by its key.
  std::map<std::string, std::pair<std::string, int>> lineNames;
};

namespace {
// A line's key while records are read: the name and the place, which no title can be taken for.
std::string lineKey(const std::string& name, int place) { return name + '\0' + std::to_string(place); }
}  // namespace

DayPlotsBuilder::DayPlotsBuilder(const std::vector<std::string>& servers) : state_(std::make_unique<State>(servers)) {}
DayPlotsBuilder::~DayPlotsBuilder() = default;

void DayPlotsBuilder::add(const UtilizationRecord& r) {
  State& s = *state_;
  s.places.newRecord();
  for (const ServerFigures& f : r.servers) {
    const int place = s.places.next(shownName(f.name));
    if (!s.filter.wants(f.name)) continue;
    const std::string key = lineKey(shownName(f.name), place);
    s.lineNames.try_emplace(key, shownName(f.name), place);
    lineOf(s.utilization.lines, key).points.push_back(PlotPoint{r.time, f.utilization, false});
    lineOf(s.connections.lines, key).points.push_back(PlotPoint{r.time, f.connections, f.connections == -1});
  }
}

void DayPlotsBuilder::add(const VolumeRecord& r) {
  State& s = *state_;
  // The lines of one sensor run share its time: a new time starts a new record of the servers.
  if (r.time != s.lastVolumeTime) s.volumePlaces.newRecord(), s.lastVolumeTime = r.time;
  const int place = s.volumePlaces.next(shownName(r.server));
  if (!s.filter.wants(r.server)) return;
  auto it = std::find_if(s.volumeServers.begin(), s.volumeServers.end(),
                         [&](const ServerVolumes& v) { return v.server == r.server && v.place == place; });
  if (it == s.volumeServers.end()) {
    s.volumeServers.push_back(ServerVolumes{r.server, place, r.time, Panel{": free megabytes", {}, {}, 0},
                                            Panel{": free directory entries", {}, {}, 0}});
    it = s.volumeServers.end() - 1;
  }
  it->firstTime = std::min(it->firstTime, r.time);
  for (const VolumeFigures& v : r.volumes) {
    lineOf(it->megabytes.lines, v.name).points.push_back(PlotPoint{r.time, v.freeMegabytes, false});
    lineOf(it->dirEntries.lines, v.name).points.push_back(PlotPoint{r.time, v.freeDirEntries, false});
  }
}

namespace {

void addServerPanels(Panel utilization, Panel connections, DayPlots& plots) {
  // The two panels hold a line for each server in the same order, with the same points.
  putInTimeOrder(utilization.lines);
  putInTimeOrder(connections.lines);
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
  for (PlotLine& line : utilization.lines) breakLongStretches(line);
  for (PlotLine& line : connections.lines) breakLongStretches(line);
  plots.panels.push_back(std::move(utilization));
  plots.panels.push_back(std::move(connections));
}

void addVolumePanels(std::vector<ServerVolumes> servers, DayPlots& plots) {
  std::stable_sort(servers.begin(), servers.end(),
                   [](const ServerVolumes& a, const ServerVolumes& b) { return a.firstTime < b.firstTime; });
  for (ServerVolumes& s : servers) {
    for (Panel* panel : {&s.megabytes, &s.dirEntries}) {
      putInTimeOrder(panel->lines);
      for (PlotLine& line : panel->lines) breakLongStretches(line);
      if (panel->lines.empty()) panel->notes.push_back("no volumes recorded");
      plots.panels.push_back(std::move(*panel));
    }
  }
}

}  // namespace

DayPlots DayPlotsBuilder::finish() {
  State& s = *state_;
  DayPlots plots;
  for (Panel* panel : {&s.utilization, &s.connections})
    for (PlotLine& line : panel->lines) {
      const auto& [name, place] = s.lineNames.at(line.title);
      line.title = s.places.title(name, place);
    }
  for (ServerVolumes& v : s.volumeServers) {
    const std::string title = s.volumePlaces.title(shownName(v.server), v.place);
    v.megabytes.title.insert(0, title);
    v.dirEntries.title.insert(0, title);
  }
  addServerPanels(std::move(s.utilization), std::move(s.connections), plots);
  addVolumePanels(std::move(s.volumeServers), plots);
  plots.unknownServers = s.filter.unseen(s.asked);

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

DayPlots buildDayPlots(const Recording& recording, const std::vector<std::string>& servers) {
  DayPlotsBuilder builder(servers);
  for (const UtilizationRecord& r : recording.utilization) builder.add(r);
  for (const VolumeRecord& r : recording.volumes) builder.add(r);
  return builder.finish();
}

bool standsAlone(const std::vector<PlotPoint>& points, std::size_t i) {
  return !points[i].gap && (i == 0 || points[i - 1].gap) && (i + 1 == points.size() || points[i + 1].gap);
}

}  // namespace vx::tools
