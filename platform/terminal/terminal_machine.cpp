#include "platform/terminal/terminal_machine.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <vector>

#include "platform/terminal/interactive_process.h"
#include "platform/visible_text.h"
#include "platform/terminal/page_dump.h"
#include "platform/terminal/presenter.h"
#include "platform/terminal/terminal_signals.h"

namespace vx {
namespace {

constexpr std::int64_t kPresentIntervalMs = 10;  // presentSoon shows the page at most this often
constexpr double kTicksPerSecond = 18.2;
constexpr int kUncaughtStatus = 70;

}  // namespace

struct TerminalMachine::Session {
  Session(int inFd, int outFd, const char* type, bool noColour)
      : signals(inFd), presenter(inFd, outFd, type, noColour) {}
  SignalWatch signals;  // first: ncurses leaves alone the signals that already have handlers
  Presenter presenter;
};

TerminalMachine::TerminalMachine() = default;

TerminalMachine::TerminalMachine(int inFd, int outFd, std::string terminalType)
    : inFd_(inFd), outFd_(outFd), terminalType_(std::move(terminalType)) {}

TerminalMachine::~TerminalMachine() { leave(); }

std::string TerminalMachine::notATerminal() const {
  const bool in = isatty(inFd_) != 0;
  const bool out = isatty(outFd_) != 0;
  if (!in && !out) return "standard input and standard output are not terminals";
  if (!in) return "standard input is not a terminal";
  if (!out) return "standard output is not a terminal";
  return {};
}

bool TerminalMachine::enter(std::string& fault) {
  // NO_COLOR set and not empty: the terminal gets no colour, as one that has none.
  const char* noColourSet = std::getenv("NO_COLOR");
  const bool noColour = noColour_.value_or(noColourSet != nullptr && *noColourSet != '\0');
  session_ = std::make_unique<Session>(inFd_, outFd_, terminalType_.empty() ? nullptr : terminalType_.c_str(),
                                       noColour);
  if (!session_->presenter.ok()) {
    const Presenter::Refusal refusal = session_->presenter.refusal();
    session_.reset();
    const char* type = terminalType_.empty() ? std::getenv("TERM") : terminalType_.c_str();
    std::string why;
    if (refusal == Presenter::Refusal::kNoCursorAddressing) why = " cannot place the cursor";
    if (refusal == Presenter::Refusal::kNoClearing) why = " cannot clear the screen";
    fault = std::string("cannot use the terminal (TERM=") + visibleText(type != nullptr ? type : "") + why +
            "); try TERM=xterm-256color";
    return false;
  }
  const char* type = terminalType_.empty() ? std::getenv("TERM") : terminalType_.c_str();
  sound_ = soundChoice_ ? *soundChoice_ : soundModeFor(std::getenv(kSoundVariable), type != nullptr ? type : "");
  // The console's bell gets its own pitch and length back however the program ends.
  std::string restore = session_->presenter.restoreSequence();
  if (sound_ == SoundMode::kTones) restore += kConsoleBellReset;
  session_->signals.setRestoreSequence(restore);
  session_->signals.setTerminalHeld(true);
  inputOpen_ = true;
  lastPresentMs_ = -1000;
  return true;
}

void TerminalMachine::leave() {
  if (!session_) return;
  std::unique_ptr<Session> session = std::move(session_);
  session->signals.setTerminalHeld(false);
  session->presenter.suspend();
  if (sound_ == SoundMode::kTones) writeOut(kConsoleBellReset);
  session->signals.restoreModes();
}

void TerminalMachine::clearNormalScreen() {
  if (normalScreenClear_.empty()) return;
  writeOut(normalScreenClear_);
  normalScreenClear_.clear();
}

void TerminalMachine::writeOut(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t n = write(outFd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void TerminalMachine::serviceSignals() {
  if (!session_) return;
  const SignalWatch::Arrivals arrived = session_->signals.take();
  if (arrived.ending != 0) throw ProgramExit{128 + arrived.ending, false, {}};
  if (arrived.continued) {
    session_->presenter.retake();  // also takes the size, and everything is repainted
    present();
  } else if (arrived.resized) {
    session_->presenter.syncSize();  // and everything is repainted
    present();
  }
}

void TerminalMachine::queue(const std::vector<PcKey>& decoded) {
  for (const PcKey& key : decoded) {
    // the BIOS flips the insert toggle when Ins is pressed, and queues the key too
    if (key == PcKey::scanCode(scan::kIns)) page.bios.keyboardFlags ^= BiosData::kInsertBit;
    keys.push(key);
  }
}

void TerminalMachine::pumpInput() {
  if (shellRunning_) return;
  serviceSignals();
  std::vector<PcKey> decoded;
  if (inputOpen_) {
    pollfd ready{inFd_, POLLIN, 0};
    if (poll(&ready, 1, 0) > 0) {
      char buffer[512];
      const ssize_t n = read(inFd_, buffer, sizeof buffer);
      if (n > 0) {
        decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), monotonicMs(), decoded);
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        inputOpen_ = false;
        // The terminal is gone. Its hang-up signal may have gone to another process group (the command shell's,
        // or nobody's), so the program ends here as the hang-up would have ended it.
        if (session_) throw ProgramExit{128 + SIGHUP, false, {}};
      }
    }
  }
  decoder_.expire(monotonicMs(), decoded);
  queue(decoded);
}

bool TerminalMachine::waitUntil(std::int64_t deadline_ms, bool untilKey) {
  if (shellRunning_) {
    // The shell has the terminal and its keys: the wait only lets the time pass.
    const std::int64_t left = deadline_ms < 0 ? 0 : deadline_ms - monotonicMs();
    if (left > 0) poll(nullptr, 0, static_cast<int>(std::min<std::int64_t>(left, INT_MAX)));
    return !keys.empty();
  }
  for (;;) {
    pumpInput();
    if (untilKey && !keys.empty()) return true;
    const std::int64_t now = monotonicMs();
    if (deadline_ms >= 0 && now >= deadline_ms) return !keys.empty();
    std::int64_t wait = deadline_ms < 0 ? -1 : deadline_ms - now;
    if (const auto escape = decoder_.deadlineMs()) {
      const std::int64_t untilEscape = std::max<std::int64_t>(0, *escape - now);
      wait = wait < 0 ? untilEscape : std::min(wait, untilEscape);
    }
    std::vector<pollfd> fds;
    if (inputOpen_) fds.push_back(pollfd{inFd_, POLLIN, 0});
    if (session_) {
      fds.push_back(pollfd{session_->signals.wakeFd(), POLLIN, 0});
      // without the wake-up pipe the signals are looked at between short waits
      wait = session_->signals.longestWaitMs(wait);
    }
    // A running sensor command's output and end wake a key wait too: the monitor looks at it at once. A pause
    // only shows the page and goes on.
    const std::size_t firstWatched = fds.size();
    if (untilKey) {
      for (const int fd : watchedDescriptors()) fds.push_back(pollfd{fd, POLLIN, 0});
    }
    if (fds.empty() && wait < 0) return !keys.empty();  // nothing could ever arrive
    poll(fds.data(), fds.size(), static_cast<int>(std::min<std::int64_t>(wait, INT_MAX)));
    for (std::size_t i = firstWatched; i < fds.size(); ++i) {
      if (fds[i].revents != 0) {
        pumpInput();
        return !keys.empty();
      }
    }
  }
}

bool TerminalMachine::waitForInput(std::int64_t timeout_ms) {
  present();
  return waitUntil(timeout_ms < 0 ? -1 : monotonicMs() + timeout_ms, true);
}

void TerminalMachine::present() {
  if (!session_ || shellRunning_) return;
  session_->presenter.present(page);
  lastPresentMs_ = monotonicMs();
}

void TerminalMachine::presentSoon() {
  if (monotonicMs() - lastPresentMs_ >= kPresentIntervalMs) present();
}

void TerminalMachine::pause(std::int64_t ms) {
  present();
  waitUntil(monotonicMs() + std::max<std::int64_t>(0, ms), false);
}

LocalTime TerminalMachine::localTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                   local.tm_sec,         static_cast<int>(now.tv_nsec / 1'000'000)};
}

