#pragma once
// The master side of an 80x25 pseudo-terminal, drained by a thread that counts the bytes, and the terminal
// presenter writing into it. A NUL written behind a frame (the presenter never sends one) marks where it ends.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/terminal/presenter.h"

namespace vx::bench {

class PtyCapture {
 public:
  PtyCapture() {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
    reader_ = std::thread([this] {
      char buffer[65536];
      for (;;) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return;
        for (ssize_t i = 0; i < n; ++i) (buffer[i] == '\0' ? markers_ : bytes_)++;
      }
    });
  }
  ~PtyCapture() {
    close(slave_);  // the reader's next read fails and it ends
    if (reader_.joinable()) reader_.join();
    close(master_);
  }
  PtyCapture(const PtyCapture&) = delete;
  PtyCapture& operator=(const PtyCapture&) = delete;

  bool ok() const { return slave_ >= 0; }
  int slave() const { return slave_; }
  // Waits until everything written so far has been counted.
  void sync() {
    const long want = ++written_;
    [[maybe_unused]] const ssize_t n = write(slave_, "", 1);
    while (markers_.load() < want) poll(nullptr, 0, 1);
  }
  long bytes() const { return bytes_.load(); }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::atomic<long> bytes_{0};
  std::atomic<long> markers_{0};
  long written_ = 0;
  std::thread reader_;
};

// The presenter for a terminal type (xterm-256color unless given; noColour as NO_COLOR asks) on a captured
// pseudo-terminal. usable() skips the benchmark, saying why, where this machine has no pseudo-terminal or no
// description of that terminal.
struct CapturedPresenter {
  explicit CapturedPresenter(const char* type = "xterm-256color", bool noColour = false)
      : presenter(pty.slave(), pty.slave(), type, noColour) {}
  PtyCapture pty;
  Presenter presenter;

  bool usable(benchmark::State& state) const {
    if (!pty.ok()) {
      state.SkipWithError("no pseudo-terminal");
      return false;
    }
    if (!presenter.ok()) {
      state.SkipWithError("no terminal description for this terminal type");
      return false;
    }
    return true;
  }
};

}  // namespace vx::bench
