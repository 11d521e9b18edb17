/*
 * Carries the program from its command line to the running monitor, and builds the plain texts of
 * --help and --version. The four startUp overloads only fill in the home folders and environment
 * settings their caller did not work out, and all of them run the last one. That one goes in this
 * order: home check, folders, limits for the window stack, sensors and alert, console rights
 * outside demo mode, banner, settings and sensor files, menu file, command-line options, screen
 * layout and title bar, then the monitor loop. Failures on the way end the program with
 * ProgramExit, thrown here or through Program::end. The monitor's own ending is rethrown after the
 * alert command hears of it.
 */
#include "core/startup.h"

#include <array>
#include <cctype>
#include <string>

#include "core/program.h"
#include "menus/menu_codes.h"
#include "platform/program_home.h"
#include "platform/visible_text.h"
#include "screen/idle_limit.h"
#include "screen/screen.h"
#include "screen/strip.h"
#include "sensors/sensor_timeout.h"

namespace vx {

namespace {

// Printed by showBanner on row 2, under the name and version.
constexpr const char* kMakerLine = "Copyright (c) 1992 Quillmark Network Tools, Inc.  All rights reserved.";
// The two lines showUsage prints at column 30 of rows 3 and 4, beside the banner and above the
// usage list.
constexpr std::array<const char*, 2> kMakerAddress = {"1200 Kestrel Row, Suite 4", "Marrowgate, WI 53999"};
// drawTitleBar prints this from column 3 of row 1, over a row already blanked in the same
// attribute.
constexpr const char* kTitleBar = "VANTORIX  File  Options  Sensors                            F10=MENU";

// Before the program's own failure handling is in force, a settings or sensor file that cannot be opened
// ends the program with one line for standard error.
void requireOpened(const files::FileStatus& status, const std::string& path) {
  // Exit status 1, with the path and the status's reason in the message.
  if (!status.ok()) throw ProgramExit{1, false, "vantorix: cannot open " + visibleText(path) + ": " + status.reason};
}

// Shared by the terminal usage screen (showUsage, rows 7 to 12 at column 2) and by helpText (one
// line each), so the two always list the same options.
constexpr std::array<const char*, 6> kUsage = {
    " Usage: VANTORIX {option}",
    "                 where {option} is:",
    " /?  - for this screen",
    " /R  - to turn Data Recording ON",
    " /H  - for High Resolution Mode (EGA - 8 servers per screen)",
    " /D  - Force Demo Mode",
};

// The folder the program keeps its files in: where its executable is.
std::string programFolderOf(std::string_view executablePath) {
  // The last '/' splits folder from file name: "/opt/vx/vantorix" gives slash 7 and the folder
  // "/opt/vx".
  const std::size_t slash = executablePath.rfind('/');
  // A bare name such as "vantorix" gives the current folder.
  if (slash == std::string_view::npos) return ".";
  // "/vantorix" would otherwise give an empty folder, so the root is named instead.
  if (slash == 0) return "/";
  return visibleText(executablePath.substr(0, slash));
}

// With VANTORIX_HOME set, the line that names the folder the files are kept in instead.
std::string filesFolderLine(std::string_view homeFolder) {
  // An unset or empty VANTORIX_HOME adds no line at all, not even a line end.
  if (homeFolder.empty()) return {};
  return "Files folder (VANTORIX_HOME): " + visibleText(homeFolder) + "\n";
}

void showBanner(Program& p) {
  // The page is cleared in these colours first, so the banner sits on an empty page.
  p.machine.console.setColours(7, 1);
  p.machine.console.clear();
  // The same attribute as showUsage, whose lines are added to this page later.
  const int attr = attributeOf(11, 1);
  p.screen.printAt(1, 1, attr, std::string("Vantorix (tm) ") + Program::kProgramVersion);
  p.screen.printAt(2, 1, attr, kMakerLine);
}

// Only reached after showBanner and the file loads, so it adds to the banner page rather than
// clearing it, then ends with status 0.
[[noreturn]] void showUsage(Program& p) {
  const int attr = attributeOf(11, 1);
  p.screen.printAt(3, 30, attr, kMakerAddress[0]);
  p.screen.printAt(4, 30, attr, kMakerAddress[1]);
  for (std::size_t i = 0; i < kUsage.size(); ++i) p.screen.printAt(7 + static_cast<int>(i), 2, attr, kUsage[i]);
  p.end(0, true);
}

// One server that answers decides; when none answers, the rights cannot be checked and the line says so.
void requireConsoleRights(Program& p) {
  const ConsoleRights rights = p.nw.consoleRightsOfAnAnsweringServer();
  // Granted returns at once; any other answer writes one line and ends with status 1, the wording
  // depending on whether no server answered.
  if (rights == ConsoleRights::kGranted) return;
  p.machine.console.writeLine(rights == ConsoleRights::kNoAnswer
                                  ? "no file server answers: console rights cannot be checked"
                                  : "You must have console rights to run VANTORIX.");
  p.end(1, true);
}

void drawTitleBar(Program& p) {
  const int attr = attributeOf(0, 7);
  // Blanks the whole row first, so the bar spans every column and not only the title's length.
  p.screen.printAt(1, 1, attr, std::string(TextPage::kColumns, ' '));
  p.screen.printAt(1, 3, attr, kTitleBar);
}

}  // namespace

// Two or three lines. For example, ("/opt/vx/vantorix", "") gives the name and version, then
// "Program folder: /opt/vx", each ending in a line end.
std::string versionText(std::string_view executablePath, std::string_view homeFolder) {
  return std::string("Vantorix (tm) ") + Program::kProgramVersion + "\nProgram folder: " +
         programFolderOf(executablePath) + "\n" + filesFolderLine(homeFolder);
}

std::string helpText(std::string_view executablePath, std::string_view homeFolder) {
  std::string text = std::string("Vantorix (tm) ") + Program::kProgramVersion +
                     ": a full-screen monitor for file servers, in this terminal.\n\n";
  // The same usage lines the terminal shows for /?, each followed by a line end.
  for (const char* line : kUsage) text += std::string(line) + "\n";
  text +=
      "\n"
      "Options may be written in upper or lower case, together or apart, in any order (vantorix /r/h).\n"
      "/? shows the usage screen in the terminal and ends. --help (this text) and --version, each as the\n"
      "only argument, print on standard output and end.\n"
      "\n"
      "Keys: F10 or F1 the menu, Alt+F File, Alt+O Options, Alt+S Sensors, Alt+D a command shell (exit\n"
      "returns), Alt+X ends; Alt+1 ... Alt+0 act as F1 ... F10. Ctrl-C interrupts a running sensor command.\n"
      "\n"
      "Environment:\n"
      "  COMSPEC         the command processor of the sensor commands and of Alt+D (default /bin/sh)\n"
      "  SHELL           the command shell of Alt+D when COMSPEC is not set\n"
      "  NWSHELL         a network description (TOML) answering for live servers; without it, demo mode\n"
      "                  (its format: man 5 vantorix-description; vxcollect writes one from real\n"
      "                  servers, this machine or a fleet through Prometheus: man vxcollect)\n"
      "  VANTORIX_HOME   the folder of the settings, sensors and recordings instead of the program\n"
      "                  folder; it must exist and be writable by the user; the menu and help files\n"
      "                  are read from it when VANTORIX.MNU is there, else from the program folder\n"
      "  VANTORIX_SOUND  the alert: tones (played on the Linux console), bell (one terminal bell per\n"
      "                  alert) or off; unset: tones when TERM=linux, the bell elsewhere; any other\n"
      "                  value is refused\n"
      "  VANTORIX_ALERT  a command line started (through the command processor) whenever a server,\n"
      "                  volume or sensor changes state, not waited for; it reads one line per change\n"
      "                  and per item still in trouble (at start-up: what is in trouble), with\n"
      "                  VANTORIX_ALERT_KIND (servers, sensors) and VANTORIX_ALERT_COUNT set; its\n"
      "                  output is discarded, one runs at a time, ended after 60 s; a message whose\n"
      "                  command does not end with status 0 is tried again; when the program ends,\n"
      "                  one last message says it stopped; e.g. VANTORIX_ALERT='logger -t vantorix'\n"
      "  VANTORIX_ALERT_GAP\n"
      "                  the shortest time between two alert messages, in whole seconds (default 60;\n"
      "                  0: every change at once); changes meanwhile go out together when it ends\n"
      "  VANTORIX_ALERT_REPEAT\n"
      "                  while something stays in alarm, the whole list again after this many seconds\n"
      "                  without a message; unset or 0: never\n"
      "  VANTORIX_SENSOR_TIMEOUT\n"
      "                  the longest a sensor command may run, in whole seconds; a command still\n"
      "                  running then is interrupted as by Ctrl-C, then ended with all it started\n"
      "                  (SIGTERM, SIGKILL a second later), and shows red; unset: 60; 0: no limit\n"
      "  VANTORIX_STRIPS how the status strips and sensor bars show their state: shapes (normal a thin\n"
      "                  line, warning shaded blocks, alarm full blocks, colours kept) or colour (blanks\n"
      "                  on green, yellow blocks, blanks on red); unset: colour; shapes are always used\n"
      "                  on a terminal without colours and with NO_COLOR\n"
      "  NO_COLOR        set and not empty: no colour at all, reverse video and bold only\n"
      "  VANTORIX_IDLE   how long a menu, dialog, question, notice or help screen waits for a key, in\n"
      "                  whole seconds: then it closes as Esc would, nothing saved, and the monitor\n"
      "                  goes on (the Alt+D shell is never closed); 0: never; unset: 300\n"
      "  TERM            the terminal type\n"
      "\n"
      "Program folder: " +
      programFolderOf(executablePath) + "\n" + filesFolderLine(homeFolder) +
      "  holds VANTORIX.MNU and VANTORIX.HLP, and keeps the settings (VANTORIX.CFG), the sensors\n"
      "  (SENSORS.CFG) and the recordings (mmddyy.CPU, mmddyy.VOL): it must be writable by the user.\n"
      "  One program uses a folder at a time: a second one given it ends at once (status 1), as does\n"
      "  one that cannot take the folder's lock VANTORIX.LCK (one line saying why).\n"
      "\n"
      "Exit status: 0 when ended with Alt+X, the menu's Exit or /?; 1 when it stops with a message\n"
      "(VANTORIX_HOME or a file of the program folder, the folder in use by another program, the\n"
      "terminal, no console rights or no file server answering, too many windows, a time limit, an\n"
      "idle time, an alert time or a strip rendition that does not read); 2 for a network description\n"
      "that does not read; 70 for an unexpected failure; 128 + the number of the signal that ended it\n"
      "(SIGXFSZ is ignored: a write past the file size limit fails as on a full disk).\n";
  return text;
}

bool isPlainTextRequest(int argc, const char* const argv[]) {
  // Anything beside --help or --version, such as "vantorix --help /r", makes this false, so the
  // words are read as an option tail instead.
  if (argc != 2) return false;
  const std::string_view only = argv[1];
  // Exact and case-sensitive: "--HELP" is not a plain-text request.
  return only == "--help" || only == "--version";
}

Options parseOptions(std::string_view commandTail) {
  std::string tail(commandTail);
  // Each char goes through unsigned char because std::toupper is undefined for negative values
  // other than EOF.
  for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A plain substring search. "/r/h" upper-cases to "/R/H" and sets recording and high resolution.
  // "/rh" sets only recording, since "/H" does not occur. Unknown options are ignored.
  const auto has = [&](const char* option) { return tail.find(option) != std::string::npos; };
  Options o;
  // "/?" wins over every other option.
  if (has("/?")) {
    // Other options are left false. For example, "/d /?" gives help alone.
    o.help = true;
    return o;
  }
  o.demo = has("/D");
  o.recording = has("/R");
  o.highResolution = has("/H");
  return o;
}

void chooseStripLook(Program& p, const EnvironmentSettings& settings) {
  // chooseStrips takes NO_COLOR as an optional value. A set flag becomes the non-empty "1", and an
  // unset one becomes no value.
  const std::optional<std::string> noColour =
      settings.noColour ? std::optional<std::string>("1") : std::nullopt;
  // Only the chosen look is kept from what chooseStrips answers.
  p.screen.stripLook = chooseStrips(settings.strips, noColour, p.machine.showsColours()).look;
}

namespace {
EnvironmentSettings settingsOf(Machine& m) {
  EnvironmentSettings settings = readEnvironmentSettings(m);
  // Any fault found reading the environment ends the program with status 1, prefixed "vantorix: ".
  if (!settings.fault.empty()) throw ProgramExit{1, false, "vantorix: " + settings.fault};
  return settings;
}
// Its fault, if any, is not checked here but at the start of the four-argument startUp.
ProgramHome homeOf(Machine& m) { return workOutHome(m.environment("VANTORIX_HOME"), m.executablePath()); }
}  // namespace

void chooseStripLook(Program& p) { chooseStripLook(p, settingsOf(p.machine)); }

void startUp(Program& p, std::string_view commandTail) {
  startUp(p, commandTail, homeOf(p.machine), settingsOf(p.machine));
}

void startUp(Program& p, std::string_view commandTail, const EnvironmentSettings& settings) {
  startUp(p, commandTail, homeOf(p.machine), settings);
}

void startUp(Program& p, std::string_view commandTail, const ProgramHome& home) {
  startUp(p, commandTail, home, settingsOf(p.machine));
}

void startUp(Program& p, std::string_view commandTail, const ProgramHome& home, const EnvironmentSettings& settings) {
  Machine& m = p.machine;
  // Defaults for the help viewer, set before anything below can fail; the directory field is 52
  // blanks until the program folder is known.
  p.status.helpSource.inWindow = 1;
  p.status.helpSource.perScreenFiles = 0;
  p.status.helpSource.directory = std::string(52, ' ');

  // Checked before the terminal is touched, so the message is one plain line.
  if (!home.fault.empty()) throw ProgramExit{1, false, "vantorix: " + home.fault};
  // The home directory of the operator's files, and demo mode exactly when no NetWare shell answers.
  p.nw.locateProgramHome(home.operatorFolder);
  // The help screen file lives beside the menu file, wherever the program was started from.
  p.status.programDir = home.programFolder;
  // Padded to at least 52 characters. "/opt/vx/" (8 characters) gets 44 trailing blanks, and a
  // longer folder is kept whole.
  p.status.helpSource.directory = padRight(home.programFolder, std::max<std::size_t>(52, home.programFolder.size()));

  // Every setting of the environment was read once, at the program's start.
  p.windows.setIdleLimit(settings.idleLimitMs);
  p.sensors.setTimeLimitMs(settings.sensorTimeLimitMs);
  p.alert.configure(alertSettingsOf(settings));

  // Runs before the options are read, so /D does not spare this check; only demoMode as it stands
  // after locateProgramHome does.
  if (!p.status.demoMode) requireConsoleRights(p);

  showBanner(p);
  // One second for the banner; a key cuts it short and stays queued for the monitor.
  m.waitForInput(1000);

  // Settings before sensors. Either file failing ends the program with status 1, naming that
  // file's path.
  requireOpened(p.store.loadSettings(), p.status.homeDir + "VANTORIX.CFG");
  requireOpened(p.store.loadSensors(), p.status.homeDir + "SENSORS.CFG");

  p.menu.clearMenu(true);
  // Reset so that only a failure inside loadMenu leaves it non-zero; a leftover value would be
  // taken for a failed load.
  p.status.lastExitKey = 0;
  p.menu.loadMenu(p.status.programDir + "VANTORIX.MNU");
  if (p.status.lastExitKey != 0) {
    m.console.writeLine("Error loading VANTORIX.MNU file");
    p.end(1, true);
  }

  // Read only after the files and menu have loaded, so /? shows its usage only when those loads
  // succeed, below the banner.
  const Options options = parseOptions(commandTail);
  if (options.help) showUsage(p);
  chooseStripLook(p, settings);
  // /D can only turn demo mode on; a demo mode already set stays.
  if (options.demo) p.status.demoMode = true;
  // Recording follows /R alone, and the File menu's check mark is set to match.
  p.status.recordingOn = options.recording;
  p.menu.setMenuItem(menucode::kFileMenu, menucode::kRecordingItem,
                     p.status.recordingOn ? menucode::kCheckedItem : menucode::kPlainItem, "");

  // The default layout: 4 servers with the sensor row at 23.
  p.status.maxServers = 4;
  p.status.sensorRow = 23;
  // Only when /H is given and the terminal accepts 43 rows do 8 servers and sensor row 42 apply; a
  // refused switch keeps the defaults.
  if (options.highResolution && m.setTextRows(43)) {
    p.status.maxServers = 8;
    p.status.sensorRow = 42;
  }

  m.console.setColours(7, 1);
  m.console.clear();
  // The page is cleared in the first pair of colours, then the second pair is left in force for
  // what is drawn next.
  m.console.setColours(0, 7);
  m.console.hideCursor();
  drawTitleBar(p);

  try {
    p.monitor.monitorLoop();
  } catch (const ProgramExit&) {
    // However the monitor ends (Alt+X, the exit command, an ending signal), the alert command hears it.
    p.alert.stopped();
    // Rethrown unchanged, so the caller still receives the exit status and message.
    throw;
  }
}

}  // namespace vx