std::int64_t TerminalMachine::monotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void TerminalMachine::tone(int frequency, int ticks) {
  const Tone single{frequency, ticks};
  playTune(std::span<const Tone>(&single, 1));
}

void TerminalMachine::playTune(std::span<const Tone> tune) {
  const auto sounding = [](const Tone& t) { return t.frequency != Tone::kRest && t.ticks > 0; };
  // a terminal bell has one sound: the tune is one bell, whatever tune came just before
  if (sound_ == SoundMode::kBell && session_ && !shellRunning_ && std::any_of(tune.begin(), tune.end(), sounding)) {
    session_->presenter.ringBell();
  }
  present();
  for (const Tone& t : tune) {
    const auto duration_ms = static_cast<std::int64_t>(std::lround(std::max(t.ticks, 0) * 1000.0 / kTicksPerSecond));
    const std::int64_t start = monotonicMs();
    if (sound_ == SoundMode::kTones && session_ && sounding(t)) {
      session_->presenter.sendRaw(consoleToneSequence(t.frequency, duration_ms));
    }
    waitUntil(start + duration_ms, false);
  }
}

void TerminalMachine::bell() {
  // VANTORIX_SOUND=off keeps the program silent, this bell included.
  if (sound_ != SoundMode::kOff && session_ && !shellRunning_) session_->presenter.ringBell();
}

