/*
 * Drives the sensor editor with scripted keys and checks each sensor record both in memory and in
 * SENSORS.CFG. In that file sensor n is the 60 bytes from (n - 1) * 60: a 10-byte title, then a
 * 50-byte command. The fixture writes a six-record file that holds only sensor 1, and each case
 * restores that file and the sensor in memory, so cases stay independent. Saving, deleting through
 * F9 and its question, discarding with Esc and the editor's layout are each checked, together with
 * the page being left as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/settings_store.h"
#include "tests/menus/dialog_fixture.h"

namespace vx {
namespace {

using namespace dialogtest;  // keys, the fixture and its file helpers

const PcKey kF9 = sc(scan::kF9), kF10 = sc(scan::kF10), kUp = sc(scan::kUp);

// Joins the title and command in the order they sit in a record on disk.
std::vector<std::uint8_t> sensorBytes(std::string_view title, std::string_view command) {
  std::vector<std::uint8_t> bytes(title.begin(), title.end());
  bytes.insert(bytes.end(), command.begin(), command.end());
  return bytes;
}

class SensorEditorTest : public dialogtest::DialogTest {
 protected:
  SensorEditorTest() {
    // Sensor 1 holds a check; the others were never written (zero bytes), as in a fresh file.
    setSensor(1, "Ping      ", "ping -c 1 fs1" + std::string(37, ' '));
    // Six zeroed records of 60 bytes; only the first is filled in.
    std::vector<std::uint8_t> file(360, 0);
    const std::vector<std::uint8_t> first = sensorBytes(std::string(p.store.sensors[1].title.data(), 10),
                                                        std::string(p.store.sensors[1].command.data(), 50));
    std::copy(first.begin(), first.end(), file.begin());
    dialogtest::writeBytes(sensorsFile(), file);
    initialFile = file;
  }

  // The caller must pass a title of at least 10 characters and a command of at least 50.
  void setSensor(int n, const std::string& title, const std::string& command) {
    SensorRecord& s = p.store.sensors[static_cast<std::size_t>(n)];
    std::copy_n(title.begin(), 10, s.title.begin());
    std::copy_n(command.begin(), 50, s.command.begin());
  }
  std::filesystem::path sensorsFile() const { return home.path() / "SENSORS.CFG"; }
  std::vector<std::uint8_t> recordOnDisk(int n) const {
    const std::vector<std::uint8_t> file = dialogtest::readBytes(sensorsFile());
    // Sensor 4, for example, starts at byte 180.
    const std::size_t at = static_cast<std::size_t>(n - 1) * 60;
    // A file too short to hold the record gives an empty vector, which no expected record equals.
    if (file.size() < at + 60) return {};
    return {file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + 60)};
  }
  std::vector<std::uint8_t> recordInMemory(int n) const {
    const SensorRecord& s = p.store.sensors[static_cast<std::size_t>(n)];
    return sensorBytes(std::string_view(s.title.data(), 10), std::string_view(s.command.data(), 50));
  }

  void edit(int n, const std::vector<PcKey>& typed) {
    // When runScripted gives back the earlier page, the editor has finished. The editor must then
    // have hidden the cursor, reset the field help index and restored that page.
    const auto before = runScripted(typed, "the editor", [&] { p.dispatcher.editSensor(n); });
    if (!before) return;
    EXPECT_FALSE(m.page.bios.cursorVisible());
    EXPECT_EQ(p.fields.fieldHelpIndex, 0);
    expectSamePage(*before, m.page);
  }

  std::vector<std::uint8_t> initialFile;
};

struct SensorCase {
  const char* name;
  int sensor;
  std::vector<PcKey> keys;
  std::string title;    // 10 bytes stored afterwards
  std::string command;  // 50 bytes stored afterwards
};

std::string pad(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

TEST_F(SensorEditorTest, SavingWritesTheRecordAsEdited) {
  const std::string zeros50(50, '\0');
  // F10 on never-written sensor 4 blanks the title but keeps the command's zero bytes. Yes after
  // F9 fills both with spaces and saves without F10. Typing into a field replaces its text.
  const std::vector<SensorCase> cases{
      {"F10 at once writes the texts back", 1, {kF10}, "Ping      ", pad("ping -c 1 fs1", 50)},
      {"F10 at once on a never-written sensor blanks only the title", 4, {kF10}, std::string(10, ' '), zeros50},
      {"typed title and command", 2, {ch('D'), ch('i'), ch('s'), ch('k'), kEnter, ch('d'), ch('f'), kF10},
       pad("Disk", 10), pad("df", 50)},
      {"Enter on the command goes back to the title", 1, {kEnter, kEnter, ch('T'), kF10}, pad("T", 10),
       pad("ping -c 1 fs1", 50)},
      {"Up on the title goes to the command", 1, {kUp, ch('c'), kF10}, "Ping      ", pad("c", 50)},
      {"F9 then No keeps the edits and the field", 1, {ch('X'), kF9, ch('n'), kF10}, pad("X", 10),
       pad("ping -c 1 fs1", 50)},
      {"F9 then Esc keeps the edits", 1, {kEnter, ch('y'), kF9, kEsc, kF10}, "Ping      ", pad("y", 50)},
      {"F9 then Yes empties the sensor even after typing", 1, {ch('X'), kEnter, kF9, ch('y')}, std::string(10, ' '),
       std::string(50, ' ')},
      {"F9 then Enter takes the highlighted Yes", 3, {kF9, kEnter}, std::string(10, ' '), std::string(50, ' ')},
      {"another ending key restarts the field, the next key replaces", 1,
       {ch('A'), ch('B'), sc(scan::kPgDn), ch('C'), kF10}, pad("C", 10), pad("ping -c 1 fs1", 50)},
      {"F2 keeps what was typed", 1, {ch('A'), ch('B'), sc(scan::kF2), kF10}, pad("AB", 10), pad("ping -c 1 fs1", 50)},
  };
  for (const SensorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is restored before each case and the sensor in memory after it, so every case
    // starts from the fixture's state.
    dialogtest::writeBytes(sensorsFile(), initialFile);
    const SensorRecord original = p.store.sensors[static_cast<std::size_t>(c.sensor)];
    edit(c.sensor, c.keys);
    const std::vector<std::uint8_t> want = sensorBytes(c.title, c.command);
    EXPECT_EQ(recordInMemory(c.sensor), want);
    EXPECT_EQ(recordOnDisk(c.sensor), want);
    // Every other record on disk must match the fixture's byte for byte.
    for (int other = 1; other <= 6; ++other) {
      if (other == c.sensor) continue;
      const std::vector<std::uint8_t> unchanged(initialFile.begin() + (other - 1) * 60, initialFile.begin() + other * 60);
      EXPECT_EQ(recordOnDisk(other), unchanged) << other;
    }
    p.store.sensors[static_cast<std::size_t>(c.sensor)] = original;
  }
}

TEST_F(SensorEditorTest, EscDiscardsEveryEditAndWritesNothing) {
  const std::vector<std::uint8_t> before = recordInMemory(1);
  // Both fields are edited, and the editor moves between them, before Esc.
  edit(1, {ch('X'), kEnter, ch('Y'), kUp, kEsc});
  EXPECT_EQ(recordInMemory(1), before);
  EXPECT_EQ(dialogtest::readBytes(sensorsFile()), initialFile);
}

TEST_F(SensorEditorTest, LayoutLetterAndDeleteQuestion) {
  std::vector<std::string> frames;
  std::string titleRow, commandRow, question, bottom;
  int helpIndex = -1;
  // The layout is read on the first wait, once the editor is drawn. Row 9 is kept at every wait,
  // and the question row is read while a second window four rows high is open.
  m.onWait = [&](HeadlessMachine&) {
    if (frames.empty()) {
      titleRow = m.page.rowText(11).substr(10, 63);
      commandRow = m.page.rowText(12).substr(10, 63);
      bottom = m.page.rowText(14);
      helpIndex = p.fields.fieldHelpIndex;
    }
    frames.push_back(m.page.rowText(9));
    if (p.windows.windowCount() == 2 && p.windows.top().height == 4) question = m.page.rowText(18);
  };
  edit(4, {kF9, ch('n'), kEsc});
  ASSERT_FALSE(frames.empty());
  // Sensor 4 is shown as the letter D.
  EXPECT_NE(frames[0].find("[ Sensor D ]"), std::string::npos);
  // Right-aligned in the bottom frame, two columns before its corner (column 73).
  EXPECT_EQ(bottom.substr(37, 34), "[ Esc=Abort  F9=Delete  F10=Save ]");
  EXPECT_EQ(bottom.substr(71, 2), "\xCD\xBC");
  EXPECT_EQ(titleRow.substr(0, 22), " Title    [          ]");
  EXPECT_EQ(commandRow.substr(0, 11), " Command  [");
  EXPECT_EQ(commandRow.substr(61, 1), "]");
  // The question box opens at row 17, column 32; the question is on its first inner row from column 34.
  EXPECT_EQ(question.substr(33, 16), "Delete Sensor D?");
  // The help index the editor sets while open, in contrast to the 0 it leaves after closing.
  EXPECT_EQ(helpIndex, 7);
  // F9 answered No, then Esc, must leave the file as it was.
  EXPECT_EQ(dialogtest::readBytes(sensorsFile()), initialFile);
}

}  // namespace
}  // namespace vx
