#include "tools/gnuplot_script.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace vx::tools {

namespace {

// Eight colours that stay apart on white and on a dark terminal; server n and volume n take colour n.
constexpr const char* kColours[] = {"#1f60c0", "#d03020", "#20a040", "#e08000",
                                    "#8040c0", "#00a0b0", "#a06030", "#505050"};

constexpr int kPanelWidth = 560;   // SVG and PNG: two panels side by side
constexpr int kPanelHeight = 330;
constexpr int kHeadingHeight = 40;

std::string printable(const std::string& text) {
  std::string out;
  for (char c : text) out.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  return out;
}

// A gnuplot single-quoted string: only the quote itself needs doubling.
std::string quotedAsIs(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  return out + "'";
}

std::string number(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : "0";
}

std::string row(const PlotPoint& p) { return std::to_string(p.time) + ' ' + number(p.value) + '\n'; }

bool hasLonePoints(const PlotLine& line) {
  for (std::size_t i = 0; i < line.points.size(); ++i)
    if (standsAlone(line.points, i)) return true;
  return false;
}

// True when two records or more of the line join up: it is drawn as a line, not only as lone points.
bool hasStretch(const PlotLine& line) {
  for (std::size_t i = 0; i < line.points.size(); ++i)
    if (!line.points[i].gap && !standsAlone(line.points, i)) return true;
  return false;
}

// The time axis cut into `slices` equal slices, each narrower than a pixel (or a character cell) of the
// panel. Of each run of points within one slice only the first, the lowest, the highest and the last are
// drawn: the line looks the same, and a year of records is not millions of rows for gnuplot.
class Slicer {
 public:
  Slicer(std::int64_t first, std::int64_t last, int slices) : first_(first), span_(last - first + 1), slices_(slices) {}
  std::int64_t sliceOf(std::int64_t time) const { return (time - first_) * slices_ / span_; }

