// The dump of a one-file screen file as help source: each screen's settings and its stored lines, with the
// markup that gives back the same cells.
#include <algorithm>
#include <optional>

#include "screen/screen_file.h"
#include "tools/help_colours.h"
#include "tools/help_source.h"

namespace vx::tools {

namespace {

void dumpLine(std::span<const TextCell> cells, int window, std::string& out) {
  std::size_t end = cells.size();
  while (end > 0 && cells[end - 1] == TextCell{' ', static_cast<std::uint8_t>(window)}) --end;
  // Blanks in one colour other than the window's reaching the end of the line become {fill}.
  std::size_t fillFrom = cells.size();
  if (end == cells.size() && end > 0 && cells[end - 1].ch == ' ') {
    fillFrom = end;
    while (fillFrom > 0 && cells[fillFrom - 1] == cells[end - 1]) --fillFrom;
  }
  const std::size_t emitEnd = std::min(end, fillFrom);
  // Blanks at the end of what is written would be lost to editors: those are written as {#32}.
  std::size_t trailingBlanks = emitEnd;
  while (trailingBlanks > 0 && cells[trailingBlanks - 1].ch == ' ') --trailingBlanks;

  out += '|';
  int current = window;
  auto setColour = [&](int attr) {
    if (attr == current) return;
    if (attr == window) out += "{/}";
    else if ((attr & 0x70) == (current & 0x70) && (attr & 0x80) == 0)
      out += "{" + std::string(colourName(attr)) + "}";
    else out += "{" + colourSpec(attr) + "}";
    current = attr;
  };
  for (std::size_t i = 0; i < emitEnd;) {
    const TextCell cell = cells[i];
    setColour(cell.attr);
    const bool plain = cell.ch >= 0x20 && cell.ch < 0x7F && !(cell.ch == ' ' && i >= trailingBlanks);
    if (plain) {
      out += cell.ch == '{' ? "{{" : std::string(1, static_cast<char>(cell.ch));
      ++i;
      continue;
    }
    std::size_t run = 1;
    while (i + run < emitEnd && run < 255 && cells[i + run] == cell) ++run;
    out += "{#" + std::to_string(cell.ch) + (run > 1 ? "*" + std::to_string(run) : "") + "}";
    i += run;
  }
  if (fillFrom < cells.size()) {
    setColour(cells[fillFrom].attr);
    out += "{fill}";
  }
  out += '\n';
}

}  // namespace

HelpDumpResult dumpHelpFile(std::span<const std::uint8_t> file) {
  HelpDumpResult result;
  const std::optional<ScreenDirectory> dir = readScreenDirectory(file);
  if (!dir) {
    result.fault = "the file is too short for its screen directory";
    return result;
  }
  std::string& out = result.text;
  out = "# VANTORIX help source (vxhelp)\n";
  for (int n = 0; n <= dir->count; ++n) {
    const std::uint32_t offset = dir->offsets[static_cast<std::size_t>(n)];
    if (n > 0 && offset == dir->offsets[0]) continue;  // a number without a screen of its own
    const HelpScreenResult read = readScreenAt(file, offset);
    if (!read.screen) {
      result.fault = "screen " + std::to_string(n) + ": " + read.fault;
      return result;
    }
    const HelpScreen& s = *read.screen;
    const ScreenHeader& h = s.header;
    const int helpLine = h.helpLine();
    out += "\nscreen " + std::to_string(n) + "\n";
    out += "  mode " + std::to_string(h.mode()) + "\n";
    out += "  frame " + std::to_string(h.frameStyle()) + "\n";
    out += "  shadow " + std::to_string(h.shadowStyle()) + "\n";
    out += "  effect " + std::to_string(h.effect()) + "\n";
    out += "  helpline " + (helpLine == 0 ? std::string("off") : helpLine == 1 ? "on" : std::to_string(helpLine)) + "\n";
    out += "  colour " + colourSpec(h.attribute) + "\n";
    out += "  area " + std::to_string(h.row) + " " + std::to_string(h.column) + " " + std::to_string(h.height) + " " +
           std::to_string(h.width) + "\n";
    for (int line = 0; line < s.storedLines; ++line)
      dumpLine(std::span<const TextCell>(s.cells).subspan(static_cast<std::size_t>(line) * h.width, h.width),
               h.attribute, out);
  }
  return result;
}

}  // namespace vx::tools
