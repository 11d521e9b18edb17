// vxplot: draws the recording files of one or more days with gnuplot, as an SVG or PNG file or as text in the
// terminal.
//   vxplot [--out FILE.svg | --out FILE.png] [--servers NAME,...] [--dir FOLDER] DAY-OR-FILES...
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/day_plots.h"
#include "tools/gnuplot_script.h"
#include "tools/plot_arguments.h"
#include "tools/recording_reader.h"
#include "tools/tool_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace vx::tools;

constexpr const char* kUsage =
    "usage: vxplot [--out FILE.svg | --out FILE.png] [--servers NAME,...] [--dir FOLDER] DAY-OR-FILES...\n"
    "  DAY is mmddyy (121292) or yyyy-mm-dd (1992-12-12): that day's .CPU and .VOL files in FOLDER, else in\n"
    "  the folder VANTORIX_HOME names, else in the program folder; several days make one time axis. Files\n"
    "  ending in .CPU or .VOL are read as named.\n"
    "  Without --out the plots are drawn as text in the terminal.\n";

// The program folder: vxplot's own when it is installed beside the program, the build tree's vantorix/
// beside tools/ otherwise, or else the current folder.
fs::path programFolder() {
  std::error_code error;
  const fs::path own = fs::read_symlink("/proc/self/exe", error).parent_path();
  if (error) return ".";
  if (fs::exists(own / "vantorix", error)) return own;
  if (fs::exists(own.parent_path() / "vantorix" / "vantorix", error)) return own.parent_path() / "vantorix";
  return ".";
}

// Where the days are looked up: --dir, else the folder the program keeps its files in.
fs::path dayFolder(const PlotArguments& args) {
  if (args.dir) return *args.dir;
  if (const char* home = std::getenv("VANTORIX_HOME"); home != nullptr && *home != '\0') return home;
  return programFolder();
}

std::string withSlash(const fs::path& folder) {
  std::string text = folder.string();
  return text.empty() || text.back() == '/' ? text : text + '/';
}

struct Terminal {
  int columns = 80, rows = 24;
  bool colour = false;
};

Terminal terminalOfStandardOutput() {
  Terminal t;
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    t.columns = size.ws_col, t.rows = size.ws_row;
  } else {
    if (const char* c = std::getenv("COLUMNS")) t.columns = std::atoi(c) > 0 ? std::atoi(c) : t.columns;
    if (const char* r = std::getenv("LINES")) t.rows = std::atoi(r) > 0 ? std::atoi(r) : t.rows;
  }
  const char* term = std::getenv("TERM");
  t.colour = ::isatty(STDOUT_FILENO) && term && *term && std::strcmp(term, "dumb") != 0;
  return t;
}

// Reads one file into the plots: its records go straight to the builder and its skipped lines to standard
// error, so nothing of the file is kept once it is read.
bool readInto(const std::string& path, bool utilization, DayPlotsBuilder& plots) {
  const FileRead read = readFileBytes(path);
  if (!read.bytes) return false;
  const std::vector<std::uint8_t>& bytes = *read.bytes;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const auto warn = [](const LineWarning& w) { std::fprintf(stderr, "%s; line skipped\n", w.text().c_str()); };
  if (utilization) readUtilizationFile(text, path, [&plots](const UtilizationRecord& r) { plots.add(r); }, warn);
  else readVolumeFile(text, path, [&plots](const VolumeRecord& r) { plots.add(r); }, warn);
  return true;
}

// Reads every input; on a missing day or an unreadable file says so in one line and gives false.
bool readInputs(const PlotArguments& args, DayPlotsBuilder& plots) {
  const std::string folder = withSlash(dayFolder(args));
  for (const PlotInput& input : args.inputs) {
    if (input.kind == PlotInput::Kind::Day) {
      const std::string cpu = folder + input.text + ".CPU", vol = folder + input.text + ".VOL";
      const bool haveCpu = readInto(cpu, true, plots);
      const bool haveVol = readInto(vol, false, plots);
      if (!haveCpu && !haveVol) {
        std::fprintf(stderr, "vxplot: no recording of day %s: neither %s nor %s can be read\n", input.text.c_str(),
                     cpu.c_str(), vol.c_str());
        return false;
      }
    } else if (!readInto(input.text, input.kind == PlotInput::Kind::UtilizationFile, plots)) {
      std::fprintf(stderr, "vxplot: cannot read %s\n", input.text.c_str());
      return false;
    }
  }
  return true;
}

// Runs gnuplot on the script; its text output and messages go straight to ours.
bool runGnuplot(const std::string& script) {
  char scriptPath[] = "/tmp/vxplot-XXXXXX";
  const int fd = ::mkstemp(scriptPath);
  if (fd < 0) {
    std::fprintf(stderr, "vxplot: cannot write the gnuplot script: %s\n", std::strerror(errno));
    return false;
  }
  const bool written = ::write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
  ::close(fd);
  bool ok = false;
  if (!written) {
    std::fprintf(stderr, "vxplot: cannot write the gnuplot script %s\n", scriptPath);
  } else {
    std::fflush(stdout);
    char program[] = "gnuplot";
    char* argv[] = {program, scriptPath, nullptr};
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
    int status = 0;
    if (error != 0) {
      std::fprintf(stderr, "vxplot: cannot run gnuplot (Debian package gnuplot-nox): %s\n", std::strerror(error));
    } else if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "vxplot: gnuplot did not finish the plots\n");
    } else {
      ok = true;
    }
  }
  ::unlink(scriptPath);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedArguments parsed = parsePlotArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.arguments) {
    std::fprintf(stderr, "vxplot: %s\n%s", parsed.fault.c_str(), kUsage);
    return 2;
  }
  const PlotArguments& args = *parsed.arguments;
  if (args.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  DayPlotsBuilder builder(args.servers);
  if (!readInputs(args, builder)) return 1;
  const DayPlots plots = builder.finish();
  for (const std::string& name : plots.unknownServers)
    std::fprintf(stderr, "vxplot: no server %s in the recordings\n", name.c_str());
  if (plots.panels.empty()) {
    std::fprintf(stderr, "vxplot: nothing to plot: no records read\n");
    return 1;
  }

  ScriptOptions options;
  options.output = args.output;
  const Terminal terminal = terminalOfStandardOutput();
  options.columns = terminal.columns, options.rows = terminal.rows, options.colour = terminal.colour;
  // gnuplot writes beside the output and the finished picture is renamed into place, so a failed run never
  // leaves half a file.
  const bool toFile = args.output != PlotOutput::Text;
  const std::string partial = args.outFile + ".part";
  if (toFile) options.outFile = partial;
  if (!runGnuplot(gnuplotScript(plots, options))) {
    if (toFile) std::remove(partial.c_str());
    return 1;
  }
  if (toFile && std::rename(partial.c_str(), args.outFile.c_str()) != 0) {
    std::fprintf(stderr, "vxplot: cannot write %s: %s\n", args.outFile.c_str(), std::strerror(errno));
    std::remove(partial.c_str());
    return 1;
  }
  return 0;
}
