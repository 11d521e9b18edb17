#include "core/startup.h"

#include <array>
#include <cctype>
#include <string>

#include "core/program.h"
#include "screen/screen.h"

namespace vx {

namespace {

constexpr const char* kMakerLine = "Copyright (c) 1992 Quillmark Network Tools, Inc.  All rights reserved.";
constexpr std::array<const char*, 2> kMakerAddress = {"1200 Kestrel Row, Suite 4", "Marrowgate, WI 53999"};
constexpr const char* kTitleBar = "VANTORIX  File  Options  Sensors                            F10=MENU";

// Menu 2 item 1 is the recording switch; code 2 shows it with its check mark, code 1 without.
constexpr int kFileMenu = 2, kRecordingItem = 1, kPlainItem = 1, kCheckedItem = 2;

std::string fileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Before the program's own failure handling is in force, a settings or sensor file that cannot be opened
// ends the program with one line for standard error.
void requireOpened(const files::FileStatus& status, const std::string& path) {
  if (!status.ok()) throw ProgramExit{1, false, "vantorix: cannot open " + path + ": " + status.reason};
}

void showBanner(Program& p) {
  p.machine.console.setColours(7, 1);
  p.machine.console.clear();
  const int attr = attributeOf(11, 1);
  p.screen.printAt(1, 1, attr, std::string("Vantorix (tm) ") + Program::kProgramVersion);
  p.screen.printAt(2, 1, attr, kMakerLine);
}

[[noreturn]] void showUsage(Program& p) {
  const int attr = attributeOf(11, 1);
  p.screen.printAt(3, 30, attr, kMakerAddress[0]);
  p.screen.printAt(4, 30, attr, kMakerAddress[1]);
  static constexpr std::array<const char*, 6> kUsage = {
      " Usage: VANTORIX {option}",
      "                 where {option} is:",
      " /?  - for this screen",
      " /R  - to turn Data Recording ON",
      " /H  - for High Resolution Mode (EGA - 8 servers per screen)",
      " /D  - Force Demo Mode",
  };
  for (std::size_t i = 0; i < kUsage.size(); ++i) p.screen.printAt(7 + static_cast<int>(i), 2, attr, kUsage[i]);
  p.end(0, true);
}

void drawTitleBar(Program& p) {
  const int attr = attributeOf(0, 7);
  p.screen.printAt(1, 1, attr, std::string(TextPage::kColumns, ' '));
  p.screen.printAt(1, 3, attr, kTitleBar);
}

}  // namespace

Options parseOptions(std::string_view commandTail) {
  std::string tail(commandTail);
  for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto has = [&](const char* option) { return tail.find(option) != std::string::npos; };
  Options o;
  // "/?" wins over every other option.
  if (has("/?")) {
    o.help = true;
    return o;
  }
  o.demo = has("/D");
  o.recording = has("/R");
  o.highResolution = has("/H");
  return o;
}

void startUp(Program& p, std::string_view commandTail) {
  Machine& m = p.machine;
  p.helpSource.inWindow = 1;
  p.helpSource.perScreenFiles = 0;
  p.helpSource.directory = std::string(52, ' ');

  // Home directory, and demo mode exactly when no NetWare shell answers.
  p.nw.locateProgramHome(fileNameOf(m.executablePath()));
  // The help screen file lives beside the program like its other files, wherever it was started from.
  p.helpSource.directory = padRight(p.homeDir, std::max<std::size_t>(52, p.homeDir.size()));

  if (!p.demoMode && !p.nw.hasConsoleRights()) {
    m.console.writeLine("You must have console rights to run VANTORIX.");
    p.end(1, true);
  }

  showBanner(p);
  // One second for the banner; a key cuts it short and stays queued for the monitor.
  m.waitForInput(1000);

  requireOpened(p.store.loadSettings(), p.homeDir + "VANTORIX.CFG");
  requireOpened(p.store.loadSensors(), p.homeDir + "SENSORS.CFG");

  p.menu.clearMenu(true);
  p.lastExitKey = 0;
  p.menu.loadMenu(p.homeDir + "VANTORIX.MNU");
  if (p.lastExitKey != 0) {
    m.console.writeLine("Error loading VANTORIX.MNU file");
    p.end(1, true);
  }

  const Options options = parseOptions(commandTail);
  if (options.help) showUsage(p);
  if (options.demo) p.demoMode = true;
  p.recordingOn = options.recording;
  p.menu.setMenuItem(kFileMenu, kRecordingItem, p.recordingOn ? kCheckedItem : kPlainItem, "");

  p.maxServers = 4;
  p.sensorRow = 23;
  if (options.highResolution && m.setTextRows(43)) {
    p.maxServers = 8;
    p.sensorRow = 42;
  }

  m.console.setColours(7, 1);
  m.console.clear();
  m.console.setColours(0, 7);
  m.console.hideCursor();
  drawTitleBar(p);

  p.monitor.monitorLoop();
}

}  // namespace vx