 private:
  std::int64_t first_, span_, slices_;
};

std::string drawnRows(const std::vector<PlotPoint>& points, const Slicer& slicer) {
  std::string out;
  std::size_t runStart = 0, lowest = 0, highest = 0;
  bool inRun = false;
  const auto endRun = [&](std::size_t runEnd) {
    if (!inRun) return;
    std::size_t kept[] = {runStart, lowest, highest, runEnd};
    std::sort(std::begin(kept), std::end(kept));
    for (std::size_t k = 0; k < 4; ++k)
      if (k == 0 || kept[k] != kept[k - 1]) out += row(points[kept[k]]);
    inRun = false;
  };
  for (std::size_t i = 0; i < points.size(); ++i) {
    const PlotPoint& p = points[i];
    if (p.gap) {
      endRun(i - 1);
      out += '\n';
      continue;
    }
    if (standsAlone(points, i)) continue;  // drawn as a point of its own
    if (inRun && slicer.sliceOf(p.time) != slicer.sliceOf(points[runStart].time)) endRun(i - 1);
    if (!inRun) {
      runStart = lowest = highest = i;
      inRun = true;
    }
    if (p.value < points[lowest].value) lowest = i;
    if (p.value > points[highest].value) highest = i;
  }
  endRun(points.size() - 1);
  return out;
}

// One data block per line ($D<n>); a gap is an empty row, which breaks the line there. A record with a gap on
// each side draws no line, so such records also go into a block of their own ($P<n>), drawn as points.
std::string dataBlocks(int block, const PlotLine& line, const Slicer& slicer) {
  std::string out = "$D" + std::to_string(block) + " << EOD\n";
  out += drawnRows(line.points, slicer);
  out += "EOD\n";
  if (!hasLonePoints(line)) return out;
  out += "$P" + std::to_string(block) + " << EOD\n";
  for (std::size_t i = 0; i < line.points.size(); ++i)
    if (standsAlone(line.points, i)) out += row(line.points[i]);
  return out + "EOD\n";
}

std::string yRange(const Panel& panel) {
  if (panel.yMax > 0) return "set yrange [0:" + number(panel.yMax) + "]\n";
  double highest = 0;
  for (const PlotLine& line : panel.lines)
    for (const PlotPoint& p : line.points)
      if (!p.gap) highest = std::max(highest, p.value);
  // All zero: a range of its own, as gnuplot cannot scale an axis from nothing.
  return highest > 0 ? "set yrange [0:*]\n" : "set yrange [0:1]\n";
}

std::string plotCommand(const Panel& panel, int& block, double lineWidth) {
  std::string out = "plot";
  const char* comma = " ";
  // gnuplot cannot draw a legend alone: a panel without lines gets an invisible one.
  if (panel.lines.empty()) out += " NaN notitle", comma = ", ";
  for (const PlotLine& line : panel.lines) {
    const std::string type = std::to_string((line.colour - 1) % 8 + 1);
    const std::string points = "$P" + std::to_string(block) + " using 1:2 with points lt " + type + " pt 7 ps 0.6 ";
    // The legend names every line; one of lone points only (a server seen once) is named by its points.
    if (hasStretch(line)) {
      out += comma + std::string("$D") + std::to_string(block) + " using 1:2 with lines lt " + type + " lw " +
             number(lineWidth) + " title " + gnuplotQuoted(line.title);
      if (hasLonePoints(line)) out += ", " + points + "notitle";
    } else {
      out += comma + points + "title " + gnuplotQuoted(line.title);
    }
    comma = ", ";
    ++block;
  }
  for (const std::string& note : panel.notes) {
    out += comma + std::string("keyentry with lines lt nodraw title ") + gnuplotQuoted(note);
    comma = ", ";
  }
  return out + '\n';
}

// The CPU warning and alarm levels across the utilization panel: dashed lines behind the figures, labelled
// at their left end, just above the line (in the terminal's text, on the line's own row, over its dashes).
// A level off the panel's 0-100 scale is not drawn.
std::string levelLines(const std::vector<ScriptOptions::Level>& levels, bool text) {
  static constexpr const char* kLevelColours[] = {"#c08000", "#c00000"};
  std::string out;
  int n = 0;
  for (const ScriptOptions::Level& level : levels) {
    if (!(level.value >= 0 && level.value <= 100)) continue;
    const std::string tag = std::to_string(++n), at = number(level.value);
    const std::string colour = std::string("'") + kLevelColours[(n - 1) % 2] + "'";
    out += "set arrow " + tag + " from graph 0, first " + at + " to graph 1, first " + at +
           " nohead back lw 1.5 dt 2 lc rgb " + colour + '\n';
    out += "set label " + tag + " " + gnuplotQuoted(level.label + " " + at) + " at graph 0.01, first " + at +
           (text ? " offset 0,1" : " offset 0,0.6") + " front tc rgb " + colour + '\n';
  }
  return out;
}

// The ticks of the time axis: the shortest round step whose labels, `width` apart at most, keep at least two
// characters apart, starting on a multiple of the step (on the hour, at midnight).
struct TimeTicks {
  std::int64_t start = 0, step = 0;
  std::string format;
};

TimeTicks timeTicks(std::int64_t first, std::int64_t last, bool severalDays, double width, double charWidth) {
  static constexpr std::int64_t kSteps[] = {1,    2,    5,    10,    15,    30,    60,    120,   300,
                                            600,  900,  1800, 3600,  7200,  10800, 21600, 43200, 86400,
                                            172800, 604800, 1209600};
  constexpr std::int64_t kDay = 86400;
  const auto labelChars = [&](std::int64_t step) { return step < 60 ? 8 : 5; };
  const double span = static_cast<double>(std::max<std::int64_t>(last - first, 1));
  const auto fits = [&](std::int64_t step) {
    return width * static_cast<double>(step) / span >= (labelChars(step) + 2) * charWidth;
  };
  TimeTicks ticks;
  for (std::int64_t step : kSteps) {
    ticks.step = step;
    if (fits(step)) break;
  }
  while (!fits(ticks.step)) ticks.step += 4 * kDay;  // beyond a fortnight: whole weeks and more
  const std::int64_t step = ticks.step;
  ticks.start = (first >= 0 ? (first + step - 1) / step : first / step) * step;
  const char* clock = step < 60 ? "%H:%M:%S" : "%H:%M";
  if (step >= kDay) ticks.format = "%m-%d";
  else if (severalDays) ticks.format = std::string("%m-%d\\n") + clock;
  else ticks.format = clock;
  return ticks;
}

std::string terminalLines(const DayPlots& plots, const ScriptOptions& options) {
  const int rows = static_cast<int>(plots.panels.size() + 1) / 2;
  const std::string size = std::to_string(2 * kPanelWidth) + "," + std::to_string(rows * kPanelHeight + kHeadingHeight);
  switch (options.output) {
    case PlotOutput::Svg:
      return "set terminal svg size " + size + " noenhanced font 'Sans,11' background 'white'\nset output " +
             quotedAsIs(options.outFile) + '\n';
    case PlotOutput::Png:
      return "set terminal pngcairo size " + size + " noenhanced font 'Sans,10' background 'white'\nset output " +
             quotedAsIs(options.outFile) + '\n';
    case PlotOutput::Text:
      break;
  }
  return "set terminal dumb size " + std::to_string(std::max(options.columns, 40)) + ',' +
         std::to_string(std::max(options.rows - 1, 12)) + (options.colour ? " ansirgb" : " mono") +
         " noenhanced\n";
}

}  // namespace

