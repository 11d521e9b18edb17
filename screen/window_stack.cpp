// WINSTACK: opening and closing windows in last-in, first-out order, the saved areas they cover, and text
// written relative to the top window.
#include "screen/window_stack.h"

#include <algorithm>

#include "platform/program_exit.h"

namespace vx {

namespace {

// Positions are fixed to the 25-line, 80-column layout every window is designed for.
constexpr int kLastRow = 25;
constexpr int kLastColumn = 80;

// base + num / 2, rounded half to even (num may be odd or negative).
int halfRoundedToEven(int base, int num) {
  const int floorHalf = num >= 0 ? num / 2 : -((-num + 1) / 2);
  if (num % 2 == 0) return base + floorHalf;
  const int low = base + floorHalf;  // the exact value is low + 0.5
  return low % 2 == 0 ? low : low + 1;
}

}  // namespace

WindowStack::Area WindowStack::clipToPage(Area area) const {
  const int top = std::max(area.row, 1);
  const int left = std::max(area.column, 1);
  const int bottom = std::min(area.row + area.height - 1, machine_.page.rows());
  const int right = std::min(area.column + area.width - 1, TextPage::kColumns);
  return Area{top, left, std::max(bottom - top + 1, 0), std::max(right - left + 1, 0)};
}

WindowStack::Area WindowStack::savedArea(const WindowRecord& w) const {
  Area area{w.row, w.column, w.height, w.width};
  switch (w.shadowStyle) {
    case 1: area = Area{w.row, w.column - 1, w.height + 1, w.width + 1}; break;
    case 2: area = Area{w.row, w.column, w.height + 1, w.width + 1}; break;
    case 3: area = Area{w.row - 1, w.column - 1, w.height + 1, w.width + 1}; break;
    case 4: area = Area{w.row - 1, w.column, w.height + 1, w.width + 1}; break;
    default: break;
  }
  return clipToPage(area);
}

void WindowStack::fillOnPage(int row, int column, int height, int width, int attribute, std::uint8_t character) {
  const Area on = clipToPage(Area{row, column, height, width});
  screen_.fillRect(on.row, on.column, on.height, on.width, attribute, character);
}

// Every open and close but the very first reads the BIOS video mode: only the 80-column text modes 2, 3 and 7
// are drawn on correctly.
void WindowStack::checkVideoMode() {
  if (!firstCallDone_) {
    firstCallDone_ = true;
    return;
  }
  const int mode = machine_.page.bios.videoMode;
  if (mode != 2 && mode != 3 && mode != 7) stop("Not a supported video mode.");
}

// Misuse of the stack ends the program with one console line; the screen is left as it is for the operator.
void WindowStack::stop(std::string_view message) {
  machine_.console.writeLine(message);
  endProgram(1, true);
}

void WindowStack::storeEncoded(int saveStart, std::span<const std::uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), saveBuffer_.begin() + 2 * static_cast<std::ptrdiff_t>(saveStart));
}

std::span<const std::uint8_t> WindowStack::encodedArea(const WindowRecord& w) const {
  const std::size_t first = 2 * static_cast<std::size_t>(std::max<int>(w.saveStart, 0));
  const std::size_t length = static_cast<std::size_t>(std::max(w.attrBytes, std::int16_t{0})) +
                             static_cast<std::size_t>(std::max(w.charBytes, std::int16_t{0}));
  if (first >= saveBuffer_.size()) return {};
  return std::span<const std::uint8_t>(saveBuffer_).subspan(first, std::min(length, saveBuffer_.size() - first));
}

