#pragma once
// Signals while the program owns the terminal. A resize (SIGWINCH) and the ending signals (SIGTERM, SIGHUP,
// SIGINT, SIGQUIT and every other signal whose default action would end the program, listed in the source,
// but the crash signals and SIGXFSZ, which is ignored so that a write past the file size limit only fails)
// only wake the machine's wait through a pipe; the machine acts on them in the main flow, where the terminal
// is given back the ordinary way. Should a second ending signal come before the first is
// acted on, or a crash signal come at all, the handler restores the terminal itself (raw bytes and the saved
// terminal modes, nothing else), and the process ends; a running sensor command's guard sees the program gone
// and ends the command.
//
// Job control: a suspend (SIGTSTP) gives the terminal back at once, from the handler, in the modes the shell
// had (when the program holds it), and stops the process; a continue (SIGCONT, also after a SIGSTOP the
// program never saw) wakes the wait, and the machine takes the terminal again and repaints it all.
//
// Signal handlers can reach nothing but process-wide state, so the watch keeps the little they need there;
// one watch exists at a time.
#include <string>

namespace vx {

class SignalWatch {
 public:
  // Saves the terminal modes of ttyFd (for the emergency restore) and installs the handlers.
  explicit SignalWatch(int ttyFd);
  // Puts back the handlers that were there before.
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Readable when a signal has arrived; poll it beside the terminal input. -1 when the pipe could not be made
  // (no descriptor left): the signals are still taken, and a wait must then look at them every so often.
  int wakeFd() const;
  // The longest a wait may block (ms; -1 for no limit) to act on a signal in time: what the caller wants while
  // the pipe wakes it, at most a tenth of a second without one.
  static constexpr long long kUnwokenSliceMs = 100;
  long long longestWaitMs(long long wantedMs) const;
  // The bytes the handler writes to the terminal in an emergency (ends alternate screen, shows the cursor).
  void setRestoreSequence(const std::string& bytes);
  // Puts the saved terminal modes back (what the shell had before the program started).
  void restoreModes() const;
  // Whether the program has the terminal in its own modes (false while a command processor has it): only
  // then does a suspend give it back before stopping.
  void setTerminalHeld(bool held);

  struct Arrivals {
    bool resized = false;
    bool continued = false;  // continued after a stop: whatever the terminal went through meanwhile
    int ending = 0;  // the ending signal that arrived, 0 for none
  };
  // What arrived since the last call.
  Arrivals take();
};

}  // namespace vx
