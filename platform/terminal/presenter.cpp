#include "platform/terminal/presenter.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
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

#include "platform/cp437.h"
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

// A sequence filled in by the terminal's description; empty when the capability is missing.
std::string withParameters(const std::string& cap, int a, int b = 0) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a, b);
  return s != nullptr ? std::string(s) : std::string();
}

// The parameters of a sequence that is a plain select-graphic-rendition (ESC [ digits;... m) at its end:
// where that part starts, or npos.
std::size_t sgrTail(const std::string& seq) {
  const std::size_t start = seq.rfind("\x1b[");
  if (start == std::string::npos || seq.size() < start + 3 || seq.back() != 'm') return std::string::npos;
  for (std::size_t i = start + 2; i + 1 < seq.size(); ++i) {
    if ((seq[i] < '0' || seq[i] > '9') && seq[i] != ';') return std::string::npos;
  }
  return start;
}

// Appends rendition sequences, joining consecutive plain ones into one: ESC[38;5;16m ESC[48;5;19m goes
// out as ESC[38;5;16;48;5;19m, which the terminal reads the same.
class SgrJoiner {
 public:
  explicit SgrJoiner(std::string& out) : out_(out) {}
  ~SgrJoiner() { flush(); }
  SgrJoiner(const SgrJoiner&) = delete;
  SgrJoiner& operator=(const SgrJoiner&) = delete;
  void add(const std::string& seq) {
    if (seq.empty()) return;
    const std::size_t tail = sgrTail(seq);
    if (tail == std::string::npos) {
      flush();
      out_ += seq;
      return;
    }
    if (tail > 0) {
      flush();
      out_.append(seq, 0, tail);
    }
    std::string_view params(seq.data() + tail + 2, seq.size() - tail - 3);
    if (!params_.empty()) params_.push_back(';');
    if (params.empty()) {
      params_.push_back('0');
    } else {
      params_.append(params);
    }
  }

 private:
  void flush() {
    if (params_.empty()) return;
    out_ += "\x1b[";
    out_ += params_;
    out_ += 'm';
    params_.clear();
  }
  std::string& out_;
  std::string params_;
};

bool isBlank(TextCell cell) { return cell.ch == ' ' || cell.ch == 0; }

}  // namespace

void useUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    if (std::setlocale(LC_CTYPE, name) != nullptr) return;
  }
}

Presenter::Presenter(int inFd, int outFd, const char* terminalType, bool noColour) : outFd_(outFd) {
  useUtf8Locale();
  if (!openTerminal(inFd, outFd, terminalType)) return;
  raw();  // no signals from the keyboard: Ctrl-C is key 3
  noecho();
  nonl();  // Enter arrives as CR
  typeahead(-1);  // an update is never cut short by pending input
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  def_prog_mode();

  if (!noColour) takeColours();
  readSequences();
  readCursorSequences(terminalType != nullptr ? terminalType : termname());

  clear_ = capability("clear");
  alternateScreen_ = capability("smcup");
  writeRaw(kAltPrefixOn);
  rows_ = LINES;
  columns_ = COLS;
  syncSize();
}

bool Presenter::openTerminal(int inFd, int outFd, const char* terminalType) {
  // The library's own copies of the terminal's descriptors, closed on exec: no program started from here
  // reaches the terminal through them.
  const int outCopy = fcntl(outFd, F_DUPFD_CLOEXEC, 0);
  const int inCopy = fcntl(inFd, F_DUPFD_CLOEXEC, 0);
  out_ = outCopy >= 0 ? fdopen(outCopy, "w") : nullptr;
  in_ = inCopy >= 0 ? fdopen(inCopy, "r") : nullptr;
  if (out_ == nullptr || in_ == nullptr) return false;
  // The library puts the terminal in its own modes as it starts: a refused terminal gets its own back.
  termios before{};
  const bool haveModes = tcgetattr(outFd, &before) == 0;
  screen_ = newterm(terminalType, out_, in_);
  if (screen_ == nullptr) {
    refusal_ = Refusal::kUnknownType;
    return false;
  }
  set_term(screen_);
  // Every frame is placed cell by cell on a cleared terminal: without both there would only be a stream of
  // frames one after another.
  if (capability("cup").empty() || capability("clear").empty()) {
    refusal_ = capability("cup").empty() ? Refusal::kNoCursorAddressing : Refusal::kNoClearing;
    delscreen(screen_);
    screen_ = nullptr;
    if (haveModes) tcsetattr(outFd, TCSANOW, &before);
    return false;
  }
  return true;
}

