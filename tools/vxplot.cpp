// vxplot: draws the recording files of one or more days with gnuplot, as an SVG or PNG file or as text in the
// terminal.
//   vxplot [--out FILE.svg | --out FILE.png] [--servers NAME,...] [--dir FOLDER] [--no-thresholds] [DAY-OR-FILES...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/records.h"
#include "common/settings_store.h"
#include "platform/calendar.h"
#include "platform/files.h"
#include "platform/visible_text.h"
#include "tools/day_plots.h"
#include "tools/gnuplot_script.h"
#include "tools/plot_arguments.h"
#include "tools/recording_reader.h"
#include "tools/tool_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace vx;
using namespace vx::tools;

constexpr const char* kUsage =
    "usage: vxplot [--out FILE.svg | --out FILE.png] [--servers NAME,...] [--dir FOLDER] [--no-thresholds]\n"
    "              [DAY-OR-FILES...]\n"
    "  DAY is mmddyy (121292), yyyy-mm-dd (1992-12-12), today or yesterday; without one, today. That day's\n"
    "  .CPU and .VOL files are read from FOLDER, else from the folder VANTORIX_HOME names, else from the\n"
    "  program folder; several days make one time axis. Files ending in .CPU or .VOL are read as named.\n"
    "  The CPU chart shows the warning and alarm levels of that folder's VANTORIX.CFG (the defaults when it\n"
    "  has none); --no-thresholds leaves them out.\n"
    "  Without --out the plots are drawn as text in the terminal.\n";

// A message line of ours: at most 200 characters, control characters written as \xNN.
void say(const std::string& text) { std::fprintf(stderr, "%s\n", visibleText("vxplot: " + text).c_str()); }

// Today's day number on the local clock.
std::int64_t localToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return dayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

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
// error, so nothing of the file is kept once it is read. Gives why the file could not be read, if it could not.
std::optional<std::string> readInto(const std::string& path, bool utilization, DayPlotsBuilder& plots) {
  const FileRead read = readFileBytes(path);
  if (!read.bytes) return read.reason;
  const std::vector<std::uint8_t>& bytes = *read.bytes;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const auto warn = [](const LineWarning& w) { std::fprintf(stderr, "%s; line skipped\n", w.text().c_str()); };
  if (utilization) readUtilizationFile(text, path, [&plots](const UtilizationRecord& r) { plots.add(r); }, warn);
  else readVolumeFile(text, path, [&plots](const VolumeRecord& r) { plots.add(r); }, warn);
  return std::nullopt;
}

bool missing(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

enum class Inputs { AllRead, SomeUnread, Stop };

// Reads every input. A file that cannot be read is one line naming it and the reason; the others are still
// drawn. A day may lack one of its two files (a short day has no volume record), but not both: that, and a file
// named that cannot be read, stops the run.
Inputs readInputs(const PlotArguments& args, DayPlotsBuilder& plots) {
  const std::string folder = withSlash(dayFolder(args));
  bool allRead = true;
  for (const PlotInput& input : args.inputs) {
    if (input.kind == PlotInput::Kind::Day) {
      const std::string cpu = folder + input.text + ".CPU", vol = folder + input.text + ".VOL";
      const bool cpuMissing = missing(cpu), volMissing = missing(vol);
      const std::optional<std::string> cpuFault = cpuMissing ? "no such file" : readInto(cpu, true, plots);
      const std::optional<std::string> volFault = volMissing ? "no such file" : readInto(vol, false, plots);
      if (cpuFault && volFault) {
        say(cpuMissing && volMissing ? "no recording of day " + input.text + ": neither " + cpu + " nor " + vol +
                                           " can be read"
                                     : "no recording of day " + input.text + ": " + cpu + ": " + *cpuFault + "; " +
                                           vol + ": " + *volFault);
        return Inputs::Stop;
      }
      if (cpuFault && !cpuMissing) say("cannot read " + cpu + ": " + *cpuFault), allRead = false;
      if (volFault && !volMissing) say("cannot read " + vol + ": " + *volFault), allRead = false;
    } else if (auto fault = readInto(input.text, input.kind == PlotInput::Kind::UtilizationFile, plots)) {
      say("cannot read " + input.text + ": " + *fault);
      return Inputs::Stop;
    }
  }
  return allRead ? Inputs::AllRead : Inputs::SomeUnread;
}

// The CPU warning and alarm levels of the VANTORIX.CFG in the folder the recordings come from (the program's
// defaults when there is none). A file that is there but cannot be read is one line, and the defaults are drawn.
std::vector<ScriptOptions::Level> cpuLevels(const PlotArguments& args, bool& readFault) {
  fs::path folder = dayFolder(args);
  if (args.inputs.front().kind != PlotInput::Kind::Day) folder = fs::path(args.inputs.front().text).parent_path();
  const std::string path = withSlash(folder) + kSettingsFileName;
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, kSettingsRecordBytes> record{};  // what the file does not hold reads as zeros
  if (!missing(path)) {
    if (const files::FileStatus status = files::readWhole(path, bytes, 4096); !status.ok()) {
      say("cannot read " + path + ": " + status.reason + "; the default thresholds are drawn");
      readFault = true;
    }
    std::copy_n(bytes.begin(), std::min(bytes.size(), record.size()), record.begin());
  }
  const SettingsRecord settings = withDefaults(decodeSettings(record));
  return {{"warning", settings.cpuWarning}, {"alarm", settings.cpuAlarm}};
}

// A file of ours, made new (never an existing name, never through a link) and removed from its name at once;
// gnuplot's messages go there.
int anonymousFile() {
  char path[] = "/tmp/vxplot-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd >= 0) ::unlink(path);
  return fd;
}

// gnuplot's messages: shown only when it fails (its warnings, such as a series with no point to draw, are its
// own chatter), each line cut as ours are.
void showMessages(int fd) {
  std::string text(64 * 1024, '\0');
  const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    if (line.find_first_not_of(' ') != std::string::npos)
      std::fprintf(stderr, "%s\n", faultLine("gnuplot: ", line).c_str());
    at = end + 1;
  }
}

