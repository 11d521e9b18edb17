// The demo monitor on the real presenter: terminal bytes, changed cells and CPU time per pass at 80x25 into a
// pseudo-terminal; and the CPU the real program uses while it sits in its refresh wait.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/pty_capture.h"
#include "core/program.h"
#include "core/startup.h"
#include "platform/headless/headless_machine.h"
#include "platform/terminal/presenter.h"

namespace vx {
namespace {

int changedCells(const TextPage& a, const TextPage& b) {
  int n = 0;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) n += a.cell(r, c) == b.cell(r, c) ? 0 : 1;
  return n;
}

// The terminals a pass is presented on (the second argument): xterm-256color in colour, vt100 (no colours:
// strips by shape, reverse video and bold), xterm-256color with NO_COLOR, xterm-256color with
// VANTORIX_STRIPS=shapes.
struct BenchTerminal {
  const char* type;
  bool noColour;
  const char* strips;
};
constexpr BenchTerminal kTerminals[] = {
    {"xterm-256color", false, nullptr}, {"vt100", false, nullptr}, {"xterm-256color", true, nullptr},
    {"xterm-256color", false, "shapes"}};

// One iteration is one monitor pass in demo mode, drawn on the headless page and presented on the real
// presenter at the refresh wait, as the terminal machine does. Argument 0 leaves the presenter out, which
// shows what the drawing alone costs.
void BM_DemoMonitorPass(benchmark::State& state) {
  const bool presenting = state.range(0) != 0;
  const BenchTerminal& kind = kTerminals[state.range(1)];
  bench::CapturedPresenter terminal(kind.type, kind.noColour);
  if (!terminal.usable(state)) return;
  bench::PtyCapture& pty = terminal.pty;
  Presenter& presenter = terminal.presenter;
  HeadlessMachine m;
  Program p(m);
  p.status.demoMode = true;
  p.store.settings = SettingsRecord{0.25F, 0.25F, 0.12F, 0.12F, 60, 85, 3, 300};
  // The strips as start-up chooses them for this terminal.
  m.colours = presenter.showsColours();
  if (kind.strips != nullptr) m.env["VANTORIX_STRIPS"] = kind.strips;
  chooseStripLook(p);
  // The screen start-up leaves: grey on blue, the title bar, the cursor hidden.
  m.console.setColours(7, 1);
  m.console.clear();
  m.console.setColours(0, 7);
  m.console.hideCursor();
  p.screen.printAt(1, 1, 0x70, std::string(80, ' '));
  p.screen.printAt(1, 3, 0x70, "VANTORIX  File  Options  Sensors                            F10=MENU");

  TextPage shown = m.page;
  if (presenting) presenter.present(m.page);
  // The first pass paints every panel; measuring starts with the second.
  bool warm = false;
  long startBytes = 0;
  long cells = 0;
  m.onWait = [&](HeadlessMachine& hm) {
    if (presenting) presenter.present(hm.page);
    if (!warm) {
      warm = true;
      shown = hm.page;
      pty.sync();
      startBytes = pty.bytes();
      if (!state.KeepRunning()) hm.type(PcKey::scanCode(scan::kAltX));
      return;
    }
    state.PauseTiming();
    cells += changedCells(shown, hm.page);
    shown = hm.page;
    state.ResumeTiming();
    if (!state.KeepRunning()) hm.type(PcKey::scanCode(scan::kAltX));
  };
  try {
    p.monitor.monitorLoop();
  } catch (const ProgramExit&) {
  } catch (const HeadlessIdle&) {
  }
  pty.sync();
  const double passes = static_cast<double>(state.iterations());
  const double bytes = static_cast<double>(pty.bytes() - startBytes);
  state.counters["bytes_per_pass"] = bytes / passes;
  state.counters["changed_cells_per_pass"] = static_cast<double>(cells) / passes;
  state.counters["bytes_per_changed_cell"] = cells > 0 ? bytes / static_cast<double>(cells) : 0;
}
BENCHMARK(BM_DemoMonitorPass)
    ->ArgNames({"presenting", "terminal"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({1, 3})
    ->Args({0, 0})
    ->Unit(benchmark::kMicrosecond);

// CPU time (user + system) of a process, in milliseconds, from /proc.
double processCpuMs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state ... cmajflt
  long utime = 0, stime = 0;
  fields >> utime >> stime;
  return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::filesystem::path programFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vantorix";
}

// The real program in demo mode on a pseudo-terminal, its refresh interval set to an hour, so that after the
// first pass it only waits; the CPU it takes over the stretch (argument: seconds) is the cost of waiting.
void BM_RealProgramRefreshWait(benchmark::State& state) {
  const std::filesystem::path folder = programFolder();
  if (!std::filesystem::exists(folder / "vantorix")) {
    state.SkipWithError("the program folder is not built");
    return;
  }
  char pattern[] = "/tmp/vantorix-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::filesystem::path home(pattern);
  std::filesystem::copy(folder, home, std::filesystem::copy_options::recursive);
  {
    // VANTORIX.CFG: the defaults, but a refresh interval of 3600 seconds.
    const float fields[8] = {0.25F, 0.25F, 0.12F, 0.12F, 60, 85, 3600, 300};
    std::ofstream(home / "VANTORIX.CFG", std::ios::binary).write(reinterpret_cast<const char*>(fields), sizeof fields);
  }
  const int stretchSeconds = static_cast<int>(state.range(0));
  double waitingCpuMs = 0;
  long bytes = 0;
  for (auto _ : state) {
    int master = -1;
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
      setenv("TERM", "xterm-256color", 1);
      unsetenv("NWSHELL");
      if (chdir(home.c_str()) != 0) _exit(127);
      execl("./vantorix", "vantorix", "/D", static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid < 0) {
      state.SkipWithError("forkpty failed");
      break;
    }
    std::string seen;
    const auto drainFor = [&](int ms) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
      char buffer[65536];
      for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        pollfd pfd{master, POLLIN, 0};
        if (poll(&pfd, 1, static_cast<int>(left.count())) > 0) {
          const ssize_t n = read(master, buffer, sizeof buffer);
          if (n <= 0) return;
          bytes += n;
          seen.append(buffer, static_cast<std::size_t>(n));
        }
      }
    };
    drainFor(2000);                                    // banner, then the demo greeting
    [[maybe_unused]] ssize_t w = write(master, "\x1b", 1);  // closes the greeting
    seen.clear();
    drainFor(1500);                                    // the first pass, then the long refresh wait
    const bool monitoring = seen.find("FS4") != std::string::npos;
    const double before = processCpuMs(pid);
    drainFor(stretchSeconds * 1000);
    waitingCpuMs += processCpuMs(pid) - before;
    w = write(master, "\x1bx", 2);                     // Alt+X
    drainFor(500);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(master);
    if (!monitoring) {
      state.SkipWithError("the monitor screen did not appear");
      break;
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  const double runs = static_cast<double>(state.iterations());
  state.counters["waiting_cpu_ms"] = waitingCpuMs / runs;
  state.counters["waiting_cpu_ms_per_minute"] = waitingCpuMs / runs * 60.0 / stretchSeconds;
}
BENCHMARK(BM_RealProgramRefreshWait)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace vx
