#include "platform/terminal/key_decoder.h"

#include <array>

#include "platform/cp437.h"

namespace vx {
namespace {

constexpr char kEsc = 0x1B;

// PC Alt scan codes of the letters a-z.
constexpr std::array<std::uint8_t, 26> kAltLetter = {
    scan::kAltA, scan::kAltB, scan::kAltC, scan::kAltD, scan::kAltE, scan::kAltF, scan::kAltG,
    scan::kAltH, scan::kAltI, scan::kAltJ, scan::kAltK, scan::kAltL, scan::kAltM, scan::kAltN,
    scan::kAltO, scan::kAltP, scan::kAltQ, scan::kAltR, scan::kAltS, scan::kAltT, scan::kAltU,
    scan::kAltV, scan::kAltW, scan::kAltX, scan::kAltY, scan::kAltZ};

constexpr std::array<std::uint8_t, 10> kFunction = {scan::kF1, scan::kF2, scan::kF3, scan::kF4, scan::kF5,
                                                    scan::kF6, scan::kF7, scan::kF8, scan::kF9, scan::kF10};
constexpr std::uint8_t kShiftTab = 15;
// Longer than any sequence a terminal sends for a key; a longer run is noise and is dropped.
constexpr std::size_t kLongestSequence = 32;

// What one attempt to decode the front of the pending bytes gave.
struct Step {
  bool complete = false;     // false: more bytes are needed
  std::size_t consumed = 0;  // bytes taken from the front
  std::optional<PcKey> key;  // the key they make, if any
};

Step more() { return Step{}; }
Step take(std::size_t n, std::optional<PcKey> key = std::nullopt) { return Step{true, n, key}; }
PcKey ext(std::uint8_t s) { return PcKey::scanCode(s); }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<PcKey> cursorKey(char final) {
  switch (final) {
    case 'A': case 'a': return ext(scan::kUp);
    case 'B': case 'b': return ext(scan::kDown);
    case 'C': case 'c': return ext(scan::kRight);
    case 'D': case 'd': return ext(scan::kLeft);
    case 'H': return ext(scan::kHome);
    case 'F': return ext(scan::kEnd);
    case 'P': return ext(scan::kF1);
    case 'Q': return ext(scan::kF2);
    case 'R': return ext(scan::kF3);
    case 'S': return ext(scan::kF4);
    default: return std::nullopt;
  }
}

// ESC [ n ~ (and rxvt's n $ n ^ n @ for the shifted and controlled forms).
std::optional<PcKey> tildeKey(int n) {
  switch (n) {
    case 1: case 7: return ext(scan::kHome);
    case 2: return ext(scan::kIns);
    case 3: return ext(scan::kDel);
    case 4: case 8: return ext(scan::kEnd);
    case 5: return ext(scan::kPgUp);
    case 6: return ext(scan::kPgDn);
    case 11: case 12: case 13: case 14: case 15: return ext(kFunction[n - 11]);
    case 17: case 18: case 19: case 20: case 21: return ext(kFunction[n - 12]);
    default: return std::nullopt;
  }
}

// ESC [ params final: the parameters' first number picks the key; modifiers are ignored.
Step csi(std::string_view s) {
  if (s.size() < 3) return more();
  if (s[2] == '[') {  // Linux console: ESC [ [ A-E are F1-F5
    if (s.size() < 4) return more();
    if (s[3] >= 'A' && s[3] <= 'E') return take(4, ext(kFunction[s[3] - 'A']));
    return take(4);
  }
  // ESC [ ? ... and the like are replies and reports, never keys
  const bool privateParameters = s[2] >= 0x3C && s[2] <= 0x3F;
  std::size_t i = 2;
  int first = -1;
  while (i < s.size()) {
    const char c = s[i];
    if (isDigit(c)) {
      if (first < 0) first = 0;
      if (first < 1000) first = first * 10 + (c - '0');
    } else if (c >= 0x30 && c <= 0x3F) {
      if (first < 0) first = 0;
      // a separator ends the first number; later digits are modifiers
      while (i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) >= 0x30 && s[i + 1] <= 0x3F)) ++i;
    } else if (c == '$' || (c >= 0x40 && c <= 0x7E)) {
      if (privateParameters) return take(i + 1);
      if (c == '~' || c == '$' || c == '^' || c == '@') return take(i + 1, tildeKey(first));
      if (c == 'Z') return take(i + 1, ext(kShiftTab));
      return take(i + 1, cursorKey(c));
    } else if (c >= 0x20 && c <= 0x2F) {
      // intermediate byte: part of a sequence this program never asks for
    } else {
      return take(i);  // broken off: drop what came so far, decode the rest afresh
    }
    ++i;
  }
  return more();
}

