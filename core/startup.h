#pragma once
// The program's entry: tables, home directory, mode, rights, banner, files, options, title bar, monitor.
#include <string_view>

namespace vx {

struct Program;

struct Options {
  bool help = false;
  bool demo = false;
  bool recording = false;
  bool highResolution = false;
};
// The command tail upper-cased; each option is present when its two characters occur anywhere.
Options parseOptions(std::string_view commandTail);

// Runs start-up and the monitor; ends only by throwing ProgramExit.
[[noreturn]] void startUp(Program& program, std::string_view commandTail);

}  // namespace vx
