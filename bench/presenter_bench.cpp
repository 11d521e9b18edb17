// The terminal presenter: bytes sent and time for a one-cell change, for a page where every cell changed,
// and for a full repaint (after a resize or a shell) of an 80x25 page, on a pseudo-terminal.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/pty_capture.h"
#include "platform/terminal/presenter.h"

namespace vx {
namespace {

// A monitor-like page: title bar, panels in several colours, text everywhere.
void fillMonitorPage(TextPage& page) {
  page.clear(0x17);
  const std::string title = "  VANTORIX  File  Options  Sensors";
  for (int c = 1; c <= 80; ++c) {
    page.setCell(1, c, TextCell{static_cast<std::uint8_t>(c <= int(title.size()) ? title[c - 1] : ' '), 0x70});
  }
  for (int r = 3; r <= 24; ++r) {
    for (int c = 2; c <= 79; ++c) {
      const auto ch = static_cast<std::uint8_t>(r % 5 == 0 ? 0xC4 : '0' + (r * c) % 10);
      const auto attr = static_cast<std::uint8_t>(c < 14 ? 0x3E : (c % 13 == 0 ? 0x2F : 0x1F));
      page.setCell(r, c, TextCell{ch, attr});
    }
  }
  page.bios.cursorStartLine |= BiosData::kCursorHiddenBit;
}

enum class Change { kOneCell, kEveryCell, kRepaint };

void presentFrames(benchmark::State& state, Change change) {
  bench::CapturedPresenter terminal;
  if (!terminal.usable(state)) return;
  bench::PtyCapture& pty = terminal.pty;
  Presenter& presenter = terminal.presenter;
  TextPage page;
  fillMonitorPage(page);
  presenter.present(page);
  pty.sync();
  const long before = pty.bytes();
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    switch (change) {
      case Change::kOneCell:
        page.setCell(12, 40, TextCell{static_cast<std::uint8_t>(flip ? '7' : '8'), 0x1E});
        break;
      case Change::kEveryCell:
        for (int r = 1; r <= 25; ++r) {
          for (int c = 1; c <= 80; ++c) {
            TextCell cell = page.cell(r, c);
            cell.ch = static_cast<std::uint8_t>(flip ? cell.ch + 1 : cell.ch - 1);
            page.setCell(r, c, cell);
          }
        }
        break;
      case Change::kRepaint:
        presenter.repaintAll();
        break;
    }
    presenter.present(page);
  }
  pty.sync();
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(pty.bytes() - before), benchmark::Counter::kAvgIterations);
}

void BM_PresentOneCellChange(benchmark::State& state) { presentFrames(state, Change::kOneCell); }
void BM_PresentEveryCellChanged(benchmark::State& state) { presentFrames(state, Change::kEveryCell); }
void BM_PresentFullRepaint(benchmark::State& state) { presentFrames(state, Change::kRepaint); }

BENCHMARK(BM_PresentOneCellChange);
BENCHMARK(BM_PresentEveryCellChanged);
BENCHMARK(BM_PresentFullRepaint);

}  // namespace
}  // namespace vx
