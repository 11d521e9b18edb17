#include "core/server_panel.h"

#include <string>

#include "common/alert.h"
#include "common/numbers.h"
#include "core/monitor.h"
#include "core/program.h"

namespace vx {

namespace {

enum class Strip { Normal, Warning, Alarm };

void drawStrip(Program& p, int row, int column, int width, Strip kind) {
  const auto count = static_cast<std::size_t>(width);
  switch (kind) {
    case Strip::Normal: p.screen.printAt(row, column, kStripNormalAttr, std::string(count, ' ')); break;
    case Strip::Warning:
      p.screen.printAt(row, column, kStripWarningAttr, std::string(count, static_cast<char>(kFullBlock)));
      break;
    case Strip::Alarm: p.screen.printAt(row, column, kStripAlarmAttr, std::string(count, ' ')); break;
  }
}

// Labels and figures go out as console text: cursor placed and hidden, colours set, text written.
void consoleText(Program& p, int row, int column, std::uint8_t attr, std::string_view text) {
  Console& console = p.machine.console;
  console.locate(row, column);
  console.hideCursor();
  console.setAttribute(attr);
  console.write(text);
}

// What a strip shows; the wording of the alert command's lines.
const char* levelWord(Strip kind) { return kind == Strip::Alarm ? "alarm" : "warning"; }

// The panel's server in the alert command's lines.
std::string serverLabel(const PanelFigures& f) { return f.name.empty() ? "(no name)" : std::string(f.name); }

// A volume half-strip: alarm tested before warning, strictly below the threshold. A total of 0 leaves the
// ratio undefined: that half stays normal and counts nothing. A breach adds its line to `trouble` when given:
// "FS1 SYS disk space alarm: free 0.08, alarm below 0.12".
int judgeHalf(Program& p, int row, int column, double free, double total, float alarm, float warning,
              const std::string& what, std::vector<std::string>* trouble) {
  if (total == 0) return 0;
  const auto ratio = static_cast<float>(roundTo(free / total, -2));
  Strip kind = Strip::Normal;
  float threshold = 0;
  if (alarm > ratio) {
    kind = Strip::Alarm;
    threshold = alarm;
  } else if (warning > ratio) {
    kind = Strip::Warning;
    threshold = warning;
  } else {
    return 0;
  }
  drawStrip(p, row, column, 6, kind);
  if (trouble != nullptr) {
    trouble->push_back(what + " " + levelWord(kind) + ": free " + alertRatio(ratio) + ", " + levelWord(kind) +
                       " below " + alertNumber(threshold, 4));
  }
  return 1;
}

std::string volumeName(const VolumeInfo& v) {
  std::string name(v.name.data(), v.name.size());
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return trimRight(name.substr(first));
}

// A volume slot nothing filled: a name of zero bytes or of blanks.
bool volumeThere(const VolumeInfo& vol) {
  const std::string name = volumeName(vol);
  return !name.empty() && name[0] != '\0';
}

int drawVolume(Program& p, const PanelFigures& f, const VolumeInfo& vol, int column, bool netWare3,
               std::vector<std::string>* trouble) {
  if (!volumeThere(vol)) return 0;
  const std::string name = volumeName(vol);
  const int R = f.rowBase;
  const SettingsRecord& s = *f.settings;
  int breaches = 0;
  const std::string what = serverLabel(f) + " " + name;

  p.screen.printAt(R + 1, column, kNameRestAttr, std::string(12, ' '));
  const int offset = (12 - static_cast<int>(name.size())) / 2;  // a name longer than 12 starts left of the block
  p.screen.printAt(R + 1, column + offset, kNameRestAttr, name);
  drawStrip(p, R + 4, column, 12, Strip::Normal);

  if (netWare3) {
    p.screen.printAt(R + 2, column, kFigureAttr, " --");
    p.screen.printAt(R + 3, column, kFigureAttr, " --");
  } else {
    consoleText(p, R + 2, column, kFigureAttr, formatPicture(vol.freeDirEntries, Picture::Int5Blank));
    consoleText(p, R + 3, column, kFigureAttr, formatPicture(vol.totalDirEntries, Picture::Int5Blank));
    breaches += judgeHalf(p, R + 4, column, vol.freeDirEntries, vol.totalDirEntries, s.dirEntriesAlarm,
                          s.dirEntriesWarning, what + " directory entries", trouble);
  }

  // Byte counts in double: volumes of 2 GB and more show their full figure.
  const double freeMb = megabytes(vol.freeBlocks, vol.blockSize);
  const double totalMb = megabytes(vol.totalBlocks, vol.blockSize);
  const Picture picture = netWare3 ? Picture::Thousands9 : Picture::Fixed6;
  const int mbColumn = netWare3 ? column + 3 : column + 6;
  consoleText(p, R + 2, mbColumn, kFigureAttr, formatPicture(freeMb, picture));
  consoleText(p, R + 3, mbColumn, kFigureAttr, formatPicture(totalMb, picture));
  breaches += judgeHalf(p, R + 4, column + 6, vol.freeBlocks, vol.totalBlocks, s.diskSpaceAlarm, s.diskSpaceWarning,
                        what + " disk space", trouble);
  return breaches;
}

}  // namespace

void drawPanelNameRow(Program& p, const PanelFigures& f, std::uint8_t attr) {
  const int row = f.rowBase + 1;
  p.screen.printAt(row, 2, attr, std::string(13, ' '));
  p.screen.printAt(row, 2, attr, f.name);
  consoleText(p, row, 12, attr, formatPicture(f.connectionsInUse, Picture::Int3));
}

int drawPanelBody(Program& p, const PanelFigures& f, bool netWare3, std::vector<std::string>* trouble) {
  const int R = f.rowBase;
  const SettingsRecord& s = *f.settings;
  int breaches = 0;

  // Average strictly above the threshold; alarm before warning. No average yet compares as 0.
  const std::int16_t avg = f.avg.value_or(0);
  const Strip cpu = avg > s.cpuAlarm ? Strip::Alarm : avg > s.cpuWarning ? Strip::Warning : Strip::Normal;
  drawStrip(p, R + 4, 2, 13, cpu);
  if (cpu != Strip::Normal) {
    ++breaches;
    if (trouble != nullptr) {
      const float threshold = cpu == Strip::Alarm ? s.cpuAlarm : s.cpuWarning;
      trouble->push_back(serverLabel(f) + " CPU " + levelWord(cpu) + ": average " + std::to_string(avg) + ", " +
                         levelWord(cpu) + " above " + alertNumber(threshold, 2));
    }
  }

  p.screen.printAt(R + 2, 2, kFigureAttr, std::string(13, ' '));
  consoleText(p, R + 2, 2, kFigureAttr, " Util:");
  p.machine.console.write(netWare3 || !f.u ? "  -" : formatPicture(*f.u, Picture::Int3));

  p.screen.printAt(R + 3, 2, kFigureAttr, std::string(13, ' '));
  consoleText(p, R + 3, 2, kFigureAttr, "  Avg:");
  p.machine.console.write(netWare3 || !f.avg ? "  -" : formatPicture(*f.avg, Picture::Int3));

  // A volume that is not there leaves a blank block. The blanks go first, so the long name of a neighbour drawn
  // after them is never cut.
  for (int v = 0; v < 5; ++v) {
    if (volumeThere((*f.volumes)[static_cast<std::size_t>(v)])) continue;
    for (int row = R + 1; row <= R + 4; ++row)
      p.screen.printAt(row, volumeColumn(v), kBackgroundAttr, std::string(12, ' '));
  }
  for (int v = 0; v < 5; ++v)
    breaches += drawVolume(p, f, (*f.volumes)[static_cast<std::size_t>(v)], volumeColumn(v), netWare3, trouble);
  return breaches;
}

int drawServerPanel(Program& p, const PanelFigures& f, std::vector<std::string>* trouble) {
  drawPanelNameRow(p, f, kNameBusyAttr);
  // The busy row is seen while the server answers the version requests.
  p.machine.presentSoon();
  const bool netWare3 = p.nw.isNetWare3();
  const int breaches = drawPanelBody(p, f, netWare3, trouble);
  drawPanelNameRow(p, f, kNameRestAttr);
  p.machine.presentSoon();
  return breaches;
}

}  // namespace vx
