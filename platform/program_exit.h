#pragma once
// The one exception of the system: the end of the program, unwinding to main with its exit status.
#include <string>

namespace vx {

struct ProgramExit {
  int status = 0;
  // The page is left for the operator to read after the terminal is given back (the /? screen, the closing
  // messages); otherwise the terminal simply returns to its prompt.
  bool keepScreen = false;
  // One line for standard error after the terminal is restored (start-up failures before the screen is used).
  std::string errorLine;
};

// Ends the program: unwinds to main with the exit status.
[[noreturn]] inline void endProgram(int status, bool keepScreen = false) { throw ProgramExit{status, keepScreen, {}}; }

}  // namespace vx
