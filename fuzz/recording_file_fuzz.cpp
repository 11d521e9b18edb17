// Feeds arbitrary bytes to vxplot's recording-file reader, as a utilization file and as a volume file: every
// line is either a record or one warning, and whatever is read draws into a gnuplot script that only the
// script's own line ends break.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/day_plots.h"
#include "tools/gnuplot_script.h"
#include "tools/recording_reader.h"

namespace {

void check(const vx::tools::Recording& r, std::size_t records, std::size_t lines) {
  if (records + r.warnings.size() != lines) __builtin_trap();
  int previous = 0;
  for (const vx::tools::LineWarning& w : r.warnings) {
    if (w.line <= previous || w.line > static_cast<int>(lines)) __builtin_trap();
    if (w.text().find('\n') != std::string::npos) __builtin_trap();
    previous = w.line;
  }
  vx::tools::ScriptOptions options;
  options.output = vx::tools::PlotOutput::Svg;
  options.outFile = "fuzz.svg";
  const std::string script = vx::tools::gnuplotScript(vx::tools::buildDayPlots(r, {}), options);
  if (std::any_of(script.begin(), script.end(), [](char c) { return c == '\r' || c == '\0'; })) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t lines =
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + (text.empty() || text.back() == '\n' ? 0 : 1);
  vx::tools::Recording cpu, vol;
  vx::tools::readUtilizationFile(text, "fuzz.CPU", cpu);
  check(cpu, cpu.utilization.size(), lines);
  vx::tools::readVolumeFile(text, "fuzz.VOL", vol);
  check(vol, vol.volumes.size(), lines);
  return 0;
}