int TerminalMachine::terminalRows() const {
  if (session_) return session_->presenter.rows();
  winsize ws{};
  return ioctl(outFd_, TIOCGWINSZ, &ws) == 0 ? ws.ws_row : 0;
}

bool TerminalMachine::showsColours() { return session_ && session_->presenter.showsColours(); }

bool TerminalMachine::setTextRows(int rows) {
  if (rows != 25 && rows != 43) return false;
  if (rows == 43 && terminalRows() < 43) return false;
  page.setRows(rows);
  if (session_) session_->presenter.repaintAll();
  return true;
}

std::optional<std::string> TerminalMachine::environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string TerminalMachine::executablePath() {
  std::string path(256, '\0');
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < path.size()) {
      path.resize(static_cast<std::size_t>(n));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

bool TerminalMachine::runInteractive(const std::string& processor, std::string_view notice, const TimedWork& work) {
  std::string clear = "\x1b[H\x1b[2J";
  if (session_) {
    clear = session_->presenter.clearSequence();
    session_->signals.setTerminalHeld(false);
    session_->presenter.suspend();
  }
  writeOut(clear);
  writeOut(notice);
  writeOut("\n");
  // The normal screen now holds the notice and the processor's session: the end clears it.
  normalScreenClear_ = clear;
  // Until the shell ends the program neither reads the terminal nor draws on it, nor rings its bell.
  shellRunning_ = true;
  const ProcessOutcome outcome = runInteractively(processor, inFd_, outFd_, work);
  shellRunning_ = false;
  if (session_) {
    session_->presenter.resume();
    session_->signals.setTerminalHeld(true);
    present();
  }
  return outcome.started;
}

int runOnTerminal(TerminalMachine& machine, const std::function<void(Machine&)>& body, TerminalUse use) {
  // Where nobody could drive a full-screen program (its output in a file or a pipe, its input not from a
  // terminal) or the terminal cannot show it, it does not start; a run that only prints needs no terminal.
  std::string fault = machine.notATerminal();
  const bool onTerminal = fault.empty() && machine.enter(fault);
  if (!onTerminal && use == TerminalUse::kFullScreen) {
    std::fprintf(stderr, "vantorix: %s\n", fault.c_str());
    return 1;
  }
  int status = 0;
  bool keepScreen = false;
  std::string errorLine;
  try {
    body(machine);
  } catch (const ProgramExit& end) {
    status = end.status;
    keepScreen = end.keepScreen;
    errorLine = end.errorLine;
  } catch (const std::exception& failure) {
    status = kUncaughtStatus;
    errorLine = std::string("unexpected failure: ") + failure.what();
  } catch (...) {
    status = kUncaughtStatus;
    errorLine = "unexpected failure";
  }
  // The page left on the normal screen keeps its colours only where they showed (not with NO_COLOR).
  const bool colourText = onTerminal && machine.showsColours();
  machine.leave();
  machine.clearNormalScreen();
  if (keepScreen) {
    machine.writeOut(colourText ? pageAsAnsiText(machine.page) : pageAsPlainText(machine.page));
  }
  if (!errorLine.empty()) {
    static constexpr std::string_view kPrefix = "vantorix: ";
    if (errorLine.compare(0, kPrefix.size(), kPrefix) == 0) errorLine.erase(0, kPrefix.size());
    std::fprintf(stderr, "%s%s\n", std::string(kPrefix).c_str(), visibleText(errorLine).c_str());
  }
  return status;
}

}  // namespace vx
