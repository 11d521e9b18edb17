#pragma once
// The real machine: the page mirrored onto the terminal through ncurses, keys decoded from terminal input,
// the console's tones or the bell as speaker, the system clock, and a guard that gives the terminal back on every way out.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/program_exit.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_sound.h"

namespace vx {

// What a run needs of the terminal: the monitor needs one for input and output; a run that only prints (the
// usage screen) runs without one when there is none and leaves its page as plain text.
enum class TerminalUse { kFullScreen, kPrintsOnly };

class TerminalMachine : public Machine {
 public:
  TerminalMachine();  // touches nothing; the terminal is entered by runOnTerminal
  // On another terminal than standard input and output (a pseudo-terminal in tests); terminalType empty: $TERM.
  TerminalMachine(int inFd, int outFd, std::string terminalType);
  ~TerminalMachine() override;

  void pumpInput() override;
  bool waitForInput(std::int64_t timeout_ms) override;
  void present() override;
  void presentSoon() override;
  void pause(std::int64_t ms) override;
  LocalTime localTime() override;
  std::int64_t monotonicMs() override;
  void tone(int frequency, int ticks) override;
  void playTune(std::span<const Tone> tune) override;
  bool setTextRows(int rows) override;
  bool showsColours() override;
  std::optional<std::string> environment(const std::string& name) override;
  std::string executablePath() override;
  bool runInteractive(const std::string& processor, std::string_view notice, const TimedWork& work) override;
  // What start-up read of NO_COLOR and VANTORIX_SOUND, before the terminal is entered; without it the machine
  // reads them itself.
  void chooseLook(bool noColour, std::optional<SoundMode> sound) {
    noColour_ = noColour;
    soundChoice_ = sound;
  }
  void bell() override;
  bool startDetached(const DetachedCommand& command) override { return detached_.start(command); }
  bool detachedRunning() override { return detached_.running(); }
  bool detachedDelivered() override { return detached_.delivered(); }

 private:
  friend int runOnTerminal(TerminalMachine& machine, const std::function<void(Machine&)>& body, TerminalUse use);
  struct Session;  // the signal watch and the presenter, while the program owns the terminal

  // The reason the program cannot run full-screen here (standard input or output not a terminal); empty when
  // it can.
  std::string notATerminal() const;
  // Takes the terminal; false (with the reason) when its type is unknown or cannot place the cursor.
  bool enter(std::string& fault);
  // Gives the terminal back in the modes the shell had.
  void leave();
  // Once the terminal is given back: clears the normal screen when the program wrote there while it ran (the
  // command processor's notice and session), so the end leaves nothing of it behind.
  void clearNormalScreen();
  // Acts on a resize, a continue after a stop, or an ending signal (the latter ends the program with status
  // 128 + signal).
  void serviceSignals();
  // Waits until deadline_ms (monotonic; < 0 none) or, when untilKey, until a key is queued; reads keys and
  // acts on signals meanwhile. Returns whether a key is queued.
  bool waitUntil(std::int64_t deadline_ms, bool untilKey);
  void queue(const std::vector<PcKey>& decoded);
  void writeOut(std::string_view bytes) const;
  int terminalRows() const;

  int inFd_ = 0;
  int outFd_ = 1;
  std::string terminalType_;
  std::unique_ptr<Session> session_;
  KeyDecoder decoder_;
  bool inputOpen_ = true;
  std::int64_t lastPresentMs_ = -1000;
  SoundMode sound_ = SoundMode::kBell;  // chosen when the terminal is entered
  std::optional<bool> noColour_;
  std::optional<SoundMode> soundChoice_;
  bool shellRunning_ = false;           // an interactive processor has the terminal
  DetachedProcess detached_;
  std::string normalScreenClear_;  // the terminal's clear, once something was written on the normal screen
};

// Runs body on the real terminal: enters full-screen mode, runs it, and on every way out (ProgramExit, another
// exception, SIGTERM, SIGHUP, SIGINT) restores the terminal, leaves the page readable when asked, prints the
// error line on stderr, and returns the exit status. Where standard input or output is not a terminal, or the
// terminal cannot be used, it prints one line on stderr and returns 1 before anything is drawn; a run that
// only prints goes ahead without the terminal then.
int runOnTerminal(TerminalMachine& machine, const std::function<void(Machine&)>& body,
                  TerminalUse use = TerminalUse::kFullScreen);

}  // namespace vx
