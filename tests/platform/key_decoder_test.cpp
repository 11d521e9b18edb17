/*
 * Checks that KeyDecoder turns the bytes terminals send into PC keys, either characters or
 * extended scan codes. Each test feeds bytes with millisecond timestamps, and expire flushes
 * whatever is still pending once its deadline passes; deadlineMs reports that deadline while
 * something waits. Expected and actual keys are both rendered as text by the shown overloads, so a
 * mismatch prints readable escape bytes and key codes. decode is the common path: all bytes at
 * 1000 ms, then expiry at 1050 ms.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx {
namespace {

// ch builds a plain character key and sc an extended scan-code key, keeping the long case tables
// short.
PcKey ch(std::uint8_t c) { return PcKey::character(c); }
PcKey sc(std::uint8_t s) { return PcKey::scanCode(s); }

// Renders bytes for messages: Esc becomes \e, other control bytes and bytes from 0x7F up become
// \xNN, and printable ASCII stays as it is. For example "\e[A" prints as \e[A and 0xC3 prints as
// \xC3.
std::string shown(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x1B) {
      out += "\\e";
    } else if (b < 0x20 || b >= 0x7F) {
      // Eight bytes hold the four characters of \xNN plus the terminator.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string shown(const std::vector<PcKey>& keys) {
  std::string out;
  // Scan codes carry a "0+" prefix and every key is followed by a space, so sc(15) renders as
  // "0+15 " and ch(15) as "15 ". An empty list renders as "".
  for (const PcKey& k : keys) out += (k.extended ? "0+" : "") + std::to_string(k.code) + " ";
  return out;
}

// The bytes arrive at once, then the time-out passes.
std::vector<PcKey> decode(std::string_view bytes) {
  KeyDecoder decoder;
  std::vector<PcKey> keys;
  decoder.feed(bytes, 1000, keys);
  // Expiring after feeding flushes lone Esc bytes and unfinished prefixes; without it, a case such
  // as "\e" would yield no key at all.
  decoder.expire(1050, keys);  // everything pending is out 50 ms after its last byte
  return keys;
}

// terminal only labels the failure message; the decoder is never told which terminal sent the
// bytes.
struct Case {
  const char* terminal;
  std::string bytes;
  std::vector<PcKey> keys;
};

TEST(KeyDecoder, SequencesOfCommonTerminals) {
  using namespace scan;
  const std::vector<Case> cases = {
      // xterm (and the many terminals that copy it): SS3 F1-F4, VT220 F5-F10, both cursor key modes
      {"xterm", "\eOP", {sc(kF1)}}, {"xterm", "\eOQ", {sc(kF2)}}, {"xterm", "\eOR", {sc(kF3)}},
      {"xterm", "\eOS", {sc(kF4)}}, {"xterm", "\e[15~", {sc(kF5)}}, {"xterm", "\e[17~", {sc(kF6)}},
      {"xterm", "\e[18~", {sc(kF7)}}, {"xterm", "\e[19~", {sc(kF8)}}, {"xterm", "\e[20~", {sc(kF9)}},
      {"xterm", "\e[21~", {sc(kF10)}}, {"xterm", "\e[A", {sc(kUp)}}, {"xterm", "\e[B", {sc(kDown)}},
      {"xterm", "\e[C", {sc(kRight)}}, {"xterm", "\e[D", {sc(kLeft)}}, {"xterm", "\eOA", {sc(kUp)}},
      {"xterm", "\eOD", {sc(kLeft)}}, {"xterm", "\e[H", {sc(kHome)}}, {"xterm", "\e[F", {sc(kEnd)}},
      {"xterm", "\eOH", {sc(kHome)}}, {"xterm", "\eOF", {sc(kEnd)}}, {"xterm", "\e[2~", {sc(kIns)}},
      {"xterm", "\e[3~", {sc(kDel)}}, {"xterm", "\e[5~", {sc(kPgUp)}}, {"xterm", "\e[6~", {sc(kPgDn)}},
      {"xterm", "\e[1;2P", {sc(kF1)}}, {"xterm", "\e[1;5A", {sc(kUp)}}, {"xterm", "\e[21;2~", {sc(kF10)}},
      {"xterm", "\eO5P", {sc(kF1)}}, {"xterm", "\eOM", {ch(13)}}, {"xterm", "\e[Z", {sc(15)}},
      {"xterm", "\x7f", {ch(8)}}, {"xterm", "\r", {ch(13)}}, {"xterm", "\t", {ch(9)}},
      {"xterm", "\ex", {sc(kAltX)}}, {"xterm", "\ef", {sc(kAltF)}}, {"xterm", "\eo", {sc(kAltO)}},
      {"xterm", "\es", {sc(kAltS)}}, {"xterm", "\ed", {sc(kAltD)}}, {"xterm", "\eX", {sc(kAltX)}},
      {"xterm", "\ea", {sc(kAltA)}}, {"xterm", "\ez", {sc(kAltZ)}}, {"xterm", "\eq", {sc(kAltQ)}},
      {"xterm", "\em", {sc(kAltM)}}, {"xterm", "\e1", {sc(kF1)}}, {"xterm", "\e9", {sc(kF9)}},
      {"xterm", "\e0", {sc(kF10)}}, {"xterm", "\x03", {ch(3)}}, {"xterm", "\x15", {ch(21)}},
      {"xterm", "\x19", {ch(25)}}, {"xterm", "\x1a", {ch(26)}}, {"xterm", "\e", {ch(27)}},
      {"xterm", "a\e[Ab", {ch('a'), sc(kUp), ch('b')}},
      {"xterm", "\e\e[A", {ch(27), sc(kUp)}},  // Esc, then the arrow
      {"xterm", "\e\e", {ch(27), ch(27)}},
      {"xterm", "\e\r", {ch(27), ch(13)}},
      {"xterm", "\e[?1;2c", {}},              // a reply nobody asked for is swallowed
      {"xterm", "\e[99~x", {ch('x')}},        // unknown key, then a letter
      {"xterm", "\xc3\xa9", {ch(0x82)}},      // é typed as UTF-8
      {"xterm", "\xe2\x82\xac", {}},          // € has no code page 437 character
      {"xterm", "\xff" "a", {ch('a')}},       // a stray byte is dropped
      // tmux and screen (screen / tmux-256color terminfo)
      {"tmux", "\eOP", {sc(kF1)}}, {"tmux", "\eOS", {sc(kF4)}}, {"tmux", "\e[15~", {sc(kF5)}},
      {"tmux", "\e[21~", {sc(kF10)}}, {"tmux", "\e[1~", {sc(kHome)}}, {"tmux", "\e[4~", {sc(kEnd)}},
      {"tmux", "\e[2~", {sc(kIns)}}, {"tmux", "\e[3~", {sc(kDel)}}, {"tmux", "\e[5~", {sc(kPgUp)}},
      {"tmux", "\e[6~", {sc(kPgDn)}}, {"tmux", "\eOB", {sc(kDown)}}, {"tmux", "\e[C", {sc(kRight)}},
      {"tmux", "\ex", {sc(kAltX)}}, {"tmux", "\x7f", {ch(8)}}, {"tmux", "\e0", {sc(kF10)}},
      // the Linux console
      {"linux", "\e[[A", {sc(kF1)}}, {"linux", "\e[[B", {sc(kF2)}}, {"linux", "\e[[C", {sc(kF3)}},
      {"linux", "\e[[D", {sc(kF4)}}, {"linux", "\e[[E", {sc(kF5)}}, {"linux", "\e[17~", {sc(kF6)}},
      {"linux", "\e[20~", {sc(kF9)}}, {"linux", "\e[21~", {sc(kF10)}}, {"linux", "\e[1~", {sc(kHome)}},
      {"linux", "\e[4~", {sc(kEnd)}}, {"linux", "\e[A", {sc(kUp)}}, {"linux", "\e[2~", {sc(kIns)}},
      {"linux", "\e[3~", {sc(kDel)}}, {"linux", "\e[G", {}}, {"linux", "\x7f", {ch(8)}},
      {"linux", "\ex", {sc(kAltX)}},
      // rxvt
      {"rxvt", "\e[11~", {sc(kF1)}}, {"rxvt", "\e[12~", {sc(kF2)}}, {"rxvt", "\e[13~", {sc(kF3)}},
      {"rxvt", "\e[14~", {sc(kF4)}}, {"rxvt", "\e[15~", {sc(kF5)}}, {"rxvt", "\e[21~", {sc(kF10)}},
      {"rxvt", "\e[7~", {sc(kHome)}}, {"rxvt", "\e[8~", {sc(kEnd)}}, {"rxvt", "\e[a", {sc(kUp)}},
      {"rxvt", "\eOd", {sc(kLeft)}}, {"rxvt", "\e[2$", {sc(kIns)}}, {"rxvt", "\e[3^", {sc(kDel)}},
      {"rxvt", "\e[23$x", {ch('x')}}, {"rxvt", "\x08", {ch(8)}}, {"rxvt", "\ex", {sc(kAltX)}},
  };
  for (const Case& c : cases) {
    // Comparing rendered strings shows both key lists, and the message names the terminal and the
    // escaped input.
    EXPECT_EQ(shown(decode(c.bytes)), shown(c.keys)) << c.terminal << " sends \"" << shown(c.bytes) << "\"";
  }
}

TEST(KeyDecoder, EveryAltLetterGivesItsPcScanCode) {
  // Within each keyboard row the scan codes are consecutive, starting at 16, 30 and 44. For
  // example, 'w' is index 1 of row1, so Esc w must give scan code 17.
  const std::string row1 = "qwertyuiop", row2 = "asdfghjkl", row3 = "zxcvbnm";
  auto check = [](const std::string& letters, int first) {
    for (std::size_t i = 0; i < letters.size(); ++i) {
      const std::string bytes = std::string("\e") + letters[i];
      // first + i stays within 44..50 for the last row, so the uint8_t cast cannot wrap.
      EXPECT_EQ(shown(decode(bytes)), shown({PcKey::scanCode(static_cast<std::uint8_t>(first + i))}))
          << "\"" << shown(bytes) << "\"";
    }
  };
  check(row1, 16);
  check(row2, 30);
  check(row3, 44);
}

TEST(KeyDecoder, LoneEscWaitsForTheDelay) {
  // A lone Esc is out by 50 ms, and not before a few ms (an Alt prefix arrives as Esc and its letter, which a
  // slow connection may split).
  KeyDecoder d;
  std::vector<PcKey> keys;
  // Esc fed at 100 ms must stay pending, with a deadline between 105 and 150 ms.
  d.feed("\e", 100, keys);
  EXPECT_TRUE(keys.empty());
  ASSERT_TRUE(d.deadlineMs().has_value());
  EXPECT_GE(*d.deadlineMs(), 105);
  EXPECT_LE(*d.deadlineMs(), 150);
  // At 105 ms the Esc is still held. At 150 ms it comes out as character 27 and the deadline
  // clears.
  d.expire(105, keys);
  EXPECT_TRUE(keys.empty());
  d.expire(150, keys);
  EXPECT_EQ(shown(keys), shown({PcKey::character(27)}));
  EXPECT_FALSE(d.deadlineMs().has_value());
}

TEST(KeyDecoder, AltPrefixAgainstEscThenLetter) {
  {  // the letter follows 10 ms after the Esc: Alt+X
    KeyDecoder d;
    std::vector<PcKey> keys;
    d.feed("\e", 100, keys);
    // The letter 10 ms after the Esc falls inside the window, so both bytes combine into Alt+X.
    d.feed("x", 110, keys);
    EXPECT_EQ(shown(keys), shown({PcKey::scanCode(scan::kAltX)}));
  }
  {  // the letter comes 300 ms later: Esc, then x
    KeyDecoder d;
    std::vector<PcKey> keys;
    d.feed("\e", 100, keys);
    // No expire runs between the two feeds, so this feed itself must emit the stale Esc before
    // decoding x.
    d.feed("x", 400, keys);
    EXPECT_EQ(shown(keys), shown({PcKey::character(27), PcKey::character('x')}));
  }
}

TEST(KeyDecoder, SequencesSplitAcrossReads) {
  KeyDecoder d;
  std::vector<PcKey> keys;
  // The pieces split a VT220 F5, an SS3 F1 and the two UTF-8 bytes of é across reads, 1 ms apart.
  // Each must still decode once complete.
  d.feed("\e[1", 10, keys);
  d.feed("5", 11, keys);
  d.feed("~\eO", 12, keys);
  d.feed("P\xc3", 13, keys);
  d.feed("\xa9", 14, keys);
  EXPECT_EQ(shown(keys), shown({PcKey::scanCode(scan::kF5), PcKey::scanCode(scan::kF1), PcKey::character(0x82)}));
  // After the last complete character nothing is left waiting, so no deadline remains.
  EXPECT_FALSE(d.deadlineMs().has_value());
}

TEST(KeyDecoder, PrefixesLeftAloneByTheTimeOut) {
  struct Expiry {
    std::string bytes;
    std::vector<PcKey> keys;
  };
  const std::vector<Expiry> cases = {
      {"\eO", {PcKey::scanCode(scan::kAltO)}},  // Alt+O is also the start of SS3
      {"\e[", {PcKey::character(27), PcKey::character('[')}},
      {"\e[1;", {}},
      {"\xe2\x94", {}},
  };
  for (const Expiry& c : cases) {
    KeyDecoder d;
    std::vector<PcKey> keys;
    d.feed(c.bytes, 0, keys);
    // Before the time-out none of these prefixes may produce a key.
    EXPECT_TRUE(keys.empty()) << shown(c.bytes);
    d.expire(50, keys);
    EXPECT_EQ(shown(keys), shown(c.keys)) << "\"" << shown(c.bytes) << "\"";
    // nothing stays pending: the next key decodes on its own
    d.feed("a", 1000, keys);
    // A later 'a' must decode alone, which shows the expired prefix left no state behind.
    EXPECT_EQ(keys.back(), PcKey::character('a')) << shown(c.bytes);
  }
}

TEST(KeyDecoder, RecoversFromAnEndlessSequence) {
  KeyDecoder d;
  std::vector<PcKey> keys;
  // One hundred parameter digits never end the sequence; expiry must discard it and leave no
  // deadline.
  d.feed("\e[" + std::string(100, '1'), 0, keys);
  d.expire(50, keys);
  EXPECT_FALSE(d.deadlineMs().has_value());
  d.feed("\e[A", 1000, keys);
  // ASSERT guards the back() call below, which would be undefined on an empty vector.
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back(), PcKey::scanCode(scan::kUp));
}

}  // namespace
}  // namespace vx
