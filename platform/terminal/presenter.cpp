#include "platform/terminal/presenter.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstring>
#include <string_view>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include "platform/terminal/cp437.h"
#include "platform/terminal/vga_colours.h"

namespace vx {
namespace {

// xterm's metaSendsEscape: Alt+key arrives as Esc and the key.
constexpr const char* kAltPrefixOn = "\x1b[?1036h";
constexpr const char* kAltPrefixOff = "\x1b[?1036l";

std::string capability(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  // drop padding delays ($<5>): they mean nothing to a terminal emulator
  std::string out;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

// Terminals that misread the cursor shape sequence (ESC [ n SP q) when their description does not name it.
bool takesShapeSequence(std::string_view type) {
  for (std::string_view no : {"linux", "vt", "cons", "ansi", "dumb", "sun", "pc"}) {
    if (type.substr(0, no.size()) == no) return false;
  }
  return true;
}

}  // namespace

void useUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    if (std::setlocale(LC_CTYPE, name) != nullptr) return;
  }
}

Presenter::Presenter(int inFd, int outFd, const char* terminalType) : outFd_(outFd) {
  useUtf8Locale();
  const int outCopy = dup(outFd);
  const int inCopy = dup(inFd);
  out_ = outCopy >= 0 ? fdopen(outCopy, "w") : nullptr;
  in_ = inCopy >= 0 ? fdopen(inCopy, "r") : nullptr;
  if (out_ == nullptr || in_ == nullptr) return;
  screen_ = newterm(terminalType, out_, in_);
  if (screen_ == nullptr) return;
  set_term(screen_);
  raw();  // no signals from the keyboard: Ctrl-C is key 3
  noecho();
  nonl();  // Enter arrives as CR
  typeahead(-1);  // an update is never cut short by pending input
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  def_prog_mode();

  if (has_colors() && start_color() == OK) {
    use_default_colors();  // pair 0 (left after each update) is the terminal's own colours: fewer bytes
    colours_ = COLORS;
    if (COLORS >= 256) {
      mode_ = ColourMode::k256;
    } else if (COLORS >= 16) {
      mode_ = ColourMode::k16;
    } else if (COLORS >= 8) {
      mode_ = ColourMode::k8;
    }
  }
  for (int c = 0; c < 16; ++c) colour256_[c] = vga::nearest256(c);

  const std::string type = terminalType != nullptr ? terminalType : termname();
  const std::string ss = capability("Ss");
  decscusr_ = !ss.empty() || takesShapeSequence(type);
  shapeReset_ = capability("Se");
  if (shapeReset_.empty() && decscusr_) shapeReset_ = "\x1b[0 q";
  cursorNormal_ = capability("cnorm");
  restoreSequence_ = std::string(kAltPrefixOff) + capability("sgr0") + shapeReset_ + cursorNormal_ +
                     capability("rmcup");

  if (const std::string clear = capability("clear"); !clear.empty()) clear_ = clear;
  writeRaw(kAltPrefixOn);
  rows_ = LINES;
  columns_ = COLS;
  syncSize();
}

Presenter::~Presenter() {
  if (screen_ != nullptr) {
    suspend();
    delscreen(screen_);
  }
  if (out_ != nullptr) std::fclose(out_);
  if (in_ != nullptr) std::fclose(in_);
}

void Presenter::writeRaw(const std::string& bytes) {
  std::fputs(bytes.c_str(), out_);
  std::fflush(out_);
}

void Presenter::repaintAll() {
  frameValid_ = false;
  if (screen_ != nullptr) {
    set_term(screen_);
    clearok(curscr, TRUE);
  }
}

