/*
 * Runs the terminal machine and the interactive-process runner against real pseudo-terminals and
 * checks the bytes that reach the other side. Each test builds a TerminalMachine on a Pty's slave
 * descriptor, hands runOnTerminal a body that drives the Machine, then compares the returned
 * status, captured standard error and the text drained from the master side. Pty owns a reader
 * thread that keeps the master empty into a string shared under a mutex, and seen() fences that
 * string with a marker so a test reads only once output has fully arrived. SoundSetting and the
 * NO_COLOR calls change the environment for one run and put it back afterwards.
 */
#include "platform/terminal/terminal_machine.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <sstream>
#include <thread>

#include "platform/terminal/interactive_process.h"

namespace vx {
namespace {

// A pseudo-terminal whose master side is read all along, so the program never blocks on output.
class Pty {
 public:
  // The window size is set at open time: 80 columns and the given rows, which is what the
  // forty-three-row test varies. If openpty fails, slave_ stays -1, ok() is false and no reader
  // thread starts.
  explicit Pty(int rows = 25) {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
    // Polls with a 100 ms limit so stop_ is seen within one limit even when the program is silent;
    // a poll error, end of file or failed read ends the thread.
    reader_ = std::thread([this] {
      char buffer[4096];
      for (;;) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 100) < 0) return;
        // Checked after each poll, so the destructor's join waits at most about 100 ms.
        if (stop_) return;
        if ((p.revents & POLLIN) == 0) continue;
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return;
        // seen() reads and erases seen_ from the test's thread, so every append holds the same
        // mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.append(buffer, static_cast<std::size_t>(n));
      }
    });
  }
  // stop_ is set and the thread joined before the descriptors close, so the reader never polls a
  // closed descriptor.
  ~Pty() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    close(master_);
    close(slave_);
  }
  int slave() const { return slave_; }
  bool ok() const { return slave_ >= 0; }
  // Bytes written to the master arrive as input on the slave, which is how keys are typed to the
  // machine.
  void type(std::string_view bytes) { [[maybe_unused]] ssize_t n = write(master_, bytes.data(), bytes.size()); }
  // All the program sent up to now.
  std::string seen() {
    static constexpr std::string_view kMarker = "<all-read>";
    // The marker goes out through the slave like the program's own writes, so once it is found on
    // the master side everything written before it has been read; it has no newline, so output
    // processing leaves it intact.
    [[maybe_unused]] ssize_t n = write(slave_, kMarker.data(), kMarker.size());
    // 500 rounds of 10 ms: about five seconds before giving up.
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto at = seen_.find(kMarker);
        if (at != std::string::npos) {
          std::string text = seen_.substr(0, at);
          // Only the marker is removed, so the text before it stays in seen_ and each call returns
          // everything since the Pty opened.
          seen_.erase(at, kMarker.size());
          return text;
        }
      }
      poll(nullptr, 0, 10);
    }
    // A readable failure text rather than a hang when the marker never comes back.
    return "(marker never arrived)";
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::mutex mutex_;
  std::string seen_;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(TerminalMachine, KeepScreenLeavesThePageOnTheNormalScreen) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  TerminalMachine machine(pty.slave(), pty.slave(), "xterm-256color");
  const int status = runOnTerminal(machine, [](Machine& m) {
    m.page.clear(0x07);
    // Byte 0xFB in the page comes out as U+221A in the UTF-8 expected below.
    const std::string text = "Help \xFB";
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Rows and columns count from 1: row 2 column 1 gives one blank row before the text and no
      // leading spaces. Attribute 0x1E gives background 1 as 44 and foreground 0xE as 93, the
      // yellow on blue expected below.
      m.page.setCell(2, static_cast<int>(i) + 1, TextCell{static_cast<std::uint8_t>(text[i]), 0x1E});
    }
    m.present();
    throw ProgramExit{0, true, {}};
  });
  EXPECT_EQ(status, 0);
  const std::string out = pty.seen();
  // rfind takes the last exit from the alternate screen, so what follows is what stays on the
  // normal screen.
  const auto left = out.rfind("\x1b[?1049l");
  ASSERT_NE(left, std::string::npos) << out;
  const std::string after = out.substr(left);
  // The mode set while running must be reset once the alternate screen is left.
  EXPECT_TRUE(has(after, "\x1b[?1036l")) << after;
  // after the alternate screen, in cooked mode: an empty first row, then the text in yellow on blue, then the
  // colours reset
  EXPECT_TRUE(has(after, "\r\n\x1b[0;93;44mHelp \u221A\x1b[0m\r\n")) << after;
}

