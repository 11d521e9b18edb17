#pragma once
// WINSTACK: the stack of open windows. Opening saves the cells the window and its shadow will cover, run-length
// encoded into one fixed store; closing the top window puts them back exactly. Drawing windows (fill, frame,
// shadow, opening effect) lives here too.
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "platform/text_page.h"
#include "screen/screen.h"

namespace vx {

struct WindowRecord {
  std::int16_t row = 0, column = 0, height = 0, width = 0, attribute = 0, frameStyle = 0, shadowStyle = 0,
               saveStart = 0, charBytes = 0, attrBytes = 0;
};

// Run-length encoding of a block of cells: the attribute stream (marker 08h), then the character stream
// (marker 1Ah); a run is marker, value, 16-bit little-endian length.
struct EncodedCells {
  std::vector<std::uint8_t> bytes;  // attribute stream followed by character stream
  int attrBytes = 0;
  int charBytes = 0;
};
EncodedCells compressCells(std::span<const TextCell> block);
// Decodes into out; returns the number of cells whose attribute and character were both given (never writes
// past out, never reads past data).
std::size_t expandCells(std::span<const std::uint8_t> data, int attrBytes, int charBytes, std::span<TextCell> out);

class WindowStack {
 public:
  static constexpr int kMaxWindows = 30;
  static constexpr int kSaveBufferWords = 16001;
  static constexpr int kWorkCells = 2049;

  WindowStack(Machine& machine, Screen& screen) : machine_(machine), screen_(screen) {}

  void openWindow(int row, int column, int height, int width, int attribute, int frameStyle, int shadowStyle,
                  int effect);
  void closeWindow();
  void frameLabel(int position, std::string_view text);
  void printInWindow(int rowOffset, int columnOffset, int attribute, std::string_view text);
  void writeInWindow(int rowOffset, int columnOffset, std::string_view text);
  void centreInWindow(int rowOffset, int attribute, std::string_view text);

  // Window drawing, without adjusting, saving or pushing anything.
  void drawWindow(int row, int column, int height, int width, int attribute, int frameStyle, int shadowStyle,
                  int effect);
  void drawFrame(int row, int column, int height, int width, int attribute, int frameStyle);
  void drawShadow(int row, int column, int height, int width, int shadowStyle);

  // The key wait of every window. While it waits, the timed work is done whenever it is due. With an idle
  // limit, a window that gets no key for that long is handed Esc, and so is every window that waits after it
  // until the last window is closed: all of them close as Esc closes them, nothing saved. A key restarts the
  // wait.
  PcKey waitKey();
  // The work done under the windows (the program hands it in); none: the windows only wait.
  void setTimedWork(TimedWork work) { timedWork_ = std::move(work); }
  const TimedWork& timedWork() const { return timedWork_; }
  // 0: windows wait for their keys without limit.
  void setIdleLimit(std::int64_t limit_ms) { idleLimitMs_ = limit_ms; }
  // The windows left idle have all closed: the next window waits for its key again.
  void endIdleClose() { idleClosing_ = false; }

  int windowCount() const { return windowCount_; }
  const WindowRecord& top() const { return records_[static_cast<std::size_t>(windowCount_)]; }
  // The screen the windows are drawn on.
  Screen& screen() { return screen_; }

 private:
  // A rectangle of cells, 1-based; clipped to the page before any cell is touched.
  struct Area {
    int row = 0, column = 0, height = 0, width = 0;
    int cells() const { return height > 0 && width > 0 ? height * width : 0; }
  };
  Area clipToPage(Area area) const;
  // The window plus the strip its shadow covers, as far as it lies on the page.
  Area savedArea(const WindowRecord& record) const;
  // fillRect of the part of a rectangle that lies on the page.
  void fillOnPage(int row, int column, int height, int width, int attribute, std::uint8_t character);
  void checkVideoMode();
  [[noreturn]] void stop(std::string_view message);
  void storeEncoded(int saveStart, std::span<const std::uint8_t> bytes);
  std::span<const std::uint8_t> encodedArea(const WindowRecord& record) const;

  Machine& machine_;
  Screen& screen_;
  TimedWork timedWork_;
  std::int64_t idleLimitMs_ = 0;
  bool idleClosing_ = false;  // windows left idle are closing, until the scope that opened them ends
  std::array<WindowRecord, kMaxWindows + 1> records_{};
  int windowCount_ = 0;
  bool firstCallDone_ = false;
  std::uint8_t customFrameChar_ = ' ';
  // SaveBuffer, words 0 to 16,000, held as their bytes in PC order (word k is bytes 2k and 2k + 1, low first).
  std::array<std::uint8_t, 2 * kSaveBufferWords> saveBuffer_{};
  std::array<TextCell, kWorkCells> work_{};
};

// The span of one use of the windows (a menu with its dialogs): an idle close goes on to its end, and ends with it.
class IdleCloseScope {
 public:
  explicit IdleCloseScope(WindowStack& windows) : windows_(windows) {}
  ~IdleCloseScope() { windows_.endIdleClose(); }
  IdleCloseScope(const IdleCloseScope&) = delete;
  IdleCloseScope& operator=(const IdleCloseScope&) = delete;

 private:
  WindowStack& windows_;
};

}  // namespace vx
