#include "platform/terminal/presenter.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal/vga_colours.h"

namespace vx {
namespace {

// A presenter on a pseudo-terminal; the test reads what it sent from the master side. Type null: no presenter
// until start.
class PtyScreen {
 public:
  PtyScreen(int columns, int rows, const char* type = "xterm-256color", bool noColour = false) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
    if (type != nullptr) start(type, noColour);
  }
  // A presenter of that terminal type takes over the pseudo-terminal.
  void start(const char* type, bool noColour = false) {
    presenter = std::make_unique<Presenter>(slave_, slave_, type, noColour);
    sent();  // the set-up sequences
  }
  ~PtyScreen() {
    presenter.reset();
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  void resize(int columns, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  // Everything sent since the last call: a marker written behind it shows where it ends.
  std::string sent() {
    static constexpr std::string_view kMarker = "<end-of-frame>";
    if (write(slave_, kMarker.data(), kMarker.size()) < 0) return {};
    std::string got;
    char buffer[4096];
    while (got.find(kMarker) == std::string::npos) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) return "(marker never arrived) " + got;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return "(read failed) " + got;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got.substr(0, got.find(kMarker));
  }

  int slave() const { return slave_; }

  std::unique_ptr<Presenter> presenter;

 private:
  int master_ = -1;
  int slave_ = -1;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The renditions set in everything sent, one entry per setting ("1", "33", "48;5;19"): the terminal reads
// ESC[33m ESC[44m and ESC[33;44m alike.
std::vector<std::string> renditions(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t at = text.find("\x1b["); at != std::string::npos; at = text.find("\x1b[", at + 1)) {
    const std::size_t end = text.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || text[end] != 'm') continue;
    std::vector<std::string> parts;
    std::size_t from = at + 2;
    for (;;) {
      const std::size_t semi = text.find(';', from);
      if (semi == std::string::npos || semi > end) {
        parts.push_back(text.substr(from, end - from));
        break;
      }
      parts.push_back(text.substr(from, semi - from));
      from = semi + 1;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if ((parts[i] == "38" || parts[i] == "48") && i + 2 < parts.size() && parts[i + 1] == "5") {
        out.push_back(parts[i] + ";5;" + parts[i + 2]);
        i += 2;
      } else {
        out.push_back(parts[i].empty() ? "0" : parts[i]);
      }
    }
  }
  return out;
}

bool sets(const std::string& text, const std::string& rendition) {
  const std::vector<std::string> all = renditions(text);
  return std::find(all.begin(), all.end(), rendition) != all.end();
}

void write(TextPage& page, int row, int column, std::string_view text, std::uint8_t attr) {
  for (const char c : text) page.setCell(row, column++, TextCell{static_cast<std::uint8_t>(c), attr});
}

TEST(Presenter, SendsOnlyTheCellsThatChanged) {
  PtyScreen screen(80, 25);
  ASSERT_TRUE(screen.presenter && screen.presenter->ok());
  TextPage page;
  page.clear(0x17);
  write(page, 1, 3, "VANTORIX", 0x70);
  page.setCell(2, 1, TextCell{0xC9, 0x1F});
  page.setCell(25, 80, TextCell{'Z', 0x17});
  page.bios.cursorStartLine |= BiosData::kCursorHiddenBit;
  screen.presenter->present(page);
  const std::string first = screen.sent();
  EXPECT_TRUE(has(first, "VANTORIX")) << first;
  EXPECT_TRUE(has(first, "\u2554")) << first;  // C9h as the double box corner
  EXPECT_TRUE(has(first, "Z")) << first;       // the bottom-right cell is drawn too
  EXPECT_TRUE(sets(first, "48;5;" + std::to_string(vga::nearest256(1)))) << first;

  page.setCell(10, 40, TextCell{0xFB, 0x1E});
  screen.presenter->present(page);
  const std::string one = screen.sent();
  EXPECT_TRUE(has(one, "\u221A")) << one;  // FBh: the check mark
  EXPECT_TRUE(sets(one, "38;5;" + std::to_string(vga::nearest256(14)))) << one;
  EXPECT_FALSE(has(one, "VANTORIX")) << one;
  EXPECT_LT(one.size(), 24u) << one;  // a move, the foreground colour and the glyph

  screen.presenter->present(page);
  EXPECT_EQ(screen.sent(), "");
}

TEST(Presenter, ColoursForEachKindOfTerminal) {
  struct Case {
    const char* type;
    std::uint8_t attr;
    std::string expected;   // must be set
    std::string forbidden;  // must not be set
  };
  const std::string blue256 = std::to_string(vga::nearest256(1));
  const std::string black256 = std::to_string(vga::nearest256(0));
  const std::string darkGrey256 = std::to_string(vga::nearest256(8));
  const Case cases[] = {
      // the blue screen is the palette's blue, never the terminal's themed colour 4
      {"xterm-256color", 0x1F, "48;5;" + blue256, "44"},
      // the shadow attribute: dark grey on black with blink; the background stays black
      {"xterm-256color", 0x88, "48;5;" + black256, "48;5;" + darkGrey256},
      {"xterm-256color", 0x88, "5", "48;5;" + darkGrey256},
      // PC red (4) is the terminal's red (1)
      {"rxvt-unicode", 0x4F, "48;5;1", "48;5;4"},
      {"rxvt-unicode", 0x1C, "38;5;9", "48;5;12"},
      {"rxvt-unicode", 0x1C, "48;5;4", ""},
      // eight colours: bright foregrounds are bold
      {"xterm", 0x1E, "33", "43"},
      {"xterm", 0x1E, "44", "41"},
      {"xterm", 0x1E, "1", ""},
  };
  for (const Case& c : cases) {
    PtyScreen screen(80, 25, c.type);
    ASSERT_TRUE(screen.presenter && screen.presenter->ok()) << c.type;
    TextPage page;
    page.bios.cursorStartLine |= BiosData::kCursorHiddenBit;
    write(page, 5, 5, "X", c.attr);
    screen.presenter->present(page);
    const std::string out = screen.sent();
    EXPECT_TRUE(sets(out, c.expected)) << c.type << " attribute " << int(c.attr) << " sent: " << out;
    if (!c.forbidden.empty()) {
      EXPECT_FALSE(sets(out, c.forbidden)) << c.type << " attribute " << int(c.attr) << " sent: " << out;
    }
  }
}

// Without colours (a terminal that has none, or NO_COLOR on one that has them) only reverse video and bold tell
// attributes apart: the light backgrounds (light grey, cyan) in reverse, bright foregrounds bold. No colour
// parameter ever goes out.
TEST(Presenter, WithoutColoursReverseAndBoldAloneAndNoColourParameter) {
  struct Case {
    const char* what;
    std::uint8_t attr;
    bool reverse, bold;
  };
  const Case cases[] = {
      {"the blue screen", 0x17, false, false},
      {"title bar, menu, dialog, figures: black on light grey", 0x70, true, false},
      {"a hot letter of the title bar or a menu: red on light grey", 0x74, true, true},
      {"the chosen menu item: white on blue", 0x1F, false, true},
      {"a resting name row: blue on cyan", 0x31, true, false},
      {"the busy name row: yellow on cyan", 0x3E, true, true},
      {"the failed-save notice: white on red", 0x4F, false, true},
      {"a warning strip: yellow on black", 0x0E, false, true},
      {"an alarm strip in shapes: red on red", 0x44, false, false},
      {"a normal strip: black on green", 0x20, false, false},
  };
  for (const auto& [type, noColour] : {std::pair{"vt100", false}, std::pair{"xterm-256color", true}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(type) + ": " + c.what);
      PtyScreen screen(80, 25, type, noColour);
      ASSERT_TRUE(screen.presenter && screen.presenter->ok());
      EXPECT_FALSE(screen.presenter->showsColours());
      TextPage page;
      page.clear(0x07);
      page.bios.cursorStartLine |= BiosData::kCursorHiddenBit;
      write(page, 5, 5, "X", c.attr);
      screen.presenter->present(page);
      const std::string out = screen.sent();
      EXPECT_EQ(sets(out, "7"), c.reverse) << out;
      EXPECT_EQ(sets(out, "1"), c.bold) << out;
    }
    // A page of every attribute: no colour parameter at all (39 and 49, the terminal's own, may go).
    PtyScreen screen(80, 25, type, noColour);
    TextPage page;
    for (int a = 0; a < 256; ++a) page.setCell(1 + a / 80, 1 + a % 80, TextCell{'#', static_cast<std::uint8_t>(a)});
    screen.presenter->present(page);
    for (const std::string& r : renditions(screen.sent())) {
      const int n = std::atoi(r.c_str());
      const bool colour = (n >= 30 && n <= 38) || (n >= 40 && n <= 48) || (n >= 90 && n <= 97) || (n >= 100 && n <= 107);
      EXPECT_FALSE(colour) << type << " sent the colour rendition " << r;
    }
  }
  PtyScreen colour(80, 25, "xterm-256color");
  EXPECT_TRUE(colour.presenter->showsColours());
}

