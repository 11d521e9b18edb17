#pragma once
// DISPHELP: shows prepared, run-length encoded help screens from the screen file.
#include <string>

#include "common/records.h"

namespace vx {

struct Program;
struct HelpScreen;

class HelpViewer {
 public:
  explicit HelpViewer(Program& program) : prog_(program) {}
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
  Program& prog_;
};

}  // namespace vx