TEST(TerminalMachine, WithNoColourThePageLeftOnTheNormalScreenIsPlainAndNoColourGoesOut) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  // Set before the machine is built and run, and removed straight after, so later tests see
  // colours again.
  setenv("NO_COLOR", "1", 1);
  TerminalMachine machine(pty.slave(), pty.slave(), "xterm-256color");
  bool colours = true;
  const int status = runOnTerminal(machine, [&](Machine& m) {
    colours = m.showsColours();
    // Background 1 would be blue; with NO_COLOR it must not appear in the output.
    m.page.clear(0x17);
    const std::string text = "Help \xFB";
    for (std::size_t i = 0; i < text.size(); ++i) {
      m.page.setCell(2, static_cast<int>(i) + 1, TextCell{static_cast<std::uint8_t>(text[i]), 0x1E});
    }
    m.present();
    throw ProgramExit{0, true, {}};
  });
  unsetenv("NO_COLOR");
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(colours) << "the system is told the display shows no colours";
  const std::string out = pty.seen();
  const auto left = out.rfind("\x1b[?1049l");
  ASSERT_NE(left, std::string::npos) << out;
  EXPECT_TRUE(has(out.substr(left), "\r\nHelp \u221A\r\n")) << out.substr(left);
  // No rendition sets a colour: 30-38, 40-48, 90-97, 100-107.
  for (std::size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
    // Only sequences made of digits and semicolons ending in m are renditions; others are skipped.
    // For "\x1b[0;93;44m" the parameters 0, 93 and 44 are read, and 93 and 44 would fail.
    const std::size_t end = out.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || out[end] != 'm') continue;
    std::stringstream params(out.substr(at + 2, end - at - 2));
    for (std::string p; std::getline(params, p, ';');) {
      // An empty parameter counts as 0, the reset.
      const int n = p.empty() ? 0 : std::stoi(p);
      EXPECT_FALSE((n >= 30 && n <= 38) || (n >= 40 && n <= 48) || (n >= 90 && n <= 97) || (n >= 100 && n <= 107))
          << "colour rendition " << n;
    }
  }
}

