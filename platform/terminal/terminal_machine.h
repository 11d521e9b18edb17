#pragma once
// The real machine: the page mirrored onto the terminal through ncurses, keys decoded from terminal input,
// the bell as speaker, the system clock, and a guard that gives the terminal back on every way out.
#include <functional>

#include "platform/machine.h"
#include "platform/program_exit.h"

namespace vx {

class TerminalMachine : public Machine {
 public:
  TerminalMachine();  // touches nothing; the terminal is entered by runOnTerminal
  ~TerminalMachine() override;

  void pumpInput() override;
  bool waitForInput(std::int64_t timeout_ms) override;
  void present() override;
  void presentSoon() override;
  void pause(std::int64_t ms) override;
  LocalTime localTime() override;
  std::int64_t monotonicMs() override;
  void tone(int frequency, int ticks) override;
  bool setTextRows(int rows) override;
  std::optional<std::string> environment(const std::string& name) override;
  std::string executablePath() override;
  bool runInteractive(const std::string& processor, std::string_view notice) override;
};

// Runs body on the real terminal: enters full-screen mode, runs it, and on every way out (ProgramExit, another
// exception, SIGTERM, SIGHUP, SIGINT) restores the terminal, leaves the page readable when asked, prints the
// error line on stderr, and returns the exit status.
int runOnTerminal(TerminalMachine& machine, const std::function<void(Machine&)>& body);

}  // namespace vx
