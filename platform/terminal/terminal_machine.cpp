// Pending implementation (terminal work): bodies below only keep the build linking.
#include "platform/terminal/terminal_machine.h"
namespace vx {
TerminalMachine::TerminalMachine() = default;
TerminalMachine::~TerminalMachine() = default;
void TerminalMachine::pumpInput() {}
bool TerminalMachine::waitForInput(std::int64_t) { return false; }
void TerminalMachine::present() {}
void TerminalMachine::presentSoon() {}
void TerminalMachine::pause(std::int64_t) {}
LocalTime TerminalMachine::localTime() { return {}; }
std::int64_t TerminalMachine::monotonicMs() { return 0; }
void TerminalMachine::tone(int, int) {}
bool TerminalMachine::setTextRows(int) { return false; }
std::optional<std::string> TerminalMachine::environment(const std::string&) { return std::nullopt; }
std::string TerminalMachine::executablePath() { return {}; }
bool TerminalMachine::runInteractive(const std::string&, std::string_view) { return false; }
int runOnTerminal(TerminalMachine& machine, const std::function<void(Machine&)>& body) {
  try { body(machine); } catch (const ProgramExit& e) { return e.status; }
  return 0;
}
}  // namespace vx