std::string gnuplotQuoted(const std::string& text) { return quotedAsIs(printable(text)); }

std::string gnuplotScript(const DayPlots& plots, const ScriptOptions& options) {
  const bool text = options.output == PlotOutput::Text;
  std::string s = terminalLines(plots, options);
  for (int i = 0; i < 8; ++i)
    s += "set linetype " + std::to_string(i + 1) + " lc rgb '" + kColours[i] + "'\n";

  std::int64_t first = plots.firstTime, last = plots.lastTime;
  if (first == last) first -= 60, last += 60;  // a single moment still gets an axis
  s += "set xdata time\nset timefmt '%s'\n";
  // Several days carry the date over the time; a short stretch shows its seconds. The labels never run into
  // each other: a panel is about 450 pixels (or the terminal's width less the scale) wide.
  const TimeTicks ticks = text ? timeTicks(first, last, plots.severalDays, std::max(options.columns, 40) - 12, 1)
                               : timeTicks(first, last, plots.severalDays, 450, 7.5);
  s += "set format x \"" + ticks.format + "\"\n";
  s += "set xtics '" + std::to_string(ticks.start) + "', " + std::to_string(ticks.step) + "\nunset mxtics\n";
  s += "set xrange ['" + std::to_string(first) + "':'" + std::to_string(last) + "']\n";
  s += "set grid\nset key below horizontal reverse Left\n";
  // Room above the highest figure, so a line at the top of an autoscaled axis is not hidden in the border.
  s += "set offsets 0, 0, graph 0.05, 0\n";

  int block = 1;
  // Twice as many slices as the panel is wide.
  const Slicer slicer(first, last, text ? 2 * std::max(options.columns, 40) : 2 * kPanelWidth);
  for (const Panel& panel : plots.panels)
    for (const PlotLine& line : panel.lines) s += dataBlocks(block++, line, slicer);

  const int rows = static_cast<int>(plots.panels.size() + 1) / 2;
  if (!text) s += "set multiplot layout " + std::to_string(rows) + ",2 title " + gnuplotQuoted(plots.heading) + '\n';
  block = 1;
  for (const Panel& panel : plots.panels) {
    s += "set title " + gnuplotQuoted(text ? plots.heading + ", " + panel.title : panel.title) + '\n';
    s += yRange(panel);
    if (panel.utilization) s += levelLines(options.cpuLevels, text);
    s += plotCommand(panel, block, text ? 1 : 1.5);
    if (panel.utilization && !options.cpuLevels.empty()) s += "unset arrow\nunset label\n";
  }
  if (!text) s += "unset multiplot\n";
  return s;
}

}  // namespace vx::tools
