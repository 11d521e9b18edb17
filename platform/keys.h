#pragma once
// PC key codes: a key delivers either one character, or a zero byte followed by a scan code.
#include <cstdint>
#include <deque>
#include <optional>

namespace vx {

struct PcKey {
  std::uint8_t code = 0;   // the character, or the scan code when extended
  bool extended = false;
  friend bool operator==(const PcKey&, const PcKey&) = default;
  static PcKey character(std::uint8_t c) { return PcKey{c, false}; }
  static PcKey scanCode(std::uint8_t s) { return PcKey{s, true}; }
};

namespace scan {
inline constexpr std::uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66,
                              kF9 = 67, kF10 = 68;
inline constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80,
                              kPgDn = 81, kIns = 82, kDel = 83;
inline constexpr std::uint8_t kAltQ = 16, kAltW = 17, kAltE = 18, kAltR = 19, kAltT = 20, kAltY = 21, kAltU = 22,
                              kAltI = 23, kAltO = 24, kAltP = 25, kAltA = 30, kAltS = 31, kAltD = 32, kAltF = 33,
                              kAltG = 34, kAltH = 35, kAltJ = 36, kAltK = 37, kAltL = 38, kAltZ = 44, kAltX = 45,
                              kAltC = 46, kAltV = 47, kAltB = 48, kAltN = 49, kAltM = 50;
}  // namespace scan

namespace keychar {
inline constexpr std::uint8_t kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27, kCtrlC = 3, kCtrlU = 21,
                              kCtrlY = 25;
}

// The keyboard buffer. Holds what was typed until the system takes it; bounded like the BIOS buffer (excess
// keys are dropped, never blocking the terminal reader).
class KeyQueue {
 public:
  static constexpr std::size_t kCapacity = 64;
  void push(PcKey key) {
    if (keys_.size() < kCapacity) keys_.push_back(key);
  }
  bool empty() const { return keys_.empty(); }
  std::size_t size() const { return keys_.size(); }
  std::optional<PcKey> pop() {
    if (keys_.empty()) return std::nullopt;
    PcKey k = keys_.front();
    keys_.pop_front();
    return k;
  }
  void clear() { keys_.clear(); }

 private:
  std::deque<PcKey> keys_;
};

}  // namespace vx
