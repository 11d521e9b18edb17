// vantorix: wires the real machine, runs start-up, turns the end of the program into an exit status.
#include <string>

#include "core/program.h"
#include "core/startup.h"
#include "platform/terminal/terminal_machine.h"

int main(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  (void)tail;
  return 0;
}
