#pragma once
// DISPHELP: shows prepared, run-length encoded help screens from the screen file.
#include <string>

#include "common/records.h"
#include "common/shared_status.h"
#include "platform/machine.h"
#include "screen/screen.h"
#include "screen/window_stack.h"

namespace vx {

struct HelpScreen;

class HelpViewer {
 public:
  HelpViewer(Machine& machine, Screen& screen, WindowStack& windows, SharedStatus& status)
      : machine_(machine), screen_(screen), windows_(windows), status_(status) {}
  // -1 when the screen file cannot be opened, 1 after a scrolling screen, 0 otherwise. A screen the file does not
  // hold whole enough to show (its header missing, an empty text area, a window that cannot fit on the page) is
  // refused like a file that cannot be opened, with lastExitKey -kInvalidData and nothing drawn.
  int showHelp(int screenNumber, const HelpSource& source);

  // The file that holds screen n: the number and extension for per-screen files, the file name otherwise; the
  // directory goes in front unless the name holds a path separator (backslash or slash). Blanks are trimmed.
  static std::string helpFilePath(int screenNumber, const HelpSource& source);

  static constexpr int kInvalidData = 13;

 private:
  void showLines(const HelpScreen& screen, int offset);
  Machine& machine_;
  Screen& screen_;
  WindowStack& windows_;
  SharedStatus& status_;
};

}  // namespace vx