// On a terminal that has no bold, a hot letter without colour is underlined instead. The terminal is a vt100
// with its bold taken away, compiled for this test with the terminal library's own compiler.
TEST(Presenter, WithoutBoldAHotLetterIsUnderlined) {
  const std::string dir = std::filesystem::temp_directory_path() / ("vx-terminfo-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/nobold.src") << "vx-nobold|a vt100 without bold,\n\tuse=vt100, bold@,\n";
  ASSERT_EQ(std::system(("tic -o '" + dir + "' '" + dir + "/nobold.src'").c_str()), 0);
  ::setenv("TERMINFO", dir.c_str(), 1);
  std::string out;
  {
    PtyScreen screen(80, 25, "vx-nobold");
    ASSERT_TRUE(screen.presenter && screen.presenter->ok());
    TextPage page;
    page.clear(0x07);
    page.bios.cursorStartLine |= BiosData::kCursorHiddenBit;
    write(page, 5, 5, "X", 0x74);
    screen.presenter->present(page);
    out = screen.sent();
  }
  ::unsetenv("TERMINFO");
  std::filesystem::remove_all(dir);
  EXPECT_TRUE(sets(out, "7")) << out;
  EXPECT_TRUE(sets(out, "4")) << out;
  EXPECT_FALSE(sets(out, "1")) << out;
}

