#pragma once
// Mirrors the text page onto a terminal through ncurses: the page at the top-left, each cell's character
// through the code page 437 table and its attribute as the nearest colours the terminal has, and only the
// cells that changed since the last frame go out. Owns the terminal's modes while it exists: raw input (so
// Ctrl-C arrives as a key), no echo, the alternate screen, the Alt-as-Esc-prefix mode, the cursor.
//
// Works on any descriptor pair (the process's terminal, or a pseudo-terminal in tests and benchmarks).
#include <cstdio>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_page.h"

typedef struct screen SCREEN;

namespace vx {

class Presenter {
 public:
  // The smallest terminal that shows the page: 80 columns, and 24 rows for the 25-line page (row 25 holds
  // only background and shadows in the normal layout); the 43-line page needs all its rows.
  static constexpr int kMinColumns = 80;
  static constexpr int kMinRows = 24;

  // Why a terminal cannot be used.
  enum class Refusal { kNone, kUnknownType, kNoCursorAddressing, kNoClearing };

  // Takes over the terminal on outFd (input modes on the same terminal). terminalType null: $TERM. noColour:
  // no colour goes out, as on a terminal without colours (reverse video and bold only).
  Presenter(int inFd, int outFd, const char* terminalType = nullptr, bool noColour = false);
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // False when the terminal type is unknown, or its description cannot place the cursor or cannot clear the
  // screen (refusal says which): nothing was touched.
  bool ok() const { return screen_ != nullptr; }
  Refusal refusal() const { return refusal_; }

  // Sends the cells that differ from the last frame, then places the hardware cursor (shown at the BIOS
  // cursor position in the BIOS shape, or hidden). A terminal below 80 x 24 (80 x 43 for the 43-line page)
  // gets a one-line notice instead.
  void present(const TextPage& page);
  // The next present sends every cell and clears the terminal first.
  void repaintAll();
  // Takes the terminal's size from its descriptor (after a resize signal) and repaints everything.
  void syncSize();

  // Gives the terminal back in its normal mode (a command processor runs meanwhile) and takes it again.
  void suspend();
  void resume();
  // Takes the terminal again after it was given away behind the library's back (the program was stopped and
  // the shell had it): every mode the program relies on is set again, whatever the terminal went through,
  // and the next present repaints everything.
  void retake();

  // One terminal bell.
  void ringBell();
  // Bytes the page does not describe (the console's bell pitch and length), sent as they are.
  void sendRaw(std::string_view bytes);
  // What clears the terminal (used while it is given back).
  const std::string& clearSequence() const { return clear_; }

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  int colours() const { return colours_; }
  // The page's colours reach the terminal (it has them, and no colour was asked).
  bool showsColours() const { return mode_ != ColourMode::kMono; }

  // What puts the terminal back when nothing else may run (a signal handler): Alt prefix mode off, colours
  // reset, cursor shape and visibility, normal screen.
  std::string restoreSequence() const { return restoreSequence_; }

 private:
  enum class ColourMode { kMono, k8, k16, k256 };
  enum class CursorLook { kUnknown, kHidden, kUnderline, kBlock };
  // What a cell looks like on the terminal: colour indexes (-1 the terminal's own) and renditions.
  struct Pen {
    static constexpr unsigned kBlink = 1, kBold = 2, kReverse = 4, kUnderline = 8;
    int foreground = -1;
    int background = -1;
    unsigned flags = 0;
    bool operator==(const Pen&) const = default;
  };

  // The steps of taking the terminal: the library on its descriptors (false: refused, refusal_ says why), its
  // colours, the sequences of its description, the cursor's.
  bool openTerminal(int inFd, int outFd, const char* terminalType);
  void takeColours();
  void readSequences();
  void readCursorSequences(const std::string& type);

  Pen penFor(std::uint8_t attr) const;
  // Appends what changes the terminal's pen to want (colours and renditions in one sequence where the
  // terminal's sequences allow it), or the cursor move to (row, column) by the shortest sequence.
  void appendPen(std::string& out, const Pen& want);
  void appendMove(std::string& out, int row, int column);
  void appendCell(std::string& out, int row, int column, TextCell cell);
  // The steps of a frame: a new frame clears the terminal first (true: every cell is to be sent); the cells of
  // one row that differ from what the terminal shows; the unchanged cells from the cursor to column sent again
  // when that is shorter than moving past them.
  bool startFrame(std::string& out, const TextPage& page, int shownRows);
  void appendChangedCells(std::string& out, const TextPage& page, int row, bool drawAll);
  void appendGapIfCheaper(std::string& out, const TextCell* shown, int row, int column, const Pen& next);
  // The terminal back in the state the curses library believes: normal rendition.
  void resetPen();
  void showNotice(int neededRows);
  void placeCursor(std::string& out, const TextPage& page, int shownRows);
  void sendCursorShape(CursorLook look);
  void writeRaw(const std::string& bytes);

  SCREEN* screen_ = nullptr;
  Refusal refusal_ = Refusal::kNone;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  int outFd_ = -1;
  int rows_ = 0;
  int columns_ = 0;
  int colours_ = 0;
  ColourMode mode_ = ColourMode::kMono;
  int colour256_[16] = {};
  bool decscusr_ = false;         // the terminal takes the cursor shape sequence
  std::string shapeReset_;
  std::string cursorNormal_;
  std::string restoreSequence_;
  std::string alternateScreen_;  // what enters the alternate screen
  std::string clear_;
  // The terminal's own sequences, as its description gives them.
  std::string sgr0_, blink_, bold_, reverse_, underline_, cup_, hpa_, cuf_, cuf1_;
  std::vector<std::string> foregroundSeq_, backgroundSeq_;  // by colour index
  std::vector<std::string> glyphs_;                          // UTF-8 of each character value
  bool clearsToBackground_ = false;  // erasing fills with the current background colour
  bool noBottomRight_ = false;       // writing the bottom-right cell would scroll the terminal
  Pen pen_;
  bool penKnown_ = true;            // the library starts (and leaves each update) in the normal rendition
  int cursorRow_ = -1;               // where the terminal's cursor is (-1: not known)
  int cursorColumn_ = -1;
  bool suspended_ = false;
  bool noticeShown_ = false;
  bool frameValid_ = false;       // shown_ holds what the terminal shows
  std::vector<TextCell> shown_;
  std::string skip_, rewrite_;  // scratch for appendGapIfCheaper
  int shownRows_ = 0;
  CursorLook cursor_ = CursorLook::kUnknown;
};

// Makes the character type locale UTF-8 (the user's own when it is, else C.UTF-8), so that the code page
// glyphs go out as UTF-8 whatever the locale says. Only LC_CTYPE changes: number formats stay as they are.
void useUtf8Locale();

}  // namespace vx