void Presenter::takeColours() {
  if (!has_colors() || start_color() != OK) return;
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

void Presenter::readSequences() {
  for (int c = 0; c < 16; ++c) colour256_[c] = vga::nearest256(c);
  sgr0_ = capability("sgr0");
  blink_ = capability("blink");
  bold_ = capability("bold");
  underline_ = capability("smul");
  reverse_ = capability("rev");
  cup_ = capability("cup");
  hpa_ = capability("hpa");
  cuf_ = capability("cuf");
  cuf1_ = capability("cuf1");
  const int colourSlots = mode_ == ColourMode::kMono ? 0 : std::min(colours_, 256);
  const std::string setaf = capability("setaf");
  const std::string setab = capability("setab");
  for (int c = 0; c < colourSlots; ++c) {
    foregroundSeq_.push_back(withParameters(setaf, c));
    backgroundSeq_.push_back(withParameters(setab, c));
  }
  for (int ch = 0; ch < 256; ++ch) {
    std::string utf8;
    cp437::appendUtf8(utf8, cp437::glyph(static_cast<std::uint8_t>(ch)));
    glyphs_.push_back(std::move(utf8));
  }
  clearsToBackground_ = tigetflag(const_cast<char*>("bce")) > 0;
  noBottomRight_ = tigetflag(const_cast<char*>("am")) > 0 && tigetflag(const_cast<char*>("xenl")) <= 0;
}

void Presenter::readCursorSequences(const std::string& type) {
  const std::string ss = capability("Ss");
  decscusr_ = !ss.empty() || takesShapeSequence(type);
  shapeReset_ = capability("Se");
  if (shapeReset_.empty() && decscusr_) shapeReset_ = "\x1b[0 q";
  cursorNormal_ = capability("cnorm");
  restoreSequence_ = std::string(kAltPrefixOff) + capability("sgr0") + shapeReset_ + cursorNormal_ +
                     capability("rmcup");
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
  resetPen();
  endwin();
  penKnown_ = false;
  cursorRow_ = cursorColumn_ = -1;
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

void Presenter::retake() {
  if (screen_ == nullptr || suspended_) return;
  set_term(screen_);
  reset_prog_mode();  // raw, no echo: first, so a stop for terminal output comes before anything is sent
  // The library still believes it has the alternate screen and the cursor as it left them.
  writeRaw(alternateScreen_ + kAltPrefixOn);
  curs_set(1);
  cursor_ = CursorLook::kUnknown;
  penKnown_ = false;
  cursorRow_ = cursorColumn_ = -1;
  syncSize();
}

void Presenter::ringBell() {
  if (screen_ == nullptr) return;
  set_term(screen_);
  beep();
}

void Presenter::sendRaw(std::string_view bytes) {
  if (screen_ == nullptr) return;
  writeRaw(std::string(bytes));
}

Presenter::Pen Presenter::penFor(std::uint8_t attr) const {
  const vga::SplitAttribute a = vga::split(attr);
  Pen pen;
  if (a.blink) pen.flags |= Pen::kBlink;
  switch (mode_) {
    case ColourMode::k256:
      pen.foreground = colour256_[a.foreground];
      pen.background = colour256_[a.background];
      break;
    case ColourMode::k16:
      pen.foreground = vga::ansiIndex(a.foreground);
      pen.background = vga::ansiIndex(a.background);
      break;
    case ColourMode::k8:
      pen.foreground = vga::ansiIndex(a.foreground & 7);
      pen.background = vga::ansiIndex(a.background);
      if ((a.foreground & 8) != 0) pen.flags |= Pen::kBold;
      break;
    case ColourMode::kMono:
      // The light backgrounds (light grey: the title bar, menus, dialogs, figures; cyan: the name rows) in
      // reverse video, the dark ones as the terminal's own; bright foregrounds bold. So the chosen menu item
      // (white on blue) stands out of its menu, and the busy name row (yellow on cyan) of the resting ones.
      if (a.background == 7 || a.background == 3) pen.flags |= Pen::kReverse;
      if ((a.foreground & 8) != 0) pen.flags |= Pen::kBold;
      // A dim colour on light grey is a hot letter (red in the menus and the title bar): bold, or underlined on
      // a terminal without bold, so it still stands out of the black text around it.
      if (a.background == 7 && a.foreground != 0 && a.foreground < 7)
        pen.flags |= bold_.empty() ? Pen::kUnderline : Pen::kBold;
      break;
  }
  return pen;
}

void Presenter::appendPen(std::string& out, const Pen& want) {
  if (penKnown_ && pen_ == want) return;
  SgrJoiner sgr(out);
  Pen from = pen_;
  // renditions only go off with the reset, which also gives back the terminal's own colours
  if (!penKnown_ || (from.flags & ~want.flags) != 0 || (want.foreground < 0 && from.foreground >= 0) ||
      (want.background < 0 && from.background >= 0)) {
    sgr.add(sgr0_);
    from = Pen{};
  }
  const auto colour = [](const std::vector<std::string>& seqs, int c) {
    return c >= 0 && c < static_cast<int>(seqs.size()) ? seqs[static_cast<std::size_t>(c)] : std::string();
  };
  if (want.foreground != from.foreground) sgr.add(colour(foregroundSeq_, want.foreground));
  if (want.background != from.background) sgr.add(colour(backgroundSeq_, want.background));
  const unsigned added = want.flags & ~from.flags;
  if ((added & Pen::kBlink) != 0) sgr.add(blink_);
  if ((added & Pen::kBold) != 0) sgr.add(bold_);
  if ((added & Pen::kReverse) != 0) sgr.add(reverse_);
  if ((added & Pen::kUnderline) != 0) sgr.add(underline_);
  pen_ = want;
  penKnown_ = true;
}

void Presenter::appendMove(std::string& out, int row, int column) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  std::string best = withParameters(cup_, row, column);
  const auto consider = [&best](std::string seq) {
    if (!seq.empty() && (best.empty() || seq.size() < best.size())) best = std::move(seq);
  };
  if (row == cursorRow_ && cursorColumn_ >= 0) {
    consider(withParameters(hpa_, column));
    if (column == cursorColumn_ + 1) consider(cuf1_);
    if (column > cursorColumn_ + 1) consider(withParameters(cuf_, column - cursorColumn_));
  }
  out += best;
  cursorRow_ = row;
  cursorColumn_ = column;
}

void Presenter::appendCell(std::string& out, int row, int column, TextCell cell) {
  appendMove(out, row, column);
  appendPen(out, penFor(cell.attr));
  out += glyphs_[cell.ch];
  if (column + 1 >= columns_) {
    cursorRow_ = cursorColumn_ = -1;  // at the right margin the next write may wrap: position anew
  } else {
    ++cursorColumn_;
  }
}

void Presenter::resetPen() {
  if (penKnown_ && pen_ == Pen{}) return;
  writeRaw(sgr0_);
  pen_ = Pen{};
  penKnown_ = true;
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

void Presenter::placeCursor(std::string& out, const TextPage& page, int shownRows) {
  const BiosData& bios = page.bios;
  if (!bios.cursorVisible() || bios.cursorRow >= shownRows || bios.cursorColumn >= TextPage::kColumns) {
    sendCursorShape(CursorLook::kHidden);
    return;
  }
  appendMove(out, bios.cursorRow, bios.cursorColumn);
  writeRaw(out);
  out.clear();
  // a start line near the top of the cell is the block cursor, else the underline
  const int start = bios.cursorStartLine & 0x1F;
  sendCursorShape(start <= 3 ? CursorLook::kBlock : CursorLook::kUnderline);
}

void Presenter::showNotice(int neededRows) {
  resetPen();
  werase(stdscr);
  const std::string notice = "VANTORIX needs " + std::to_string(kMinColumns) + " x " + std::to_string(neededRows) +
                             " or larger (this is " + std::to_string(columns_) + " x " + std::to_string(rows_) +
                             ")";
  mvwaddnstr(stdscr, 0, 0, notice.c_str(), columns_);
  clearok(curscr, TRUE);
  sendCursorShape(CursorLook::kHidden);
  wnoutrefresh(stdscr);
  doupdate();
  cursorRow_ = cursorColumn_ = -1;
}

void Presenter::present(const TextPage& page) {
  if (screen_ == nullptr || suspended_) return;
  set_term(screen_);
  const CursorLook before = cursor_;
  const int neededRows = page.rows() > 25 ? page.rows() : kMinRows;
  if (columns_ < kMinColumns || rows_ < neededRows) {
    if (!noticeShown_ || !frameValid_) {
      showNotice(neededRows);
      noticeShown_ = true;
      frameValid_ = true;
    }
    return;
  }
  const int shownRows = std::min(page.rows(), rows_);
  if (noticeShown_ || shownRows != shownRows_) {
    noticeShown_ = false;
    frameValid_ = false;
  }
  std::string out;
  const bool drawAll = frameValid_ ? false : startFrame(out, page, shownRows);
  if (cursor_ != CursorLook::kHidden &&
      (!page.bios.cursorVisible() || page.bios.cursorRow >= shownRows)) {
    sendCursorShape(CursorLook::kHidden);  // hidden before drawing rather than after
  }
  for (int row = 0; row < shownRows; ++row) appendChangedCells(out, page, row, drawAll);
  frameValid_ = true;
  placeCursor(out, page, shownRows);
  if (!out.empty()) writeRaw(out);
  if (cursor_ != before && decscusr_ && cursor_ != CursorLook::kHidden) {
    // DECSCUSR: 1 blinking block, 3 blinking underline, as the PC's cursor blinks
    writeRaw(cursor_ == CursorLook::kBlock ? "\x1b[1 q" : "\x1b[3 q");
  }
}

bool Presenter::startFrame(std::string& out, const TextPage& page, int shownRows) {
  // the library clears the terminal (and takes the alternate screen when it is new or given back)
  resetPen();
  werase(stdscr);
  clearok(curscr, TRUE);
  wnoutrefresh(stdscr);
  doupdate();
  cursorRow_ = cursorColumn_ = -1;
  shownRows_ = shownRows;
  shown_.assign(static_cast<std::size_t>(shownRows) * TextPage::kColumns, TextCell{});
  if (!clearsToBackground_ || clear_.empty()) return true;
  // erase in the background most blank cells have: those cells need nothing more
  int count[256] = {};
  for (int row = 1; row <= shownRows; ++row) {
    for (int column = 1; column <= TextPage::kColumns; ++column) {
      const TextCell cell = page.cell(row, column);
      if (isBlank(cell)) ++count[cell.attr];
    }
  }
  const int most = static_cast<int>(std::max_element(std::begin(count), std::end(count)) - std::begin(count));
  const TextCell blank{' ', static_cast<std::uint8_t>(most)};
  appendPen(out, penFor(blank.attr));
  out += clear_;
  cursorRow_ = cursorColumn_ = 0;
  shown_.assign(shown_.size(), blank);
  return false;
}

void Presenter::appendChangedCells(std::string& out, const TextPage& page, int row, bool drawAll) {
  TextCell* shown = &shown_[static_cast<std::size_t>(row) * TextPage::kColumns];
  for (int column = 0; column < TextPage::kColumns; ++column) {
    const TextCell cell = page.cell(row + 1, column + 1);
    if (!drawAll && shown[column] == cell) continue;
    if (noBottomRight_ && row == rows_ - 1 && column == columns_ - 1) continue;
    if (row == cursorRow_ && cursorColumn_ >= 0 && cursorColumn_ < column) {
      appendGapIfCheaper(out, shown, row, column, penFor(cell.attr));
    }
    appendCell(out, row, column, cell);
    shown[column] = cell;
  }
}

void Presenter::appendGapIfCheaper(std::string& out, const TextCell* shown, int row, int column, const Pen& next) {
  // Unchanged cells between two changed ones in a row are written again when that costs less than the
  // cursor move and colour change that skipping them takes.
  constexpr int kLongestRewrite = 8;
  const int from = cursorColumn_;
  if (column - from > kLongestRewrite) return;
  const Pen pen = pen_;
  const bool known = penKnown_;
  skip_.clear();
  appendMove(skip_, row, column);
  appendPen(skip_, next);
  pen_ = pen;
  penKnown_ = known;
  cursorColumn_ = from;
  rewrite_.clear();
  for (int c = from; c < column; ++c) appendCell(rewrite_, row, c, shown[c]);
  appendPen(rewrite_, next);
  pen_ = pen;
  penKnown_ = known;
  cursorRow_ = row;
  cursorColumn_ = from;
  if (rewrite_.size() <= skip_.size()) {
    for (int c = from; c < column; ++c) appendCell(out, row, c, shown[c]);
  }
}

}  // namespace vx
