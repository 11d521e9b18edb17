#include "screen/help_viewer.h"

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "screen/screen_file.h"

namespace vx {

namespace {

// A screen file larger than this is read only this far; screens past it are refused as missing.
constexpr std::size_t kScreenFileReadLimit = 1 << 22;

std::string trimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return trimRight(text.substr(first));
}

bool holdsPath(std::string_view name) { return name.find_first_of("\\/") != std::string_view::npos; }

// The help line's own text in a scrolling screen: up arrow, down arrow, page keys.
constexpr std::string_view kScrollKeys = "\x18, \x19, PgUp, PgDn";

}  // namespace

std::string HelpViewer::helpFilePath(int screenNumber, const HelpSource& source) {
  const std::string name = source.perScreenFiles != 0
                               ? std::to_string(std::max(screenNumber, 0)) + trimBlanks(source.extension)
                               : trimBlanks(source.fileName);
  if (holdsPath(name)) return name;
  return trimRight(source.directory) + name;
}

void HelpViewer::showLines(const HelpScreen& screen, int offset) {
  const ScreenHeader& h = screen.header;
  for (int line = 1; line <= h.height; ++line) {
    if (offset + line <= screen.storedLines)
      screen_.restoreRow(line, offset + line, h.row, h.column, h.width, screen.cells);
    else
      screen_.fillRect(h.row + line - 1, h.column, 1, h.width, h.attribute, ' ');
  }
}

int HelpViewer::showHelp(int screenNumber, const HelpSource& source) {
  // A negative screen number shows screen 0, as a number past the directory does.
  const int n = std::max(screenNumber, 0);
  std::vector<std::uint8_t> bytes;
  const files::FileStatus status = files::readWhole(helpFilePath(n, source), bytes, kScreenFileReadLimit);
  if (!status.ok()) {
    status_.lastExitKey = static_cast<std::int16_t>(-status.dosError);
    return -1;
  }
  const HelpScreenResult read = readHelpScreen(bytes, n, source.perScreenFiles == 0);
  if (!read.screen) {
    status_.lastExitKey = -kInvalidData;
    return -1;
  }
  const HelpScreen& screen = *read.screen;
  const ScreenHeader& header = screen.header;
  const int mode = header.mode();
  const bool framed = mode == 0 || mode == 1;
  int frame = framed ? header.frameStyle() : 0;

  // The window: the text area, grown by the frame in modes 0 and 1 and by two rows for the help line.
  int row = header.row, column = header.column, height = header.height, width = header.width;
  if (framed) {
    row -= 1;
    column -= 1;
    height += 2;
    width += 2;
  }
  if (header.helpLine() != 0) height += 2;
  if (row < 1 || column < 1 || row + height - 1 > machine_.page.rows() || column + width - 1 > TextPage::kColumns) {
    status_.lastExitKey = -kInvalidData;
    return -1;
  }

  // No cursor on a help screen: a field that called for help shows its own again when it is redrawn.
  machine_.console.hideCursor();
  const bool inWindow = source.inWindow != 0;
  if (inWindow)
    windows_.openWindow(row, column, height, width, header.attribute, frame, header.shadowStyle(), header.effect());
  else
    windows_.drawWindow(row, column, height, width, header.attribute, frame, header.shadowStyle(), header.effect());

  if (header.helpLine() != 0) {
    // The separator: the window's background with a bright foreground of the same colour (light grey on black).
    const int background = splitAttribute(header.attribute).background;
    const int separatorAttr = attributeWithFlags(background, background, 1, 0);
    const bool sideLines = (frame >= 1 && frame <= 8) || (frame >= 13 && frame <= 15);
    const int separatorColumn = sideLines ? column + 1 : column;
    // The bare modes 2 and 3 have no frame to span: their separator is as wide as the window.
    const int separatorLength = sideLines || !framed ? header.width : header.width + 2;
    screen_.printAt(row + height - 3, separatorColumn, separatorAttr,
                         std::string(static_cast<std::size_t>(separatorLength), '\xC4'));
    screen_.printAt(row + height - 2, column + 3, header.attribute, "ESC - Cancel");
    if (mode == 1) screen_.printAt(row + height - 2, column + width - 19, header.attribute, kScrollKeys);
  }
  showLines(screen, 0);

  if (mode == 1) {
    const int lastOffset = std::max(0, screen.storedLines - header.height);
    int offset = 0;
    for (;;) {
      const PcKey key = windows_.waitKey();
      if ((!key.extended && key.code == keychar::kEsc) || (key.extended && key.code == scan::kF1)) {
        if (inWindow) windows_.closeWindow();
        status_.lastExitKey = 0;
        return 1;
      }
      if (!key.extended) continue;
      switch (key.code) {
        case scan::kUp: if (offset > 0) --offset; break;
        case scan::kDown: if (offset < lastOffset) ++offset; break;
        case scan::kPgUp: if (offset > 0) offset = std::max(0, offset - header.height); break;
        case scan::kPgDn: if (offset < lastOffset) offset = std::min(lastOffset, offset + header.height); break;
        case scan::kHome: offset = 0; break;
        case scan::kEnd: offset = lastOffset; break;
        default: continue;  // any other key: nothing, not even a redraw
      }
      showLines(screen, offset);
    }
  }

  if (inWindow) {
    for (;;) {
      const PcKey key = windows_.waitKey();
      if ((!key.extended && key.code == keychar::kEsc) || (key.extended && key.code == scan::kF1)) break;
    }
    windows_.closeWindow();
  }
  status_.lastExitKey = 0;
  return 0;
}

}  // namespace vx
