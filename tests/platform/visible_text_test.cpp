// Messages that quote a value from outside (an environment variable, a file name, the executable's path) write
// its control characters as \xNN: printed on a terminal, such a message can neither retitle nor clear it.
#include "platform/visible_text.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/alert.h"
#include "core/startup.h"
#include "platform/program_home.h"
#include "platform/terminal/terminal_machine.h"
#include "screen/strip.h"
#include "sensors/sensor_timeout.h"

namespace vx {
namespace {

// What an attacker would put in a variable: a title change (OSC 2 ... BEL) and a screen clear.
const std::string kHostile = "\x1b]2;PWNED\x07\x1b[2J";
const std::string kShown = "\\x1B]2;PWNED\\x07\\x1B[2J";

TEST(VisibleText, ControlsComeOutAsHexAndEverythingElseAsItIs) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases{
      {"plain /home/op", "plain /home/op"},
      {"tab\there\r\nend", "tab\\x09here\\x0D\\x0Aend"},
      {"del\x7f", "del\\x7F"},
      {"caf\xc3\xa9 \xe2\x96\x88", "caf\xc3\xa9 \xe2\x96\x88"},  // letters and symbols of UTF-8 stay
      {"csi\xc2\x9b" "2J", "csi\\xC2\\x9B2J"},                   // a C1 control written in UTF-8
      {"raw\x9b" "2J", "raw\\x9B2J"},                            // a C1 control as one byte
      {"cut\xe2\x96", "cut\\xE2\\x96"},                          // a character cut short
      {"over\xc0\xaf", "over\\xC0\\xAF"},                        // an overlong slash
  };
  for (const Case& c : cases) EXPECT_EQ(visibleText(c.in), c.out) << c.out;
}

// The same text for the other readers: ASCII for the alert command and the recordings' warnings (the backslash
// escaped too, so every \x is an escape), the code page's own characters for the text page.
TEST(VisibleText, AsciiAndPageForms) {
  struct Case {
    std::string in, ascii, page;
  };
  const std::vector<Case> cases{
      {"plain \\srv", "plain \\x5Csrv", "plain \\srv"},
      {"r\xc3\xa9seau \xc3\x84", "r\\xC3\\xA9seau \\xC3\\x84", "r\x82seau \x8E"},
      {"\xe7\xbd\x91 \xe2\x96\x88", "\\xE7\\xBD\\x91 \\xE2\\x96\\x88", "\\xE7\\xBD\\x91 \xDB"},
      {"esc\x1b[2J\x7f", "esc\\x1B[2J\\x7F", "esc\\x1B[2J\\x7F"},
      {"csi\xc2\x9b cut\xc3", "csi\\xC2\\x9B cut\\xC3", "csi\\xC2\\x9B cut\\xC3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escapedText(c.in, Escape::kAscii), c.ascii) << c.ascii;
    EXPECT_EQ(escapedText(c.in, Escape::kPage), c.page) << c.ascii;
  }
}

// A fault line keeps the program's own part whole, however long, and cuts what it quotes at 200 characters.
TEST(VisibleText, AFaultLineCutsOnlyWhatItQuotes) {
  const std::string folder = "/" + std::string(250, 'd') + "/";
  EXPECT_EQ(faultLine(folder + "net.toml:3: ", "short"), folder + "net.toml:3: short");
  const std::string quoted = faultLine("f: ", std::string(300, 'q'));
  EXPECT_EQ(quoted, "f: " + std::string(197, 'q') + "...");
  EXPECT_EQ(faultLine("f: ", std::string(196, 'q') + "\x1b\x1b"), "f: " + std::string(196, 'q') + "...")
      << "no \\xNN is split";
}

// A terminal type nobody knows: the refusal names it. The refusal runs in a child process of its own, which ends
// with _exit: the terminal library keeps what it allocated for a type it could not set up.
std::string terminalRefusal(const std::string& type) {
  int err[2];
  if (::pipe(err) != 0) return "(no pipe)";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(err[0]);
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) ::_exit(3);
    ::dup2(err[1], 2);
    TerminalMachine machine(slave, slave, type);
    const int status = runOnTerminal(machine, [](Machine&) {}, TerminalUse::kFullScreen);
    ::_exit(status == 1 ? 0 : 4);
  }
  ::close(err[1]);
  std::string fault;
  char buf[512];
  for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) fault.append(buf, static_cast<std::size_t>(n));
  ::close(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "(the terminal was taken or the child failed)";
  return fault;
}

TEST(VisibleText, EveryMessageQuotingAValueFromOutsideWritesItsControlsAsHex) {
  struct Case {
    const char* what;
    std::string message;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"VANTORIX_HOME refused", chooseHome("/nonexistent/" + kHostile).fault,
       "VANTORIX_HOME /nonexistent/" + kShown + ": no such folder"},
      {"VANTORIX_SENSOR_TIMEOUT refused", parseSensorTimeout(kHostile).fault,
       "VANTORIX_SENSOR_TIMEOUT=" + kShown +
           ": the time limit of a sensor command must be a whole number of seconds from 0 to 2147483647"},
      {"VANTORIX_ALERT_GAP refused", parseAlertGap(kHostile).fault,
       "VANTORIX_ALERT_GAP=" + kShown +
           ": the shortest time between two alert messages must be a whole number of seconds from 0 to 2147483647"},
      {"VANTORIX_ALERT_REPEAT refused", parseAlertRepeat(kHostile).fault,
       "VANTORIX_ALERT_REPEAT=" + kShown +
           ": the time after which an alarm is told again must be a whole number of seconds from 0 to 2147483647"},
      {"VANTORIX_STRIPS refused", chooseStrips(kHostile, std::nullopt, true).fault,
       "VANTORIX_STRIPS=" + kShown + ": must be shapes or colour"},
      {"TERM refused", terminalRefusal("vt" + kHostile),
       "vantorix: cannot use the terminal (TERM=vt" + kShown + "); try TERM=xterm-256color\n"},
      {"--version: the program folder and VANTORIX_HOME", versionText("/opt/" + kHostile + "/vantorix", kHostile),
       "Vantorix (tm) 92.2 Rev. C\nProgram folder: /opt/" + kShown + "\nFiles folder (VANTORIX_HOME): " + kShown +
           "\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.message, c.expected) << c.what;
  // --help names both folders the same way.
  const std::string help = helpText("/opt/" + kHostile + "/vantorix", kHostile);
  EXPECT_NE(help.find("Program folder: /opt/" + kShown + "\n"), std::string::npos);
  EXPECT_NE(help.find("Files folder (VANTORIX_HOME): " + kShown + "\n"), std::string::npos);
  EXPECT_EQ(help.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace vx
