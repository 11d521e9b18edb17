#pragma once
// The gnuplot script that draws a day's panels: the figures go into the script as inline data blocks, so the
// script is the only thing handed to gnuplot.
#include <string>
#include <vector>

#include "tools/day_plots.h"

namespace vx::tools {

enum class PlotOutput { Svg, Png, Text };

struct ScriptOptions {
  PlotOutput output = PlotOutput::Text;
  std::string outFile;  // the file gnuplot writes (SVG and PNG); text goes to gnuplot's standard output
  int columns = 80;     // text: the terminal's size, one panel a page
  int rows = 24;
  bool colour = false;  // text: ANSI colours for the lines
  // Levels drawn across the utilization panel as labelled horizontal lines: the CPU warning and alarm
  // thresholds. Empty: none.
  struct Level {
    std::string label;  // "warning", "alarm"
    double value = 0;
  };
  std::vector<Level> cpuLevels;
};

std::string gnuplotScript(const DayPlots& plots, const ScriptOptions& options);

// A text as a gnuplot single-quoted string; bytes outside printable ASCII become '?'.
std::string gnuplotQuoted(const std::string& text);

}  // namespace vx::tools
