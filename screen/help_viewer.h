#pragma once
// DISPHELP: shows prepared, run-length encoded help screens from the screen file.
#include "core/records.h"

namespace vx {

struct Program;

class HelpViewer {
 public:
  explicit HelpViewer(Program& program) : prog_(program) {}
  // -1 when the screen file cannot be opened, 1 after a scrolling screen, 0 otherwise.
  int showHelp(int screenNumber, const HelpSource& source);

 private:
  Program& prog_;
};

}  // namespace vx