TEST(TerminalMachine, EveryWayOutGivesAStatusAndTheTerminalBack) {
  struct Case {
    const char* what;
    std::function<void(Machine&)> body;
    int status;
    std::string errorLine;
  };
  // Exceptions end with 70, signals with 128 plus the signal's number. After each raise comes a
  // different waiting call, so each of waitForInput, pause and pollKey must notice the pending
  // signal and end the run; otherwise the body returns and the status is 0.
  const Case cases[] = {
      {"normal end", [](Machine&) {}, 0, ""},
      {"fatal stop", [](Machine&) { throw ProgramExit{3, false, "settings file: Permission denied"}; }, 3,
       "vantorix: settings file: Permission denied\n"},
      {"uncaught exception", [](Machine&) { throw std::runtime_error("boom"); }, 70,
       "vantorix: unexpected failure: boom\n"},
      {"unknown exception", [](Machine&) { throw 42; }, 70, "vantorix: unexpected failure\n"},
      {"SIGTERM", [](Machine& m) {
         std::raise(SIGTERM);
         m.waitForInput(-1);
       }, 128 + SIGTERM, ""},
      {"SIGHUP", [](Machine& m) {
         std::raise(SIGHUP);
         m.pause(60'000);
       }, 128 + SIGHUP, ""},
      {"SIGINT", [](Machine& m) {
         std::raise(SIGINT);
         m.pollKey();
       }, 128 + SIGINT, ""},
  };
  struct sigaction before {};
  // The SIGTERM disposition before any run, compared at the end to show runOnTerminal restores the
  // handlers it installs.
  sigaction(SIGTERM, nullptr, &before);
  for (const Case& c : cases) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    TerminalMachine machine(pty.slave(), pty.slave(), "xterm-256color");
    // Started before the run so the one error line it prints is collected.
    testing::internal::CaptureStderr();
    const int status = runOnTerminal(machine, c.body);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.errorLine) << c.what;
    EXPECT_EQ(status, c.status) << c.what;
    const std::string out = pty.seen();
    const auto entered = out.find("\x1b[?1049h");
    const auto left = out.rfind("\x1b[?1049l");
    EXPECT_NE(entered, std::string::npos) << c.what;
    EXPECT_NE(left, std::string::npos) << c.what;
    // Every way out entered the alternate screen and left it afterwards.
    EXPECT_LT(entered, left) << c.what;
    // The cursor is shown again after leaving, whatever ended the run.
    EXPECT_TRUE(has(out.substr(left == std::string::npos ? 0 : left), "\x1b[?25h")) << c.what << ": " << out;
  }
  // the handlers from before are back
  struct sigaction after {};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(TerminalMachine, ContinuedAfterAStopTakesTheTerminalAgainAndRepaintsAll) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  TerminalMachine machine(pty.slave(), pty.slave(), "xterm-256color");
  termios during{};
  std::string afterStop;
  const int status = runOnTerminal(machine, [&](Machine& m) {
    m.page.clear(0x1F);
    const std::string title = "VANTORIX  File  Options";
    for (std::size_t i = 0; i < title.size(); ++i) {
      m.page.setCell(1, static_cast<int>(i) + 3, TextCell{static_cast<std::uint8_t>(title[i]), 0x70});
    }
    m.present();
    // Drains the first paint so the later reads wait for everything up to the continue.
    pty.seen();
    // stopped, the shell took the terminal: its own modes and its lines on the screen
    termios modes{};
    tcgetattr(pty.slave(), &modes);
    // Imitates a shell that took the terminal while the program was stopped: line mode, echo and
    // signal keys back on.
    modes.c_lflag |= ICANON | ECHO | ISIG;
    tcsetattr(pty.slave(), TCSANOW, &modes);
    const std::string shell = "\r\n[1]+  Stopped   ./vantorix\r\n$ fg\r\n";
    [[maybe_unused]] const ssize_t n = ::write(pty.slave(), shell.data(), shell.size());
    pty.seen();
    // waitForInput(0) then gives the machine its chance to handle the continue without waiting.
    std::raise(SIGCONT);
    m.waitForInput(0);
    afterStop = pty.seen();
    // Read inside the run, after the continue was handled, to show the raw modes were put back.
    tcgetattr(pty.slave(), &during);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);  // raw again: keys arrive one by one, Ctrl-C as a key
  EXPECT_TRUE(has(afterStop, "\x1b[?1049h")) << afterStop;
  EXPECT_TRUE(has(afterStop, "\x1b[?1036h")) << afterStop;
  // A full clear, so the shell's lines are wiped before the page is drawn again.
  EXPECT_TRUE(has(afterStop, "\x1b[2J")) << afterStop;
  EXPECT_TRUE(has(afterStop, "VANTORIX  File  Options")) << afterStop;  // unchanged cells too
}

