#pragma once
// The machine under the system: text page with BIOS fields, console, keyboard, clock, speaker, environment,
// command processor and INT 21h. The real machine (platform/terminal) mirrors the page on a terminal; the
// headless machine (platform/headless) runs on a virtual clock with scripted keys, for tests.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/calendar.h"
#include "platform/console.h"
#include "platform/detached_command.h"
#include "platform/int21.h"
#include "platform/keys.h"
#include "platform/sensor_command.h"
#include "platform/text_page.h"

namespace vx {

struct LocalTime {
  int year = 1992, month = 12, day = 12;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  double secondsSinceMidnight() const { return hour * 3600.0 + minute * 60.0 + second + millisecond / 1000.0; }
  std::int64_t days() const { return dayNumber(year, month, day); }  // from 1 January 1970
};

// A tone of the PC speaker: a frequency for clock ticks (18.2 a second); frequency 32767 is a rest.
struct Tone {
  static constexpr int kRest = 32767;
  int frequency = 0;
  int ticks = 0;
};

class Machine {
 public:
  virtual ~Machine() = default;

  TextPage page;
  Console console{page};
  KeyQueue keys;
  Int21 int21;
  DataSegment data;

  // Keyboard. pumpInput moves what was typed into the key buffer without waiting.
  virtual void pumpInput() = 0;
  // Presents the page, then waits until a key is in the buffer or timeout_ms have passed (< 0: no limit).
  // The key stays queued. Returns true when a key is there. Blocks in the kernel on the real machine.
  virtual bool waitForInput(std::int64_t timeout_ms) = 0;
  std::optional<PcKey> pollKey() {
    pumpInput();
    return keys.pop();
  }
  // The windows (menus, dialogs, questions, notices, help screens) take their keys with waitKey. With an idle
  // limit, a window that gets no key for that long is handed Esc, and so is every window that waits after it
  // until the monitor takes the keyboard back (endIdleClose): all of them close as Esc closes them, nothing
  // saved, and the monitor goes on. A key restarts the wait.
  PcKey waitKey() {
    if (idleClosing_) return PcKey::character(keychar::kEsc);
    // A window's wait is for keys alone: a running sensor command is looked at by the monitor's own waits, so its
    // output and end must not wake this one over and over.
    std::vector<int> commandDescriptors;
    std::swap(commandDescriptors, watched_);
    struct Restore {
      std::vector<int>& watched;
      std::vector<int>& saved;
      ~Restore() { std::swap(watched, saved); }
    } restore{watched_, commandDescriptors};
    if (idleLimitMs_ <= 0) {
      while (keys.empty()) waitForInput(-1);
      return *keys.pop();
    }
    const std::int64_t deadline = monotonicMs() + idleLimitMs_;
    for (;;) {
      pumpInput();
      if (std::optional<PcKey> key = keys.pop()) return *key;
      const std::int64_t left = deadline - monotonicMs();
      if (left <= 0) {
        idleClosing_ = true;
        return PcKey::character(keychar::kEsc);
      }
      waitForInput(left);
    }
  }
  // 0: windows wait for their keys without limit.
  void setIdleLimit(std::int64_t limit_ms) { idleLimitMs_ = limit_ms; }
  bool idleClosing() const { return idleClosing_; }
  void endIdleClose() { idleClosing_ = false; }

  // Presentation: present mirrors the page now; presentSoon only when the last frame is a few ms old (used
  // while a pass draws, so the busy name row is seen while a slow server is polled).
  virtual void present() = 0;
  virtual void presentSoon() = 0;
  // A short wait that shows the page (the steps of a window's opening effect). Keys stay queued.
  virtual void pause(std::int64_t ms) = 0;

  // Clock.
  virtual LocalTime localTime() = 0;
  virtual std::int64_t monotonicMs() = 0;

  // Speaker: a tone of a frequency for clock ticks (18.2 a second); frequency 32767 is a rest. Blocks for its
  // duration.
  virtual void tone(int frequency, int ticks) = 0;
  // A tune: its tones one after the other. Where the speaker is a terminal bell, the tune as a whole is one
  // bell, so each alert is heard once.
  virtual void playTune(std::span<const Tone> tune) {
    for (const Tone& t : tune) tone(t.frequency, t.ticks);
  }

  // Switches the text page to 80 x 43 when the display has room; false leaves the 25-line page.
  virtual bool setTextRows(int rows) = 0;
  // The display shows the page's colours (a terminal without colours, or one asked for none, does not).
  virtual bool showsColours() { return true; }

  virtual std::optional<std::string> environment(const std::string& name) = 0;
  // The running executable's own path, links resolved.
  virtual std::string executablePath() = 0;

  // Starts `processor -c commandLine` beside the program (platform/sensor_command.h): standard input from /dev/null,
  // its output to the monitor alone, the folders of monitoring plugins at the end of PATH. nullptr when nothing
  // could be started; a processor that cannot be started is reported as its outcome. The headless machine runs
  // the commands a test scripts on its virtual clock, and every other one for real.
  virtual std::unique_ptr<SensorCommand> startSensorCommand(const std::string& processor,
                                                            const std::string& commandLine);
  // Descriptors that also end waitForInput when they can be read or have closed: a running command's output and
  // end. Whoever watches one unwatches it before closing it.
  void watchDescriptor(int fd) { watched_.push_back(fd); }
  void unwatchDescriptor(int fd) { std::erase(watched_, fd); }
  const std::vector<int>& watchedDescriptors() const { return watched_; }

  // The command processor of command lines: COMSPEC names it; without it, or with it empty, the system shell.
  std::string commandProcessor() {
    auto comspec = environment("COMSPEC");
    if (comspec && !comspec->empty()) return *comspec;
    return "/bin/sh";
  }

  // A command left to run beside the program (platform/detached_command.h): at most one at a time, so a start
  // while one runs is refused (false), as is one that cannot be started. Never waited for, also not when the
  // program ends; its time limit ends it.
  virtual bool startDetached(const DetachedCommand& command) = 0;
  // True while the detached command started last is still there.
  virtual bool detachedRunning() = 0;

  // Hands the terminal to an interactive command processor: the terminal is cleared, the notice shown on its
  // top line, the terminal put in its normal mode; afterwards the program takes it back and repaints it all.
  // Returns false when the processor could not be started.
  virtual bool runInteractive(const std::string& processor, std::string_view notice) = 0;

  // The terminal bell, once: a typed value that was not taken.
  virtual void bell() = 0;

 private:
  std::int64_t idleLimitMs_ = 0;
  bool idleClosing_ = false;
  std::vector<int> watched_;
};

}  // namespace vx
