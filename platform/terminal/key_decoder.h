#pragma once
// Turns the bytes a terminal sends into PC key codes. A pure unit: bytes and the time they arrived go in,
// keys come out; the time-out that tells a lone Esc from an Alt prefix is measured on the times given, so
// tests never sleep.
//
// Understood: the sequences of xterm and its kin (VT220 and application cursor keys, modifiers ignored),
// tmux and screen, the Linux console (ESC [ [ A-E for F1-F5) and rxvt (ESC [ 11~ for F1, 7~/8~ for Home/End).
// Alt arrives as an Esc prefix: Alt+letter gives the PC Alt scan code, Alt+1 ... Alt+9 and Alt+0 give F1 ...
// F10 (for terminals that keep F1 and F10 for themselves). Typed UTF-8 text becomes code page 437
// characters where the code page has them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace vx {

class KeyDecoder {
 public:
  // How long an Esc waits for the rest of a sequence before it counts as the Esc key.
  static constexpr std::int64_t kEscapeDelayMs = 25;

  // Takes bytes that arrived at now_ms; appends the keys they complete.
  void feed(std::string_view bytes, std::int64_t now_ms, std::vector<PcKey>& out);
  // Completes what is pending once kEscapeDelayMs have passed since its last byte: a lone Esc, Alt+O or
  // Alt+[ typed alone; an unfinished sequence is dropped.
  void expire(std::int64_t now_ms, std::vector<PcKey>& out);
  // When expire next has work; nothing while no bytes are pending.
  std::optional<std::int64_t> deadlineMs() const;

 private:
  std::string pending_;
  std::int64_t lastByteMs_ = 0;
};

}  // namespace vx