TEST(TerminalMachine, RefusesInputOrOutputThatIsNotATerminal) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  struct Case {
    const char* what;
    int in, out;
    const char* line;
  };
  const Case cases[] = {
      {"output to a pipe", pty.slave(), fds[1], "vantorix: standard output is not a terminal\n"},
      {"input from a pipe", fds[0], pty.slave(), "vantorix: standard input is not a terminal\n"},
  };
  for (const Case& c : cases) {
    // In each case one side is a pipe and the other the terminal, so either check alone must
    // refuse.
    TerminalMachine machine(c.in, c.out, "xterm-256color");
    bool ran = false;
    testing::internal::CaptureStderr();
    const int status = runOnTerminal(machine, [&](Machine&) { ran = true; });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.what;
    // Status 1 and the body never runs.
    EXPECT_EQ(status, 1) << c.what;
    EXPECT_FALSE(ran) << c.what;
  }
  // The first seen() on this Pty: nothing at all was drawn.
  EXPECT_EQ(pty.seen(), "");  // nothing was drawn
  pollfd ready{fds[0], POLLIN, 0};
  // A zero timeout returns 0 when the pipe holds no bytes.
  EXPECT_EQ(poll(&ready, 1, 0), 0);  // nor written into the pipe
  close(fds[0]);
  close(fds[1]);
}

TEST(TerminalMachine, PrintingOnlyRunsWithoutATerminalAndLeavesPlainText) {
  const auto dir = std::filesystem::temp_directory_path() / ("vx-print-only-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "usage.txt";
  const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Output is a plain file and input /dev/null; kPrintsOnly lets the run go ahead without a
  // terminal.
  const int in = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(out, 0);
  ASSERT_GE(in, 0);
  TerminalMachine machine(in, out, "xterm-256color");
  const int status = runOnTerminal(
      machine,
      [](Machine& m) {
        m.page.clear(0x17);
        const std::string text = " Usage: VANTORIX {option}";
        for (std::size_t i = 0; i < text.size(); ++i) {
          // Row 7 column 2: six empty rows as bare newlines, then one blank column plus the text's
          // own leading space, giving the two spaces expected below.
          m.page.setCell(7, static_cast<int>(i) + 2, TextCell{static_cast<std::uint8_t>(text[i]), 0x1B});
        }
        // A short wait with nothing to read.
        m.waitForInput(10);
        throw ProgramExit{0, true, {}};
      },
      TerminalUse::kPrintsOnly);
  close(out);
  close(in);
  std::ifstream read(file);
  const std::string text((std::istreambuf_iterator<char>(read)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);
  EXPECT_EQ(status, 0);
  // Rows after the text, though cleared, are not written out.
  EXPECT_EQ(text, "\n\n\n\n\n\n  Usage: VANTORIX {option}\n");  // no terminal sequences in a file
}

TEST(TerminalMachine, KeysFromTheTerminal) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  TerminalMachine machine(pty.slave(), pty.slave(), "xterm-256color");
  std::vector<PcKey> got;
  bool insertAfter = false;
  const int status = runOnTerminal(machine, [&](Machine& m) {
    // Insert as CSI 2~, Ctrl-C, Alt-X as escape then x, Enter, Delete and a lone trailing escape:
    // six keys.
    pty.type("\e[2~\x03\ex\r\x7f\e");
    for (int i = 0; i < 6; ++i) {
      while (m.keys.empty()) m.waitForInput(-1);
      got.push_back(*m.keys.pop());
    }
    insertAfter = m.page.bios.insertOn();
  });
  EXPECT_EQ(status, 0);
  // Delete (0x7F) arrives as character 8 and the lone escape as character 27, not the start of a
  // sequence.
  const std::vector<PcKey> expected = {PcKey::scanCode(scan::kIns), PcKey::character(3),
                                       PcKey::scanCode(scan::kAltX), PcKey::character(13),
                                       PcKey::character(8), PcKey::character(27)};
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(insertAfter);  // Ins flipped the insert toggle as it was read
  EXPECT_TRUE(has(pty.seen(), "\x1b[?1036h"));
}

// A terminal that goes away (its window closed while the hang-up signal went to another process group, such as
// the command shell's) ends the program as the hang-up would have, instead of leaving it waiting for ever.
TEST(TerminalMachine, ATerminalThatHangsUpEndsTheProgramAsAHangUpDoes) {
  Pty screen;
  ASSERT_TRUE(screen.ok());
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // Input comes from a second pty whose master the body closes; output goes to screen so drawing
  // still has a reader.
  TerminalMachine machine(slave, screen.slave(), "xterm-256color");
  bool waitReturned = false;
  const int status = runOnTerminal(machine, [&](Machine& m) {
    close(master);
    m.waitForInput(5000);
    waitReturned = true;
  });
  close(slave);
  // The wait must not return: the hang-up ends the run from inside it.
  EXPECT_FALSE(waitReturned);
  // 129 is 128 plus SIGHUP's number 1, the same status the SIGHUP case above expects.
  EXPECT_EQ(status, 129);
}

// VANTORIX_SOUND as a test wants it (nullptr: unset), put back afterwards.
class SoundSetting {
 public:
  // The value before is kept so the destructor can restore it; nullptr unsets the variable.
  explicit SoundSetting(const char* value) {
    if (const char* before = std::getenv(kName)) before_ = before;
    if (value != nullptr) {
      setenv(kName, value, 1);
    } else {
      unsetenv(kName);
    }
  }
  ~SoundSetting() {
    if (before_) {
      setenv(kName, before_->c_str(), 1);
    } else {
      unsetenv(kName);
    }
  }
  // Not copyable, so the restore runs once per setting.
  SoundSetting(const SoundSetting&) = delete;
  SoundSetting& operator=(const SoundSetting&) = delete;

 private:
  static constexpr const char* kName = "VANTORIX_SOUND";
  std::optional<std::string> before_;
};

// The alert: 700 Hz for a tick, a rest of two, 700 Hz for a tick.
const Tone kAlert[] = {{700, 1}, {32767, 2}, {700, 1}};

TEST(TerminalMachine, EachAlertIsOneBellWhateverCameJustBefore) {
  // Unset: the machine picks by terminal, and an xterm gets one bell per alert.
  SoundSetting automatic(nullptr);
  Pty pty;
  ASSERT_TRUE(pty.ok());
  TerminalMachine machine(pty.slave(), pty.slave(), "xterm-256color");
  runOnTerminal(machine, [](Machine& m) {
    m.present();
    m.playTune(kAlert);
    m.playTune(kAlert);  // a second alert straight after the first: heard again
    // A tone with pitch 32767 is a rest and adds no bell.
    m.tone(32767, 1);    // a rest alone sounds nothing
  });
  const std::string out = pty.seen();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 2) << out;
  EXPECT_FALSE(has(out, "\x1b[10;")) << "no console pitch on another terminal";
}

