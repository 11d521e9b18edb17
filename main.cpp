// vantorix: wires the real machine, runs start-up, turns the end of the program into an exit status.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/program.h"
#include "core/startup.h"
#include "platform/netware_shell.h"
#include "platform/program_home.h"
#include "platform/terminal/terminal_machine.h"
#include "screen/strip.h"
#include "sensors/sensor_timeout.h"

int main(int argc, char** argv) {
  vx::TerminalMachine machine;
  // --help and --version print plain text and end, before anything is checked or the terminal is touched.
  if (vx::isPlainTextRequest(argc, argv)) {
    const std::string self = machine.executablePath();
    const std::string home = machine.environment("VANTORIX_HOME").value_or("");
    const std::string text =
        std::string(argv[1]) == "--help" ? vx::helpText(self, home) : vx::versionText(self, home);
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
  }
  // The command tail: the arguments joined with single blanks.
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  // Configuration is checked before the terminal is touched.
  if (const vx::HomeChoice home = vx::chooseHome(machine.environment("VANTORIX_HOME")); !home.fault.empty()) {
    std::fprintf(stderr, "vantorix: %s\n", home.fault.c_str());
    return 1;
  }
  const char* timeout = std::getenv(vx::kSensorTimeoutVariable);
  if (const vx::SensorTimeout limit =
          vx::parseSensorTimeout(timeout != nullptr ? std::optional<std::string_view>(timeout) : std::nullopt);
      !limit.fault.empty()) {
    std::fprintf(stderr, "vantorix: %s\n", limit.fault.c_str());
    return 1;
  }
  // The strip rendition's variable is read here only for a value that does not read: the terminal decides the rest.
  if (const vx::StripChoice strips =
          vx::chooseStrips(machine.environment(vx::kStripsVariable), std::nullopt, true);
      !strips.fault.empty()) {
    std::fprintf(stderr, "vantorix: %s\n", strips.fault.c_str());
    return 1;
  }
  for (const auto& [variable, parse] : {std::pair{vx::kAlertGapVariable, &vx::parseAlertGap},
                                        std::pair{vx::kAlertRepeatVariable, &vx::parseAlertRepeat}}) {
    const char* value = std::getenv(variable);
    if (const vx::AlertSeconds seconds = parse(value != nullptr ? std::optional<std::string_view>(value) : std::nullopt);
        !seconds.fault.empty()) {
      std::fprintf(stderr, "vantorix: %s\n", seconds.fault.c_str());
      return 1;
    }
  }
  if (std::string fault = vx::loadShellFromEnvironment(machine); !fault.empty()) {
    std::fprintf(stderr, "vantorix: %s\n", fault.c_str());
    return 2;
  }
  // The terminal is taken here, and only for the monitor: "/?" prints its usage screen and needs none.
  const vx::TerminalUse use =
      vx::parseOptions(tail).help ? vx::TerminalUse::kPrintsOnly : vx::TerminalUse::kFullScreen;
  const int status = vx::runOnTerminal(
      machine,
      [&](vx::Machine& m) {
        vx::Program program(m);
        vx::startUp(program, tail);
      },
      use);
  // A refused change of the network description is told once the normal screen is back.
  if (std::string note = vx::shellClosingNote(machine); !note.empty()) std::fprintf(stderr, "vantorix: %s\n", note.c_str());
  return status;
}
