#pragma once
// Mirrors the text page onto a terminal through ncurses: the page at the top-left, each cell's character
// through the code page 437 table and its attribute as the nearest colours the terminal has, and only the
// cells that changed since the last frame go out. Owns the terminal's modes while it exists: raw input (so
// Ctrl-C arrives as a key), no echo, the alternate screen, the Alt-as-Esc-prefix mode, the cursor.
//
// Works on any descriptor pair (the process's terminal, or a pseudo-terminal in tests and benchmarks).
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/text_page.h"

typedef struct screen SCREEN;

namespace vx {

class Presenter {
 public:
  // The smallest terminal that shows the page: 80 columns, and 24 rows (row 25 holds only background and
  // shadows in the normal layout).
  static constexpr int kMinColumns = 80;
  static constexpr int kMinRows = 24;

  // Takes over the terminal on outFd (input modes on the same terminal). terminalType null: $TERM.
  Presenter(int inFd, int outFd, const char* terminalType = nullptr);
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // False when the terminal type is unknown: nothing was touched.
  bool ok() const { return screen_ != nullptr; }

  // Sends the cells that differ from the last frame, then places the hardware cursor (shown at the BIOS
  // cursor position in the BIOS shape, or hidden). A terminal below 80 x 24 gets a one-line notice instead.
  void present(const TextPage& page);
  // The next present sends every cell and clears the terminal first.
  void repaintAll();
  // Takes the terminal's size from its descriptor (after a resize signal) and repaints everything.
  void syncSize();

  // Gives the terminal back in its normal mode (a command processor runs meanwhile) and takes it again.
  void suspend();
  void resume();

  // One terminal bell.
  void ringBell();
  // What clears the terminal (used while it is given back).
  const std::string& clearSequence() const { return clear_; }

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  int colours() const { return colours_; }

  // What puts the terminal back when nothing else may run (a signal handler): Alt prefix mode off, colours
  // reset, cursor shape and visibility, normal screen.
  std::string restoreSequence() const { return restoreSequence_; }

 private:
  enum class ColourMode { kMono, k8, k16, k256 };
  enum class CursorLook { kUnknown, kHidden, kUnderline, kBlock };

  void drawCell(int row, int column, TextCell cell);
  short pairFor(int foreground, int background);
  void placeCursor(const TextPage& page, int shownRows);
  void sendCursorShape(CursorLook look);
  void writeRaw(const std::string& bytes);

  SCREEN* screen_ = nullptr;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  int outFd_ = -1;
  int rows_ = 0;
  int columns_ = 0;
  int colours_ = 0;
  ColourMode mode_ = ColourMode::kMono;
  int colour256_[16] = {};
  std::map<std::pair<int, int>, short> pairs_;
  short nextPair_ = 1;
  bool decscusr_ = false;         // the terminal takes the cursor shape sequence
  std::string shapeReset_;
  std::string cursorNormal_;
  std::string restoreSequence_;
  std::string clear_ = "\x1b[H\x1b[2J";
  bool suspended_ = false;
  bool noticeShown_ = false;
  bool frameValid_ = false;       // shown_ holds what the terminal shows
  std::vector<TextCell> shown_;
  int shownRows_ = 0;
  CursorLook cursor_ = CursorLook::kUnknown;
};

// Makes the character type locale UTF-8 (the user's own when it is, else C.UTF-8), so that the code page
// glyphs go out as UTF-8 whatever the locale says. Only LC_CTYPE changes: number formats stay as they are.
void useUtf8Locale();

}  // namespace vx
