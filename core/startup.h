#pragma once
// The program's entry: tables, home directory, mode, rights, banner, files, options, title bar, monitor.
#include <string>
#include <string_view>

#include "core/environment_settings.h"

namespace vx {

struct Program;
struct ProgramHome;

struct Options {
  bool help = false;
  bool demo = false;
  bool recording = false;
  bool highResolution = false;
};
// The command tail upper-cased; each option is present when its two characters occur anywhere.
Options parseOptions(std::string_view commandTail);

// The plain text that `vantorix --help` and `vantorix --version` print on standard output (the terminal is
// never touched), for the program whose executable is at executablePath; homeFolder is VANTORIX_HOME (empty
// when unset), named as the folder of the files when set.
std::string helpText(std::string_view executablePath, std::string_view homeFolder = {});
std::string versionText(std::string_view executablePath, std::string_view homeFolder = {});
// The whole command line is --help or --version: one of the two texts above; otherwise nothing, and the tail
// means what it always means.
bool isPlainTextRequest(int argc, const char* const argv[]);

// Chooses how the status strips are drawn, from VANTORIX_STRIPS, NO_COLOR and the display's colours.
void chooseStripLook(Program& program, const EnvironmentSettings& settings);
// The same with the settings read from the machine's environment: a value that does not read ends the program
// (status 1, one line).
void chooseStripLook(Program& program);

// Runs start-up and the monitor with the environment's settings as read at the program's start; ends only by
// throwing ProgramExit.
[[noreturn]] void startUp(Program& program, std::string_view commandTail, const EnvironmentSettings& settings);
// The same with the settings read from the machine's environment: a value that does not read ends the program
// (status 1, one line).
[[noreturn]] void startUp(Program& program, std::string_view commandTail);
// The same with the program's folders already worked out (the executable works them out once, for its lock too).
[[noreturn]] void startUp(Program& program, std::string_view commandTail, const ProgramHome& home);
// Both worked out by the executable before the terminal was touched.
[[noreturn]] void startUp(Program& program, std::string_view commandTail, const ProgramHome& home,
                          const EnvironmentSettings& settings);

}  // namespace vx