TEST(TerminalMachine, SoundSettingChoosesTheConsoleTonesTheBellOrSilence) {
  struct Case {
    const char* setting;
    const char* term;
    bool tones;  // each sounding tone as pitch, length and bell; else at most one bell per alert
    int bells;
  };
  // Unset on the linux console means tones; "OFF" shows the value is matched regardless of case;
  // "loud" falls back to the unset choice.
  const Case cases[] = {
      {nullptr, "linux", true, 2},           {nullptr, "xterm-256color", false, 1},
      {"bell", "linux", false, 1},           {"off", "linux", false, 0},
      {"OFF", "xterm-256color", false, 0},   {"tones", "xterm-256color", true, 2},
      {"loud", "xterm-256color", false, 1},  // a value it does not know: as unset
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting ? c.setting : "unset") + " on " + c.term);
    SoundSetting setting(c.setting);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    TerminalMachine machine(pty.slave(), pty.slave(), c.term);
    const int status = runOnTerminal(machine, [](Machine& m) {
      m.present();
      m.playTune(kAlert);
      // The signal ends the run, so the test also shows the console's pitch and length are reset
      // on a signalled end.
      std::raise(SIGTERM);  // and the program ends from outside
      m.waitForInput(-1);
    });
    EXPECT_EQ(status, 128 + SIGTERM);
    const std::string out = pty.seen();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), c.bells) << out;
    // Linux console sequences: pitch 700 Hz, then length 55 milliseconds for a tone of one tick,
    // then the bell.
    const std::string tone = "\x1b[10;700]\x1b[11;55]\a";
    const auto first = out.find(tone);
    // Without parameters these restore the console's own pitch and length.
    const auto reset = out.rfind("\x1b[10]\x1b[11]");
    if (c.tones) {
      ASSERT_NE(first, std::string::npos) << out;
      const auto second = out.find(tone, first + tone.size());
      ASSERT_NE(second, std::string::npos) << out;
      EXPECT_FALSE(has(out, "\x1b[10;32767]")) << "a rest is silence";
      ASSERT_NE(reset, std::string::npos) << "the console's own pitch and length come back";
      // The reset comes after the last tone, not between them.
      EXPECT_GT(reset, second);
    } else {
      EXPECT_FALSE(has(out, "\x1b[10;")) << out;
      EXPECT_EQ(reset, std::string::npos);
    }
  }
}