TEST(Presenter, SmallTerminalShowsANoticeUntilResized) {
  PtyScreen screen(60, 20);
  ASSERT_TRUE(screen.presenter && screen.presenter->ok());
  TextPage page;
  write(page, 1, 1, "top row", 0x07);
  write(page, 24, 1, "row twenty-four", 0x07);
  write(page, 25, 1, "row twenty-five", 0x07);
  screen.presenter->present(page);
  const std::string notice = screen.sent();
  EXPECT_TRUE(has(notice, "VANTORIX needs 80 x 24 or larger (this is 60 x 20)")) << notice;
  EXPECT_FALSE(has(notice, "top row")) << notice;

  // 80 x 24: rows 1-24 without complaint, everything repainted
  screen.resize(80, 24);
  screen.presenter->syncSize();
  screen.presenter->present(page);
  const std::string shown = screen.sent();
  EXPECT_TRUE(has(shown, "top row")) << shown;
  EXPECT_TRUE(has(shown, "row twenty-four")) << shown;
  EXPECT_FALSE(has(shown, "row twenty-five")) << shown;
  EXPECT_FALSE(has(shown, "needs 80 x 24")) << shown;

  // a resize repaints everything, even at the same size
  screen.presenter->syncSize();
  screen.presenter->present(page);
  EXPECT_TRUE(has(screen.sent(), "top row"));
}

TEST(Presenter, FortyThreeLinePageNeedsFortyThreeRows) {
  PtyScreen screen(80, 43);
  ASSERT_TRUE(screen.presenter && screen.presenter->ok());
  TextPage page;
  page.setRows(43);
  write(page, 1, 1, "title bar", 0x70);
  write(page, 42, 1, "sensor titles", 0x07);
  write(page, 43, 1, "sensor bars", 0x07);
  screen.presenter->present(page);
  const std::string whole = screen.sent();
  EXPECT_TRUE(has(whole, "sensor bars")) << whole;

  // shrunk to the usual 80 x 25: the rows that do not fit are not dropped without a word
  screen.resize(80, 25);
  screen.presenter->syncSize();
  screen.presenter->present(page);
  const std::string notice = screen.sent();
  EXPECT_TRUE(has(notice, "VANTORIX needs 80 x 43 or larger (this is 80 x 25)")) << notice;
  EXPECT_FALSE(has(notice, "title bar")) << notice;

  // 42 rows are still too few; 43 bring the whole page back
  screen.resize(80, 42);
  screen.presenter->syncSize();
  screen.presenter->present(page);
  EXPECT_TRUE(has(screen.sent(), "VANTORIX needs 80 x 43 or larger (this is 80 x 42)"));
  screen.resize(80, 43);
  screen.presenter->syncSize();
  screen.presenter->present(page);
  const std::string back = screen.sent();
  EXPECT_TRUE(has(back, "title bar")) << back;
  EXPECT_TRUE(has(back, "sensor bars")) << back;
  EXPECT_FALSE(has(back, "needs 80 x")) << back;
}

