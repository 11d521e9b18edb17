#pragma once
// A whole program on a headless machine in a fresh temporary home directory, with a small menu table and keys
// to script; shared by the menu, field and dialog tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/settings_store.h"
#include "core/program.h"
#include "platform/headless/headless_machine.h"
#include "platform/keys.h"

namespace vx::dialogtest {

inline PcKey ch(char c) { return PcKey::character(static_cast<std::uint8_t>(c)); }
inline PcKey sc(std::uint8_t code) { return PcKey::scanCode(code); }
inline const PcKey kEnter = ch('\r');
inline const PcKey kEsc = ch('\x1B');

// A fresh directory under the system's temporary folder, removed with the fixture.
class TempHome {
 public:
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantorix-dialogs-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempHome() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string prefix() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A one-screen help file: "HELP" (plus the screen number) on row 10 from column 10, waiting for Esc or F1.
// With perScreenFiles set, F1 finds screen n only in the file "n.HLP" of the home directory.
inline void writeHelpScreen(const TempHome& home, int n) {
  const std::string text = "HELP" + std::to_string(n);
  std::vector<std::uint8_t> bytes{0, 0, 0x1F, 0, 0, 10, 10, 1, static_cast<std::uint8_t>(text.size()), 1};
  const std::uint8_t attrBytes = 4;
  bytes.insert(bytes.end(), {attrBytes, 0, static_cast<std::uint8_t>(text.size()), 0});
  bytes.insert(bytes.end(), {0x08, 0x1F, static_cast<std::uint8_t>(text.size()), 0});
  bytes.insert(bytes.end(), text.begin(), text.end());
  writeBytes(home.path() / (std::to_string(n) + ".HLP"), bytes);
}

// A menu table laid out as the dispatcher expects: File (recording, an item without a command, shell, exit),
// Options (thresholds, sample rate, refresh rate), Sensors (A to F).
inline void fillStandardMenu(MenuTable& t) {
  t.clearMenu(true);
  auto set = [&](int menu, int item, std::uint8_t k, char hot, const std::string& text) {
    const auto mi = static_cast<std::size_t>(menu), ii = static_cast<std::size_t>(item);
    t.entries[mi][ii] = MenuEntry{k, 0, static_cast<std::uint8_t>(hot)};
    t.texts[mi][ii] = text;
    MenuHeader& h = t.headers[mi];
    h.lastItem = std::max<std::int16_t>(h.lastItem, static_cast<std::int16_t>(item));
    if (item > 0) h.width = std::max<std::int16_t>(h.width, static_cast<std::int16_t>(text.size()));
  };
  t.colours = MenuColours{0x70, 0x0F, 0x74, 0, 0x70, 0x0F, 0x74, 1, 0x70, 0x70, 1};
  set(1, 0, kind::kItem, 'V', "VANTORIX");
  set(2, 0, kind::kItem, 'F', "File");
  set(2, 1, kind::kItem, 'R', "  Data Recording");
  set(2, 2, kind::kItem, 'A', "  About");
  set(2, 3, kind::kItem, 'D', "  DOS Shell");
  set(2, 4, kind::kItem, 'X', "  Exit");
  set(3, 0, kind::kItem, 'O', "Options");
  set(3, 1, kind::kItem, 'T', "  Alert Thresholds");
  set(3, 2, kind::kItem, 'S', "  Sample Rate");
  set(3, 3, kind::kItem, 'R', "  Refresh Rate");
  set(4, 0, kind::kItem, 'S', "Sensors");
  for (int n = 1; n <= 6; ++n) set(4, n, kind::kItem, static_cast<char>('0' + n), "  Sensor " + std::string(1, static_cast<char>('A' + n - 1)));
  t.barMenuCount = 4;
  t.lastMenu = 4;
}

class DialogTest : public ::testing::Test {
 protected:
  DialogTest() {
    m.exePath = home.prefix() + "vantorix";
    p.status.homeDir = home.prefix();
    p.status.helpSource.perScreenFiles = 1;
    p.status.helpSource.directory = home.prefix();
    p.status.helpSource.extension = ".HLP";
    m.console.hideCursor();  // as start-up leaves it
    // Keys arrive one at a time, each when the program waits for it, so onWait sees every screen.
    m.onIdle = [this](HeadlessMachine& machine) {
      if (pending_.empty()) return;
      machine.type(pending_.front());
      pending_.pop_front();
    };
  }

  void feed(PcKey key) { pending_.push_back(key); }
  bool allKeysTaken() const { return pending_.empty() && m.keys.empty(); }

  void keys(std::initializer_list<PcKey> list) {
    for (PcKey k : list) feed(k);
  }
  void text(std::string_view typed) {
    for (char c : typed) feed(ch(c));
  }
  void setInsert(bool on) {
    if (on)
      m.page.bios.keyboardFlags |= BiosData::kInsertBit;
    else
      m.page.bios.keyboardFlags &= static_cast<std::uint8_t>(~BiosData::kInsertBit);
  }
  // Fills the page with a pattern so that anything left behind shows.
  void patternPage() {
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        m.page.setCell(r, c, TextCell{static_cast<std::uint8_t>('a' + (r + c) % 26), static_cast<std::uint8_t>(1 + (r * 3 + c) % 7)});
  }
  // Every cell of rows 1-25 of two pages.
  static void expectSamePage(const TextPage& a, const TextPage& b) {
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        ASSERT_EQ(a.cell(r, c), b.cell(r, c)) << "row " << r << " column " << c;
      }
  }
  // Runs a menu or dialog on a patterned page with the keys scripted, then checks that it took every key and
  // closed its windows. Returns the page from before the run, or nothing when it still waited for a key after
  // the last one (a failure: its windows are closed so the next case starts clean).
  template <class Run>
  std::optional<TextPage> runScripted(const std::vector<PcKey>& typed, std::string_view what, Run&& run) {
    patternPage();
    TextPage before = m.page;
    for (PcKey k : typed) feed(k);
    try {
      run();
    } catch (const HeadlessIdle&) {
      ADD_FAILURE() << what << " still waits for a key after the last one";
      pending_.clear();
      while (p.windows.windowCount() > 0) p.windows.closeWindow();
      return std::nullopt;
    }
    EXPECT_EQ(p.windows.windowCount(), 0);
    EXPECT_TRUE(allKeysTaken()) << "keys left over";
    return before;
  }

  std::filesystem::path settingsFile() const { return home.path() / "VANTORIX.CFG"; }
  SettingsRecord settingsOnDisk() const {
    const std::vector<std::uint8_t> bytes = readBytes(settingsFile());
    EXPECT_EQ(bytes.size(), kSettingsRecordBytes);
    if (bytes.size() != kSettingsRecordBytes) return {};
    return decodeSettings(std::span<const std::uint8_t, kSettingsRecordBytes>(bytes.data(), kSettingsRecordBytes));
  }

  // Cells of a row from a column on: the characters as text, attributes separately.
  std::string textAt(int row, int column, int length) const { return m.page.rowText(row).substr(column - 1, length); }
  int attrAt(int row, int column) const { return m.page.cell(row, column).attr; }

  std::deque<PcKey> pending_;
  TempHome home;
  HeadlessMachine m;
  Program p{m};
};

}  // namespace vx::dialogtest