void WindowStack::openWindow(int row, int column, int height, int width, int attribute, int frameStyle,
                             int shadowStyle, int effect) {
  checkVideoMode();
  if (windowCount_ >= kMaxWindows) stop("Too many windows.");

  // Every test looks at the row and column as given; the window moves up or left just far enough to fit, and
  // one more, and a shadow keeps it off the leftmost column and the bottom row.
  int r = row < 1 ? 1 : row;
  int c = column < 1 ? 1 : column;
  if (row + height > kLastRow + 1) r = kLastRow - height;
  if (column + width > kLastColumn + 1) c = kLastColumn - width;
  if (shadowStyle != 0) {
    if (c == 1) c = 2;
    if (row + height > kLastRow) r = kLastRow - height;
  }

  WindowRecord next = records_[static_cast<std::size_t>(windowCount_ + 1)];
  next.row = static_cast<std::int16_t>(r);
  next.column = static_cast<std::int16_t>(c);
  next.height = static_cast<std::int16_t>(height);
  next.width = static_cast<std::int16_t>(width);
  next.shadowStyle = static_cast<std::int16_t>(shadowStyle);

  const Area saved = savedArea(next);
  if (saved.cells() > kWorkCells) stop("Window too large to save the screen under it.");
  const std::span<TextCell> block = std::span<TextCell>(work_).first(static_cast<std::size_t>(saved.cells()));
  screen_.saveRect(saved.row, saved.column, saved.height, saved.width, block);
  const EncodedCells encoded = compressCells(block);
  const std::size_t words = (encoded.bytes.size() + 1) / 2;
  if (next.saveStart < 0 || static_cast<std::size_t>(next.saveStart) + words > kSaveBufferWords)
    stop("Window save area full: too many windows open at once.");
  storeEncoded(next.saveStart, encoded.bytes);
  next.attrBytes = static_cast<std::int16_t>(encoded.attrBytes);
  next.charBytes = static_cast<std::int16_t>(encoded.charBytes);
  next.attribute = static_cast<std::int16_t>(attribute);
  next.frameStyle = static_cast<std::int16_t>(frameStyle);

  ++windowCount_;
  records_[static_cast<std::size_t>(windowCount_)] = next;
  if (windowCount_ < kMaxWindows)
    records_[static_cast<std::size_t>(windowCount_ + 1)].saveStart =
        static_cast<std::int16_t>(next.saveStart + (encoded.attrBytes + encoded.charBytes) / 2 + 2);

  drawWindow(r, c, height, width, attribute, frameStyle, shadowStyle, effect);
}

void WindowStack::closeWindow() {
  checkVideoMode();
  if (windowCount_ == 0) stop("No window to remove.");
  const WindowRecord& w = top();
  const Area saved = savedArea(w);
  const std::size_t cells = std::min(static_cast<std::size_t>(saved.cells()), work_.size());
  const std::size_t decoded =
      expandCells(encodedArea(w), w.attrBytes, w.charBytes, std::span<TextCell>(work_).first(cells));
  screen_.restoreRect(saved.row, saved.column, saved.height, saved.width,
                           std::span<const TextCell>(work_).first(decoded));
  --windowCount_;
}

PcKey WindowStack::waitKey() {
  if (idleClosing_) return PcKey::character(keychar::kEsc);
  const std::optional<std::int64_t> deadline =
      idleLimitMs_ > 0 ? std::optional<std::int64_t>(machine_.monotonicMs() + idleLimitMs_) : std::nullopt;
  for (;;) {
    machine_.pumpInput();
    if (std::optional<PcKey> key = machine_.keys.pop()) return *key;
    // Whatever is due is done first; it may take a while, so the keys are looked at again after it.
    const std::optional<std::int64_t> due = timedWork_ ? timedWork_() : std::nullopt;
    machine_.pumpInput();
    if (std::optional<PcKey> key = machine_.keys.pop()) return *key;
    std::int64_t wait = due ? std::max<std::int64_t>(*due, 0) : -1;
    if (deadline) {
      const std::int64_t left = *deadline - machine_.monotonicMs();
      if (left <= 0) {
        idleClosing_ = true;
        return PcKey::character(keychar::kEsc);
      }
      wait = wait < 0 ? left : std::min(wait, left);
    }
    machine_.waitForInput(wait);
  }
}

void WindowStack::frameLabel(int position, std::string_view text) {
  const WindowRecord& w = top();
  const int n = static_cast<int>(text.size());
  const int bottom = w.row + w.height - 1;
  const int centred = halfRoundedToEven(w.column, w.width - n);
  const int alongSide = halfRoundedToEven(w.row, w.height - n);
  Screen& s = screen_;
  switch (position) {
    case 1: s.printAt(w.row, w.column + 2, w.attribute, text); break;
    case 2: s.printAt(w.row, centred, w.attribute, text); break;
    case 3: s.printAt(w.row, w.column + w.width - n - 2, w.attribute, text); break;
    case 4: s.printAt(bottom, w.column + 2, w.attribute, text); break;
    case 5: s.printAt(bottom, centred, w.attribute, text); break;
    case 6: s.printAt(bottom, w.column + w.width - n - 2, w.attribute, text); break;
    case 7: s.printDown(alongSide, w.column, w.attribute, text); break;
    case 8: s.printDown(alongSide, w.column + w.width - 1, w.attribute, text); break;
    default: break;
  }
}

void WindowStack::printInWindow(int rowOffset, int columnOffset, int attribute, std::string_view text) {
  screen_.printAt(top().row + rowOffset, top().column + columnOffset, attribute, text);
}

void WindowStack::writeInWindow(int rowOffset, int columnOffset, std::string_view text) {
  printInWindow(rowOffset, columnOffset, top().attribute, text);
}

void WindowStack::centreInWindow(int rowOffset, int attribute, std::string_view text) {
  const int n = static_cast<int>(text.size());
  screen_.printAt(top().row + rowOffset, halfRoundedToEven(top().column, top().width - n), attribute, text);
}

}  // namespace vx