// ESC O final (SS3): application cursor keys, F1-F4, keypad Enter; rxvt's ESC O a-d.
Step ss3(std::string_view s) {
  std::size_t i = 2;
  while (i < s.size() && (isDigit(s[i]) || s[i] == ';')) ++i;  // old xterm modifiers: ESC O 5 P
  if (i >= s.size()) return more();
  if (s[i] == 'M') return take(i + 1, PcKey::character(keychar::kEnter));
  return take(i + 1, cursorKey(s[i]));
}

Step escape(std::string_view s) {
  if (s.size() < 2) return more();
  const char c = s[1];
  if (c == '[') return csi(s);
  if (c == 'O') return ss3(s);
  if (isLetter(c)) {
    const int letter = (c | 0x20) - 'a';
    return take(2, ext(kAltLetter[letter]));
  }
  if (isDigit(c)) return take(2, ext(kFunction[c == '0' ? 9 : c - '1']));
  // Esc before anything else is the Esc key; the next byte is decoded on its own
  return take(1, PcKey::character(keychar::kEsc));
}

Step utf8(std::string_view s) {
  const auto lead = static_cast<unsigned char>(s[0]);
  std::size_t length = 0;
  char32_t u = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    u = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    u = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    u = lead & 0x07;
  } else {
    return take(1);  // not a lead byte
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= s.size()) return more();
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return take(i);
    u = (u << 6) | (b & 0x3F);
  }
  const auto ch = cp437::fromUnicode(u);
  return take(length, ch ? std::optional<PcKey>(PcKey::character(*ch)) : std::nullopt);
}

Step decodeFront(std::string_view s) {
  const auto b = static_cast<unsigned char>(s[0]);
  if (b == kEsc) return escape(s);
  if (b == 0x7F || b == 0x08) return take(1, PcKey::character(keychar::kBackspace));
  if (b == 0x00) return take(1);  // Ctrl-Space: nothing on this keyboard
  if (b < 0x80) return take(1, PcKey::character(b));
  return utf8(s);
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::int64_t now_ms, std::vector<PcKey>& out) {
  expire(now_ms, out);
  for (const char b : bytes) {
    pending_.push_back(b);
    lastByteMs_ = now_ms;
    while (!pending_.empty()) {
      const Step step = decodeFront(pending_);
      if (!step.complete) break;
      if (step.key) out.push_back(*step.key);
      pending_.erase(0, step.consumed == 0 ? 1 : step.consumed);
    }
    if (pending_.size() > kLongestSequence) pending_.clear();
  }
}

void KeyDecoder::expire(std::int64_t now_ms, std::vector<PcKey>& out) {
  if (pending_.empty() || now_ms - lastByteMs_ < kEscapeDelayMs) return;
  if (pending_ == "\x1b") {
    out.push_back(PcKey::character(keychar::kEsc));
  } else if (pending_ == "\x1bO") {
    out.push_back(PcKey::scanCode(scan::kAltO));
  } else if (pending_ == "\x1b[") {
    out.push_back(PcKey::character(keychar::kEsc));
    out.push_back(PcKey::character('['));
  }
  pending_.clear();
}

std::optional<std::int64_t> KeyDecoder::deadlineMs() const {
  if (pending_.empty()) return std::nullopt;
  return lastByteMs_ + kEscapeDelayMs;
}

}  // namespace vx