void Presenter::syncSize() {
  if (screen_ == nullptr) return;
  set_term(screen_);
  winsize ws{};
  if (ioctl(outFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
      (ws.ws_row != rows_ || ws.ws_col != columns_)) {
    resizeterm(ws.ws_row, ws.ws_col);
  }
  rows_ = LINES;
  columns_ = COLS;
  repaintAll();
}

void Presenter::suspend() {
  if (screen_ == nullptr || suspended_) return;
  set_term(screen_);
  endwin();
  writeRaw(std::string(kAltPrefixOff) + shapeReset_ + cursorNormal_);
  suspended_ = true;
  cursor_ = CursorLook::kUnknown;
}

void Presenter::resume() {
  if (screen_ == nullptr || !suspended_) return;
  set_term(screen_);
  suspended_ = false;
  reset_prog_mode();
  writeRaw(kAltPrefixOn);
  syncSize();
}

void Presenter::ringBell() {
  if (screen_ == nullptr) return;
  set_term(screen_);
  beep();
}

short Presenter::pairFor(int foreground, int background) {
  const auto key = std::make_pair(foreground, background);
  if (const auto found = pairs_.find(key); found != pairs_.end()) return found->second;
  if (nextPair_ >= COLOR_PAIRS || nextPair_ == SHRT_MAX) return 0;  // every pair taken: default colours
  const short pair = nextPair_++;
  init_pair(pair, static_cast<short>(foreground), static_cast<short>(background));
  pairs_.emplace(key, pair);
  return pair;
}

void Presenter::drawCell(int row, int column, TextCell cell) {
  const vga::SplitAttribute a = vga::split(cell.attr);
  attr_t look = a.blink ? A_BLINK : A_NORMAL;
  short pair = 0;
  switch (mode_) {
    case ColourMode::k256:
      pair = pairFor(colour256_[a.foreground], colour256_[a.background]);
      break;
    case ColourMode::k16:
      pair = pairFor(vga::ansiIndex(a.foreground), vga::ansiIndex(a.background));
      break;
    case ColourMode::k8:
      pair = pairFor(vga::ansiIndex(a.foreground & 7), vga::ansiIndex(a.background));
      if ((a.foreground & 8) != 0) look |= A_BOLD;
      break;
    case ColourMode::kMono:
      if (a.background != 0) look |= A_REVERSE;
      if ((a.foreground & 8) != 0) look |= A_BOLD;
      break;
  }
  const wchar_t text[2] = {static_cast<wchar_t>(cp437::glyph(cell.ch)), L'\0'};
  cchar_t cc;
  setcchar(&cc, text, look, pair, nullptr);
  mvwadd_wch(stdscr, row, column, &cc);  // the bottom-right cell reports ERR yet is drawn
}

void Presenter::sendCursorShape(CursorLook look) {
  if (look == cursor_) return;
  if (look == CursorLook::kHidden) {
    curs_set(0);
  } else if (decscusr_) {
    curs_set(1);
  } else {
    curs_set(look == CursorLook::kBlock ? 2 : 1);  // the console's very visible cursor is its block
  }
  cursor_ = look;
}

void Presenter::placeCursor(const TextPage& page, int shownRows) {
  const BiosData& bios = page.bios;
  if (!bios.cursorVisible() || bios.cursorRow >= shownRows || bios.cursorColumn >= TextPage::kColumns) {
    sendCursorShape(CursorLook::kHidden);
    return;
  }
  // a start line near the top of the cell is the block cursor, else the underline
  const int start = bios.cursorStartLine & 0x1F;
  sendCursorShape(start <= 3 ? CursorLook::kBlock : CursorLook::kUnderline);
  wmove(stdscr, bios.cursorRow, bios.cursorColumn);
}

void Presenter::present(const TextPage& page) {
  if (screen_ == nullptr || suspended_) return;
  set_term(screen_);
  const CursorLook before = cursor_;
  if (columns_ < kMinColumns || rows_ < kMinRows) {
    if (!noticeShown_ || !frameValid_) {
      werase(stdscr);
      const std::string notice = "VANTORIX needs 80 x 24 or larger (this is " + std::to_string(columns_) + " x " +
                                 std::to_string(rows_) + ")";
      mvwaddnstr(stdscr, 0, 0, notice.c_str(), columns_);
      noticeShown_ = true;
      frameValid_ = true;
    }
    sendCursorShape(CursorLook::kHidden);
    wnoutrefresh(stdscr);
    doupdate();
    return;
  }
  const int shownRows = std::min(page.rows(), rows_);
  if (noticeShown_ || shownRows != shownRows_) {
    noticeShown_ = false;
    frameValid_ = false;
  }
  if (!frameValid_) {
    werase(stdscr);
    shownRows_ = shownRows;
    shown_.assign(static_cast<std::size_t>(shownRows) * TextPage::kColumns, TextCell{});
  }
  for (int row = 0; row < shownRows; ++row) {
    for (int column = 0; column < TextPage::kColumns; ++column) {
      const TextCell cell = page.cell(row + 1, column + 1);
      TextCell& was = shown_[static_cast<std::size_t>(row) * TextPage::kColumns + column];
      if (frameValid_ && was == cell) continue;
      drawCell(row, column, cell);
      was = cell;
    }
  }
  frameValid_ = true;
  placeCursor(page, shownRows);
  wnoutrefresh(stdscr);
  doupdate();
  if (cursor_ != before && decscusr_ && cursor_ != CursorLook::kHidden) {
    // DECSCUSR: 1 blinking block, 3 blinking underline, as the PC's cursor blinks
    writeRaw(cursor_ == CursorLook::kBlock ? "\x1b[1 q" : "\x1b[3 q");
  }
}

}  // namespace vx
