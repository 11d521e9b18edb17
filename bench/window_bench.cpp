// Opening and closing windows: the save, encode, draw, decode and restore of one full-screen window.
#include <benchmark/benchmark.h>

#include <random>

#include "core/program.h"
#include "platform/headless/headless_machine.h"

namespace vx {
namespace {

void fillPage(TextPage& page, bool busy) {
  std::mt19937 rng(25);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      page.setCell(r, c, busy ? TextCell{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())}
                              : TextCell{static_cast<std::uint8_t>(c % 3 == 0 ? 'x' : ' '), 0x1F});
}

// A framed, shadowed window over the whole screen, drawn at once; arg 0 is a monitor-like page, arg 1 a page where
// no two neighbouring cells agree (the worst case for the encoding).
void BM_OpenCloseFullScreenWindow(benchmark::State& state) {
  HeadlessMachine machine;
  Program program(machine);
  fillPage(machine.page, state.range(0) == 1);
  for (auto _ : state) {
    program.windows.openWindow(1, 1, 25, 80, 0x1F, 2, 2, 0);
    program.windows.closeWindow();
    benchmark::DoNotOptimize(machine.page.byteAt(0));
  }
}
BENCHMARK(BM_OpenCloseFullScreenWindow)->Arg(0)->Arg(1);

}  // namespace
}  // namespace vx
