#include "core/server_panel.h"

#include <algorithm>
#include <string>

#include "common/alert.h"
#include "common/numbers.h"
#include "common/volume_row.h"
#include "screen/strip.h"

namespace vx {

namespace {

constexpr int kLastColumn = 80;

// What of text written from column fits on the row: the rest would run onto the next row.
std::string_view withinRow(int column, std::string_view text) {
  const int room = kLastColumn + 1 - column;
  return room <= 0 ? std::string_view() : text.substr(0, static_cast<std::size_t>(room));
}

// Labels and figures go out as console text: cursor placed and hidden, colours set, text written.
void consoleText(PanelOutput out, int row, int column, std::uint8_t attr, std::string_view text) {
  out.console.locate(row, column);
  out.console.hideCursor();
  out.console.setAttribute(attr);
  out.console.write(withinRow(column, text));
}

void pageText(PanelOutput out, int row, int column, std::uint8_t attr, std::string_view text) {
  out.screen.printAt(row, column, attr, withinRow(column, text));
}

// What a strip shows; the wording of the alert command's lines.
const char* levelWord(StripState kind) { return kind == StripState::kAlarm ? "alarm" : "warning"; }

ItemState itemState(StripState kind) {
  return kind == StripState::kAlarm     ? ItemState::Alarm
         : kind == StripState::kWarning ? ItemState::Warning
                                        : ItemState::Normal;
}

// A volume half-strip: alarm tested before warning, strictly below the threshold. A total of 0 leaves the
// ratio undefined: that half stays normal and counts nothing. The half is added to `items` when given:
// "FS1 SYS disk space alarm: free 0.08, alarm below 0.12".
int judgeHalf(Screen& screen, int row, int column, double free, double total, float alarm, float warning,
              const std::string& key, const std::string& what, std::vector<AlertItem>* items) {
  StripState kind = StripState::kNormal;
  float threshold = 0;
  std::string figures;
  if (total != 0) {
    const auto ratio = static_cast<float>(roundTo(free / total, -2));
    figures = "free " + alertRatio(ratio);
    if (alarm > ratio) {
      kind = StripState::kAlarm;
      threshold = alarm;
    } else if (warning > ratio) {
      kind = StripState::kWarning;
      threshold = warning;
    }
  }
  if (kind != StripState::kNormal) drawStrip(screen, row, column, 6, kind);
  if (items != nullptr) {
    if (kind != StripState::kNormal)
      figures += std::string(", ") + levelWord(kind) + " below " + alertNumber(threshold, 4);
    items->push_back(AlertItem{key, what, ItemKind::VolumeHalf, itemState(kind), figures, {}});
  }
  return kind == StripState::kNormal ? 0 : 1;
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

int drawVolume(PanelOutput out, const PanelFigures& f, const VolumeInfo& vol, int number, bool netWare3,
               std::vector<AlertItem>* items) {
  if (!volumeThere(vol)) return 0;
  const std::string name = volumeName(vol);
  const int R = f.rowBase;
  const SettingsRecord& s = *f.settings;
  int breaches = 0;
  const int column = volumeColumn(number);
  const std::string what = alertName(name);
  // Its items are keyed by the volume's number, which no other volume of the server has.
  const std::string key = "volume " + std::to_string(number);

  out.screen.printAt(R + 1, column, kNameRestAttr, std::string(12, ' '));
  const int offset = (12 - static_cast<int>(name.size())) / 2;  // a name longer than 12 starts left of the block
  pageText(out, R + 1, column + offset, kNameRestAttr, name);
  drawStrip(out.screen, R + 4, column, 12, StripState::kNormal);

  // Byte counts in double: volumes of 2 GB and more show their full figure, or its short form where the row's
  // figures do not fit the block.
  const double freeMb = megabytes(vol.freeBlocks, vol.blockSize);
  const double totalMb = megabytes(vol.totalBlocks, vol.blockSize);
  const auto entries = [&](std::int32_t n) { return netWare3 ? std::nullopt : std::optional<std::int64_t>(n); };
  const VolumeRowText freeRow = volumeRowText(entries(vol.freeDirEntries), freeMb);
  const VolumeRowText totalRow = volumeRowText(entries(vol.totalDirEntries), totalMb);
  if (netWare3) {
    out.screen.printAt(R + 2, column, kFigureAttr, freeRow.entries);
    out.screen.printAt(R + 3, column, kFigureAttr, totalRow.entries);
  } else {
    consoleText(out, R + 2, column, kFigureAttr, freeRow.entries);
    consoleText(out, R + 3, column, kFigureAttr, totalRow.entries);
    breaches += judgeHalf(out.screen, R + 4, column, vol.freeDirEntries, vol.totalDirEntries, s.dirEntriesAlarm,
                          s.dirEntriesWarning, key + " directory entries", what + " directory entries", items);
  }

  const int mbColumn = netWare3 ? column + 3 : column + 6;
  consoleText(out, R + 2, mbColumn, kFigureAttr, freeRow.space);
  consoleText(out, R + 3, mbColumn, kFigureAttr, totalRow.space);
  breaches += judgeHalf(out.screen, R + 4, column + 6, vol.freeBlocks, vol.totalBlocks, s.diskSpaceAlarm, s.diskSpaceWarning,
                        key + " disk space", what + " disk space", items);
  return breaches;
}

}  // namespace

void drawPanelNameRow(PanelOutput out, const PanelFigures& f, std::uint8_t attr) {
  const int row = f.rowBase + 1;
  out.screen.printAt(row, 2, attr, std::string(13, ' '));
  pageText(out, row, 2, attr, f.name);
  consoleText(out, row, 12, attr, formatPicture(f.connectionsInUse, Picture::Int3));
}

int drawPanelBody(PanelOutput out, const PanelFigures& f, bool netWare3, std::vector<AlertItem>* items) {
  const int R = f.rowBase;
  const SettingsRecord& s = *f.settings;
  int breaches = 0;

  // A server that does not answer is an alarm. Otherwise the average strictly above the threshold; alarm
  // before warning. No average yet compares as 0.
  const bool answers = f.connectionsInUse >= 0;
  const std::int16_t avg = f.avg.value_or(0);
  const StripState cpu = !answers || avg > s.cpuAlarm ? StripState::kAlarm
                         : avg > s.cpuWarning         ? StripState::kWarning
                                                      : StripState::kNormal;
  drawStrip(out.screen, R + 4, 2, 13, cpu);
  if (cpu != StripState::kNormal) ++breaches;
  if (items != nullptr) {
    AlertItem server{"", f.label, ItemKind::Server, answers ? itemState(cpu) : ItemState::NotAnswering, {}, {}};
    if (answers && cpu != StripState::kNormal) {
      const float threshold = cpu == StripState::kAlarm ? s.cpuAlarm : s.cpuWarning;
      server.detail = "average " + std::to_string(avg) + ", " + levelWord(cpu) + " above " + alertNumber(threshold, 2);
    }
    items->push_back(server);
  }

  out.screen.printAt(R + 2, 2, kFigureAttr, std::string(13, ' '));
  consoleText(out, R + 2, 2, kFigureAttr, " Util:");
  out.console.write(netWare3 || !f.u ? "  -" : formatPicture(*f.u, Picture::Int3));

  out.screen.printAt(R + 3, 2, kFigureAttr, std::string(13, ' '));
  consoleText(out, R + 3, 2, kFigureAttr, "  Avg:");
  out.console.write(netWare3 || !f.avg ? "  -" : formatPicture(*f.avg, Picture::Int3));

  // A volume that is not there leaves a blank block, and the columns beside it that a long name (13 to 16
  // characters) took are background again. The blanks go first, so the long name of a neighbour drawn after
  // them is never cut.
  for (int v = 0; v < 5; ++v) {
    if (volumeThere((*f.volumes)[static_cast<std::size_t>(v)])) continue;
    const int column = volumeColumn(v);
    const int from = std::max(column - 2, 15);  // the server block keeps its connections figure
    pageText(out, R + 1, from, kBackgroundAttr, std::string(static_cast<std::size_t>(column + 14 - from), ' '));
    for (int row = R + 2; row <= R + 4; ++row) out.screen.printAt(row, column, kBackgroundAttr, std::string(12, ' '));
  }
  for (int v = 0; v < 5; ++v)
    breaches += drawVolume(out, f, (*f.volumes)[static_cast<std::size_t>(v)], v, netWare3, items);
  return breaches;
}

int drawServerPanel(PanelOutput out, PanelFigures f, const std::function<bool(PanelFigures&)>& poll,
                    std::vector<AlertItem>* items) {
  drawPanelNameRow(out, f, kNameBusyAttr);
  // The busy row is seen while the server answers.
  const bool netWare3 = poll(f);
  const int breaches = drawPanelBody(out, f, netWare3, items);
  drawPanelNameRow(out, f, kNameRestAttr);
  return breaches;
}

}  // namespace vx
