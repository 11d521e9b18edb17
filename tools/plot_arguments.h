#pragma once
// vxplot's command line: the options, and the days and files to draw.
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
  std::vector<PlotInput> inputs;
};

struct ParsedArguments {
  std::optional<PlotArguments> arguments;
  std::string fault;  // when there are none: what is wrong, one line
};

ParsedArguments parsePlotArguments(const std::vector<std::string>& args);

// The file name stem of a day written as mmddyy ("121292") or yyyy-mm-dd ("1992-12-12"); nothing when the
// text has neither form or names no calendar day.
std::optional<std::string> dayStem(std::string_view text);

}  // namespace vx::tools
