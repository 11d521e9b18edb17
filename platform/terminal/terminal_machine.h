#pragma once
// The real machine: the page mirrored onto the terminal through ncurses, keys decoded from terminal input,
// the bell as speaker, the system clock, and a guard that gives the terminal back on every way out.
#include <functional>

#include "platform/machine.h"
#include "platform/program_exit.h"

namespace vx {

class TerminalMachine;

// Runs body on the real terminal: enters full-screen mode, runs it, and on every way out (ProgramExit, another
// exception, SIGTERM, SIGHUP, SIGINT) restores the terminal, leaves the page readable when asked, prints the
// error line on stderr, and returns the exit status.
int runOnTerminal(TerminalMachine& machine, const std::function<void(Machine&)>& body);

}  // namespace vx
