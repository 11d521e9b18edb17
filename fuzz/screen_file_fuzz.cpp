// Fuzzes the screen file reader of the help viewer: the first byte picks the screen number (-8 to 247) and the
// form; the rest is the file. Whatever the bytes, a screen comes back within the working storage or not at all.
#include <cstddef>
#include <cstdint>
#include <span>

#include "screen/screen_file.h"

namespace {

void check(const vx::HelpScreenResult& read) {
  if (!read.screen) return;
  const vx::HelpScreen& s = *read.screen;
  const vx::ScreenHeader& h = s.header;
  if (h.width < 1 || h.height < 1) __builtin_trap();
  if (s.storedLines < 0 || s.storedLines > h.lines) __builtin_trap();
  if (s.cells.size() != static_cast<std::size_t>(s.storedLines) * h.width) __builtin_trap();
  if (s.cells.size() > vx::kHelpCells) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int screenNumber = static_cast<int>(data[0]) - 8;
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  check(vx::readHelpScreen(file, screenNumber, true));
  check(vx::readHelpScreen(file, screenNumber, false));
  if (const auto dir = vx::readScreenDirectory(file)) {
    if (dir->offsets.size() != static_cast<std::size_t>(dir->count) + 1) __builtin_trap();
    for (std::size_t n = 0; n < dir->offsets.size() && n < 64; ++n) check(vx::readScreenAt(file, dir->offsets[n]));
  }
  return 0;
}