// Runs gnuplot on the script; its text output goes straight to ours. `output`, when given, is the descriptor of
// the picture file, which gnuplot writes as /dev/fd/3.
bool runGnuplot(const std::string& script, int output) {
  char scriptPath[] = "/tmp/vxplot-XXXXXX";
  const int fd = ::mkstemp(scriptPath);
  const int messages = anonymousFile();
  if (fd < 0 || messages < 0) {
    say(std::string("cannot write the gnuplot script: ") + std::strerror(errno));
    if (fd >= 0) ::close(fd), ::unlink(scriptPath);
    if (messages >= 0) ::close(messages);
    return false;
  }
  const bool written = ::write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
  ::close(fd);
  bool ok = false;
  if (!written) {
    say(std::string("cannot write the gnuplot script ") + scriptPath);
  } else {
    std::fflush(stdout);
    char program[] = "gnuplot";
    char* argv[] = {program, scriptPath, nullptr};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, messages, STDERR_FILENO);
    if (output >= 0) ::posix_spawn_file_actions_adddup2(&actions, output, 3);
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (error != 0) {
      say(std::string("cannot run gnuplot (Debian package gnuplot-nox): ") + std::strerror(error));
    } else if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      showMessages(messages);
      say("gnuplot did not finish the plots");
    } else {
      ok = true;
    }
  }
  ::close(messages);
  ::unlink(scriptPath);
  return ok;
}

// The picture is written to a file made new in the output's folder (a name nobody else chose, never an
// existing file or a link planted there), then renamed into place, so a failed run never leaves half a file.
class PictureFile {
 public:
  explicit PictureFile(const std::string& out) : out_(out) {
    const fs::path target(out);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
      fault_ = std::strerror(errno);
      return;
    }
    part_ = pattern;
    ::fchmod(fd_, modeFor(out));
  }
  ~PictureFile() {
    if (fd_ >= 0) {
      if (stillOurs()) ::unlink(part_.c_str());
      ::close(fd_);
    }
  }
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  int fd() const { return fd_; }
  const std::string& fault() const { return fault_; }

  // Renames the finished picture into place; false, with the reason, when it cannot.
  bool finish() {
    if (!stillOurs()) {
      fault_ = "its temporary file " + part_ + " was replaced";
      return false;
    }
    if (std::rename(part_.c_str(), out_.c_str()) != 0) {
      fault_ = std::strerror(errno);
      return false;
    }
    ::close(fd_);
    fd_ = -1;
    return true;
  }

 private:
  // The name still holds the file made for the picture (no one has put anything else there meanwhile).
  bool stillOurs() const {
    struct stat named {}, open {};
    return ::lstat(part_.c_str(), &named) == 0 && ::fstat(fd_, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
  }

  // A picture that replaces a file keeps that file's permissions (a private 0600 stays private); a new one gets
  // those of any new file of the user's.
  static mode_t modeFor(const std::string& out) {
    struct stat replaced {};
    if (::lstat(out.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) return replaced.st_mode & 0777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
  }

  std::string out_, part_, fault_;
  int fd_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  const ParsedArguments parsed = parsePlotArguments(std::vector<std::string>(argv + 1, argv + argc), localToday());
  if (!parsed.arguments) {
    std::fprintf(stderr, "%s\n%s", visibleText("vxplot: " + parsed.fault).c_str(), kUsage);
    return 2;
  }
  const PlotArguments& args = *parsed.arguments;
  if (args.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  DayPlotsBuilder builder(args.servers);
  const Inputs inputs = readInputs(args, builder);
  if (inputs == Inputs::Stop) return 1;
  bool faults = inputs == Inputs::SomeUnread;
  const DayPlots plots = builder.finish();
  for (const std::string& name : plots.unknownServers) say("no server " + name + " in the recordings");
  if (plots.panels.empty()) {
    say("nothing to plot: no records read");
    return 1;
  }

  ScriptOptions options;
  options.output = args.output;
  const Terminal terminal = terminalOfStandardOutput();
  options.columns = terminal.columns, options.rows = terminal.rows, options.colour = terminal.colour;
  if (args.thresholds) options.cpuLevels = cpuLevels(args, faults);
  if (args.output == PlotOutput::Text) return runGnuplot(gnuplotScript(plots, options), -1) && !faults ? 0 : 1;

  PictureFile picture(args.outFile);
  if (picture.fd() < 0) {
    say("cannot write " + args.outFile + ": " + picture.fault());
    return 1;
  }
  options.outFile = "/dev/fd/3";
  if (!runGnuplot(gnuplotScript(plots, options), picture.fd())) return 1;
  if (!picture.finish()) {
    say("cannot write " + args.outFile + ": " + picture.fault());
    return 1;
  }
  return faults ? 1 : 0;
}