TEST(TerminalMachine, FortyThreeRowsOnlyWhenTheTerminalHasThem) {
  for (const int rows : {25, 42, 43, 50}) {
    Pty pty(rows);
    ASSERT_TRUE(pty.ok());
    TerminalMachine machine(pty.slave(), pty.slave(), "xterm-256color");
    bool switched = false;
    int pageRows = 0;
    runOnTerminal(machine, [&](Machine& m) {
      switched = m.setTextRows(43);
      pageRows = m.page.rows();
    });
    // For 42 rows nothing switches and the page stays 25 rows; for 43 and 50 it switches and the
    // page has 43.
    EXPECT_EQ(switched, rows >= 43) << rows;
    EXPECT_EQ(pageRows, rows >= 43 ? 43 : 25) << rows;
  }
}

TEST(TerminalMachine, InteractiveProcessorGetsTheTerminalAndGivesItBack) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  TerminalMachine machine(pty.slave(), pty.slave(), "xterm-256color");
  bool started = true, missing = true;
  runOnTerminal(machine, [&](Machine& m) {
    m.page.setCell(1, 1, TextCell{'Q', 0x1F});
    m.present();
    // /bin/true starts, so the notice is shown; the missing processor returns false.
    started = m.runInteractive("/bin/true", "Type EXIT to return to VANTORIX", {});
    missing = m.runInteractive("/nonexistent/command-processor", "notice", {});
  });
  EXPECT_TRUE(started);
  EXPECT_FALSE(missing);
  const std::string out = pty.seen();
  const auto notice = out.find("Type EXIT to return to VANTORIX");
  ASSERT_NE(notice, std::string::npos) << out;
  // the notice is on the normal screen, then the page is repainted in full
  EXPECT_LT(out.find("\x1b[?1049l"), notice);
  EXPECT_TRUE(has(out.substr(notice), "\x1b[?1049h")) << out;
  // The page is repainted after the processor returns, including the untouched cell Q.
  EXPECT_TRUE(has(out.substr(notice), "Q")) << out;
  // Back on the normal screen at the end, the notice is cleared away.
  const std::size_t back = out.rfind("\x1b[?1049l");
  ASSERT_GT(back, notice);
  // The notice was left on the normal screen, so the last exit homes the cursor and clears it.
  EXPECT_TRUE(has(out.substr(back), "\x1b[H\x1b[2J")) << out.substr(back);
}

TEST(TerminalMachine, ARunThatWroteNothingOnTheNormalScreenDoesNotClearIt) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  TerminalMachine machine(pty.slave(), pty.slave(), "xterm-256color");
  runOnTerminal(machine, [&](Machine& m) { m.present(); });
  const std::string out = pty.seen();
  const std::size_t back = out.rfind("\x1b[?1049l");
  ASSERT_NE(back, std::string::npos) << out;
  // Nothing was written on the normal screen, so the final exit leaves it uncleared.
  EXPECT_FALSE(has(out.substr(back), "\x1b[2J")) << out.substr(back);
}

