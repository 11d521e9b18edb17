// vantorix: wires the real machine, runs start-up, turns the end of the program into an exit status.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/program.h"
#include "core/startup.h"
#include "platform/folder_lock.h"
#include "platform/network/netware_shell.h"
#include "platform/program_home.h"
#include "platform/terminal/terminal_machine.h"
#include "core/environment_settings.h"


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
  // Configuration is checked before the terminal is touched. The program's folders are worked out once: the lock
  // below guards the folder the operator's files really go to.
  const vx::ProgramHome home = vx::workOutHome(machine.environment("VANTORIX_HOME"), machine.executablePath());
  if (!home.fault.empty()) {
    std::fprintf(stderr, "vantorix: %s\n", home.fault.c_str());
    return 1;
  }
  // The environment's settings are read once, here; a value that does not read stops the program.
  const vx::EnvironmentSettings settings = vx::readEnvironmentSettings(
      [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
      });
  if (!settings.fault.empty()) {
    std::fprintf(stderr, "vantorix: %s\n", settings.fault.c_str());
    return 1;
  }
  machine.chooseLook(settings.noColour, settings.sound);
  if (std::string fault = vx::loadShellFromEnvironment(machine); !fault.empty()) {
    std::fprintf(stderr, "vantorix: %s\n", fault.c_str());
    return 2;
  }
  // One program per folder of files: the monitor holds its folder's lock until it ends ("/?" writes nothing there).
  const bool usageOnly = vx::parseOptions(tail).help;
  std::optional<vx::FolderLock> folderLock;
  if (!usageOnly) {
    folderLock.emplace(home.operatorFolder);
    if (!folderLock->fault().empty()) {
      std::fprintf(stderr, "vantorix: %s\n", folderLock->fault().c_str());
      return 1;
    }
  }
  // The terminal is taken here, and only for the monitor: "/?" prints its usage screen and needs none.
  const vx::TerminalUse use = usageOnly ? vx::TerminalUse::kPrintsOnly : vx::TerminalUse::kFullScreen;
  const int status = vx::runOnTerminal(
      machine,
      [&](vx::Machine& m) {
        vx::Program program(m);
        vx::startUp(program, tail, home, settings);
      },
      use);
  // A refused change of the network description is told once the normal screen is back.
  if (std::string note = vx::shellClosingNote(machine); !note.empty()) std::fprintf(stderr, "vantorix: %s\n", note.c_str());
  return status;
}
