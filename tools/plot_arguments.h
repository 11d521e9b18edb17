#pragma once
// vxplot's command line: the options, and the days and files to draw.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/gnuplot_script.h"

namespace vx::tools {

struct PlotInput {
  enum class Kind { Day, UtilizationFile, VolumeFile };
  Kind kind = Kind::Day;
  std::string text;  // a day: its file name stem "121292"; a file: its path
};

struct PlotArguments {
  bool help = false;
  PlotOutput output = PlotOutput::Text;
  std::string outFile;
  std::vector<std::string> servers;
  std::optional<std::string> dir;
  bool thresholds = true;  // the CPU warning and alarm lines
  std::vector<PlotInput> inputs;
};

struct ParsedArguments {
  std::optional<PlotArguments> arguments;
  std::string fault;  // when there are none: what is wrong, one line
};

// `today` is the day number (days from 1 January 1970) of the local date: the day drawn when none is given,
// and what "today" and "yesterday" name.
ParsedArguments parsePlotArguments(const std::vector<std::string>& args, std::int64_t today);

// The file name stem of a day written as mmddyy ("121292") or yyyy-mm-dd ("1992-12-12"); nothing when the
// text has neither form or names no calendar day.
std::optional<std::string> dayStem(std::string_view text);

}  // namespace vx::tools