// While the processor runs, the timed work is done as it falls due, and between times the wait sleeps: a work
// due every 100 ms over a processor's half second is done a handful of times, not in a spin.
TEST(InteractiveProcess, TimedWorkGoesOnWhileTheProcessorRunsWithoutSpinning) {
  const auto dir = std::filesystem::temp_directory_path() / ("vx-interactive-work-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto mark = dir / "ended";
  const auto script = dir / "sleeps";
  // The script sleeps half a second, then marks its end and exits with 3.
  std::ofstream(script) << "#!/bin/sh\nsleep 0.5\n: > '" << mark.string() << "'\nexit 3\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  int calls = 0, whileRunning = 0;
  const TimedWork work = [&]() -> std::optional<std::int64_t> {
    ++calls;
    if (!std::filesystem::exists(mark)) ++whileRunning;
    // Asks to be called again in 100 ms.
    return 100;
  };
  // The two numbers are the descriptors for the process's input and output, as the pty test
  // further down passes them.
  const ProcessOutcome outcome = runInteractively(script.string(), 0, 1, work);
  EXPECT_TRUE(outcome.started);
  EXPECT_EQ(outcome.exitCode, 3);
  // At least two calls before the mark appears shows the work ran during the sleep; at most 200
  // shows the wait slept between calls.
  EXPECT_GE(whileRunning, 2);
  EXPECT_LE(calls, 200) << "the wait spun";
  std::filesystem::remove_all(dir);
}

TEST(InteractiveProcess, ChildHasDefaultSignalsWhileTheParentIgnoresThem) {
  const auto dir = std::filesystem::temp_directory_path() / ("vx-interactive-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto script = dir / "interrupts-itself";
  // The script interrupts itself; with default handling in the child it dies by SIGINT instead of
  // reaching exit 0.
  std::ofstream(script) << "#!/bin/sh\nkill -INT $$\nexit 0\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  const ProcessOutcome interrupted = runInteractively(script.string(), 0, 1);
  EXPECT_TRUE(interrupted.started);
  EXPECT_TRUE(interrupted.signalled);
  EXPECT_EQ(interrupted.signal, SIGINT);

  // A bare name is found through the search path; false exits with 1.
  const ProcessOutcome viaPath = runInteractively("false", 0, 1);
  EXPECT_TRUE(viaPath.started);
  EXPECT_EQ(viaPath.exitCode, 1);
  EXPECT_FALSE(runInteractively((dir / "missing").string(), 0, 1).started);
  std::filesystem::remove_all(dir);
}

// The descriptors of this process that a program started from it would inherit.
std::set<int> inheritable() {
  std::set<int> fds;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    // A descriptor that fails fcntl is left out, so only open ones without close-on-exec are
    // counted.
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) fds.insert(fd);
  }
  return fds;
}

TEST(TerminalMachine, EveryDescriptorItOpensIsClosedOnExec) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const std::set<int> before = inheritable();
  TerminalMachine machine(pty.slave(), pty.slave(), "xterm-256color");
  std::set<int> during;
  runOnTerminal(machine, [&](Machine& m) {
    m.present();
    during = inheritable();
  });
  // The machine opened no descriptor a started program would inherit.
  EXPECT_EQ(during, before);
}

TEST(InteractiveProcess, TheTerminalIsItsStandardThreeAndNothingElse) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const auto dir = std::filesystem::temp_directory_path() / ("vx-shell-fds-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto script = dir / "lists-its-descriptors";
  std::string links = "#!/bin/sh\nexec readlink";
  // Descriptors 0 to 39 are listed; the stray one opened below falls in that range if inherited.
  for (int fd = 0; fd < 40; ++fd) links += " /proc/self/fd/" + std::to_string(fd);
  std::ofstream(script) << links << "\n";  // readlink is quiet about the ones that are not open
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  // A descriptor of this process without close-on-exec, as a library might leave one.
  const int stray = open("/dev/zero", O_RDONLY);
  ASSERT_GE(stray, 3);
  const ProcessOutcome out = runInteractively(script.string(), pty.slave(), pty.slave());
  close(stray);
  EXPECT_TRUE(out.started);
  const std::string tty = ttyname(pty.slave());
  // The listing itself goes to the terminal; readlink names only the descriptors that are open.
  EXPECT_EQ(pty.seen(), tty + "\r\n" + tty + "\r\n" + tty + "\r\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vx