// Terminal descriptions compiled into a private folder that the library searches first.
class PrivateTerminfo {
 public:
  explicit PrivateTerminfo(const std::string& source) {
    dir_ = std::filesystem::temp_directory_path() / ("vx-terminfo-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "entries.src") << source;
    const std::string command = "tic -x -o '" + dir_.string() + "' '" + (dir_ / "entries.src").string() + "'";
    compiled_ = std::system(command.c_str()) == 0;
    const char* before = std::getenv("TERMINFO");
    if (before != nullptr) before_ = before;
    hadBefore_ = before != nullptr;
    setenv("TERMINFO", dir_.c_str(), 1);
  }
  ~PrivateTerminfo() {
    if (hadBefore_) {
      setenv("TERMINFO", before_.c_str(), 1);
    } else {
      unsetenv("TERMINFO");
    }
    std::filesystem::remove_all(dir_);
  }
  bool compiled() const { return compiled_; }

 private:
  std::filesystem::path dir_;
  bool compiled_ = false;
  bool hadBefore_ = false;
  std::string before_;
};

TEST(Presenter, RefusesTerminalsThatCannotPlaceTheCursorOrClear) {
  const PrivateTerminfo terminfo(
      "vx-noaddress|clears but cannot place the cursor,\n\tcols#80, lines#25, clear=\\E[H\\E[2J, cr=\\r, "
      "bel=^G,\n"
      "vx-noclear|places the cursor but cannot clear,\n\tcols#80, lines#25, cup=\\E[%i%p1%d;%p2%dH, cr=\\r, "
      "bel=^G,\n");
  ASSERT_TRUE(terminfo.compiled());
  struct Case {
    const char* type;
    bool usable;
  };
  for (const Case c : {Case{"dumb", false}, Case{"vx-noaddress", false}, Case{"vx-noclear", false},
                       Case{"vt100", true}, Case{"linux", true}}) {
    PtyScreen screen(80, 25, nullptr);
    termios before{};
    ASSERT_EQ(tcgetattr(screen.slave(), &before), 0);
    screen.start(c.type);
    ASSERT_TRUE(screen.presenter) << c.type;
    EXPECT_EQ(screen.presenter->ok(), c.usable) << c.type;
    if (c.usable) continue;
    TextPage page;
    write(page, 1, 1, "a frame", 0x07);
    screen.presenter->present(page);
    screen.presenter.reset();
    EXPECT_EQ(screen.sent(), "") << c.type;  // nothing at all reached the terminal
    termios after{};
    ASSERT_EQ(tcgetattr(screen.slave(), &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << c.type;  // and its modes are as they were
    EXPECT_EQ(after.c_iflag, before.c_iflag) << c.type;
    EXPECT_EQ(after.c_oflag, before.c_oflag) << c.type;
  }
}

TEST(Presenter, HardwareCursorFollowsTheBiosFields) {
  PtyScreen screen(80, 25);
  ASSERT_TRUE(screen.presenter && screen.presenter->ok());
  TextPage page;
  page.bios.cursorRow = 2;
  page.bios.cursorColumn = 4;
  page.bios.cursorStartLine = 6;  // underline
  screen.presenter->present(page);
  const std::string underline = screen.sent();
  EXPECT_TRUE(has(underline, "\x1b[3;5H")) << underline;
  EXPECT_TRUE(has(underline, "\x1b[3 q")) << underline;

  page.bios.cursorStartLine = 0;  // block
  page.bios.cursorColumn = 9;
  screen.presenter->present(page);
  const std::string block = screen.sent();
  EXPECT_TRUE(has(block, "\x1b[1 q")) << block;
  // from column 5 of the same row: to column 10 by any of the moves
  EXPECT_TRUE(has(block, "\x1b[3;10H") || has(block, "\x1b[10G") || has(block, "\x1b[5C")) << block;

  page.bios.cursorStartLine |= BiosData::kCursorHiddenBit;
  screen.presenter->present(page);
  EXPECT_TRUE(has(screen.sent(), "\x1b[?25l"));
}

TEST(Presenter, LinuxConsoleCursorShapeWithoutTheShapeSequence) {
  PtyScreen screen(80, 25, "linux");
  ASSERT_TRUE(screen.presenter && screen.presenter->ok());
  TextPage page;
  page.bios.cursorStartLine = 0;
  screen.presenter->present(page);
  const std::string block = screen.sent();
  EXPECT_TRUE(has(block, "\x1b[?8c")) << block;  // the console's block cursor
  EXPECT_FALSE(has(block, " q")) << block;
  page.bios.cursorStartLine = 6;
  screen.presenter->present(page);
  EXPECT_TRUE(has(screen.sent(), "\x1b[?0c"));
}

TEST(Presenter, SuspendGivesTheTerminalBackAndResumeRepaints) {
  PtyScreen screen(80, 25);
  ASSERT_TRUE(screen.presenter && screen.presenter->ok());
  TextPage page;
  write(page, 3, 3, "kept", 0x1F);
  screen.presenter->present(page);
  screen.sent();
  screen.presenter->suspend();
  const std::string left = screen.sent();
  EXPECT_TRUE(has(left, "\x1b[?1049l")) << left;  // normal screen
  EXPECT_TRUE(has(left, "\x1b[?1036l")) << left;  // Alt prefix mode off
  screen.presenter->resume();
  screen.presenter->present(page);
  const std::string back = screen.sent();
  EXPECT_TRUE(has(back, "\x1b[?1036h")) << back;
  EXPECT_TRUE(has(back, "kept")) << back;
  EXPECT_TRUE(has(screen.presenter->restoreSequence(), "\x1b[?1036l"));
}

TEST(Presenter, RetakeAfterTheTerminalWasTakenAwayRestoresEveryMode) {
  PtyScreen screen(80, 25);
  ASSERT_TRUE(screen.presenter && screen.presenter->ok());
  TextPage page;
  write(page, 1, 3, "VANTORIX  File", 0x70);
  write(page, 4, 3, "Util:", 0x1F);
  page.bios.cursorStartLine |= BiosData::kCursorHiddenBit;
  screen.presenter->present(page);
  screen.sent();

  // meanwhile a shell put the terminal in its own modes and wrote over the screen
  termios modes{};
  ASSERT_EQ(tcgetattr(screen.slave(), &modes), 0);
  modes.c_lflag |= ICANON | ECHO | ISIG;
  ASSERT_EQ(tcsetattr(screen.slave(), TCSANOW, &modes), 0);
  const std::string shell = "\x1b[?1049l\x1b[?25h[1]+  Stopped\r\n$ fg\r\n";
  ASSERT_EQ(::write(screen.slave(), shell.data(), shell.size()), static_cast<ssize_t>(shell.size()));
  screen.sent();

  screen.presenter->retake();
  screen.presenter->present(page);
  const std::string back = screen.sent();
  ASSERT_EQ(tcgetattr(screen.slave(), &modes), 0);
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), 0u);  // raw again
  EXPECT_TRUE(has(back, "\x1b[?1049h")) << back;  // the alternate screen
  EXPECT_TRUE(has(back, "\x1b[?1036h")) << back;  // Alt as an Esc prefix
  EXPECT_TRUE(has(back, "\x1b[?25l")) << back;    // the cursor hidden again
  EXPECT_TRUE(has(back, "\x1b[2J")) << back;      // the shell's lines cleared away
  // every cell repainted, not only the ones that changed (none did)
  EXPECT_TRUE(has(back, "VANTORIX  File")) << back;
  EXPECT_TRUE(has(back, "Util:")) << back;
}

}  // namespace
}  // namespace vx
