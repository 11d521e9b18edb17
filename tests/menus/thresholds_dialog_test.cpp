/*
 * Drives the alert thresholds dialog with scripted keys and checks four things: the six values it
 * edits in the settings record, the settings file F10 writes, the bell and the drawn page. Each
 * test starts from kInitial in memory. Tests that need a file first write one through
 * encodeSettings and load it, so the file F10 writes can be compared byte for byte. Up on the
 * first field moves to the last, and Enter on the last moves back to the first.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/settings_store.h"
#include "screen/screen.h"
#include "tests/menus/dialog_fixture.h"

namespace vx {
namespace {

using namespace dialogtest;  // keys, the fixture and its file helpers

const PcKey kF10 = sc(scan::kF10), kUp = sc(scan::kUp), kDown = sc(scan::kDown);

class ThresholdsDialogTest : public dialogtest::DialogTest {
 protected:
  ThresholdsDialogTest() { p.store.settings = kInitial; }

  // The record the dialog starts from. Whole records are compared, so a change to any value the
  // dialog should leave alone also shows.
  static constexpr SettingsRecord kInitial{.1f, .25f, .05f, .1f, 60, 90, 5, 300};

  void edit(const std::vector<PcKey>& typed) {
    const auto before = runScripted(typed, "the dialog", [&] { p.dispatcher.editThresholds(); });
    if (!before) return;
    EXPECT_FALSE(m.page.bios.cursorVisible());
    EXPECT_EQ(p.fields.fieldHelpIndex, 0);
    expectSamePage(*before, m.page);
  }
};

struct ThresholdCase {
  const char* name;
  SettingsRecord initial;
  std::vector<PcKey> keys;
  SettingsRecord want;
};

TEST_F(ThresholdsDialogTest, F10StoresAllSixAndWritesTheFile) {
  // Returns a copy of s with one float field, chosen by a pointer to member, set to value.
  auto with = [](SettingsRecord s, float SettingsRecord::*field, float value) {
    s.*field = value;
    return s;
  };
  // Typing replaces a field's text, and the number is read from the start of the text, so "15x"
  // gives 15. A number too large for a float, such as 1e39, keeps the old value while the other
  // fields are still stored.
  const std::vector<ThresholdCase> cases{
      {"F10 at once stores every setting unchanged", kInitial, {kF10}, kInitial},
      {".3 in the first field", kInitial, {ch('.'), ch('3'), kF10}, with(kInitial, &SettingsRecord::diskSpaceWarning, .3f)},
      {"Up on the first field goes to the last, Enter on the last to the first", kInitial,
       {kUp, ch('7'), kEnter, ch('1'), kF10},
       with(with(kInitial, &SettingsRecord::cpuAlarm, 7), &SettingsRecord::diskSpaceWarning, 1)},
      {"Down moves on", kInitial, {kDown, kDown, ch('5'), ch('5'), kF10}, with(kInitial, &SettingsRecord::cpuWarning, 55)},
      {"the alarm group", kInitial, {kDown, kDown, kDown, ch('.'), ch('2'), kDown, ch('.'), ch('0'), ch('1'), kF10},
       with(with(kInitial, &SettingsRecord::diskSpaceAlarm, .2f), &SettingsRecord::dirEntriesAlarm, .01f)},
      {"100, the top of the CPU range, is taken", kInitial, {kUp, ch('1'), ch('0'), ch('0'), kF10},
       with(kInitial, &SettingsRecord::cpuAlarm, 100)},
      {"a typed 0 is 0", kInitial, {ch('0'), kF10}, with(kInitial, &SettingsRecord::diskSpaceWarning, 0)},
      {"15 followed by a letter is 15", kInitial, {kDown, kDown, ch('1'), ch('5'), ch('x'), kF10},
       with(kInitial, &SettingsRecord::cpuWarning, 15)},
      {"F9 edits the same field again", kInitial, {ch('.'), ch('5'), sc(scan::kF9), kF10},
       with(kInitial, &SettingsRecord::diskSpaceWarning, .5f)},
      {"a number beyond single precision keeps that setting, the others are stored", kInitial,
       {ch('1'), ch('e'), ch('3'), ch('9'), kEnter, ch('.'), ch('7'), kF10},
       with(kInitial, &SettingsRecord::dirEntriesWarning, .7f)},
      {"so does one beyond double precision", kInitial, {kUp, ch('1'), ch('e'), ch('9'), ch('9'), kF10}, kInitial},
  };
  for (const ThresholdCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed, so the file checked afterwards can only be the one F10 wrote.
    std::filesystem::remove(settingsFile());
    p.store.settings = c.initial;
    edit(c.keys);
    EXPECT_EQ(p.store.settings, c.want);
    EXPECT_EQ(settingsOnDisk(), c.want);
  }
}

// Text that holds no number, or a number outside the setting's range (0 to 1 for the volume fractions, 0 to 100
// for the CPU percentages), is not taken: F10 keeps that threshold as it was (the settings file byte for byte as
// before when nothing else changed), stores the others, and the bell rings once however many fields were refused.
TEST_F(ThresholdsDialogTest, TextWithoutANumberOrOutOfRangeKeepsThatThresholdAndRingsTheBellOnce) {
  struct Case {
    const char* name;
    std::vector<PcKey> keys;
    SettingsRecord want;
  };
  // In the two-fields case, the x and y in fields 1 and 2 are refused. Up twice from field 2
  // passes field 1 and wraps to field 6, cpuAlarm, which takes the 7.
  SettingsRecord alarmSeven = kInitial;
  alarmSeven.cpuAlarm = 7;
  const std::vector<Case> cases{
      {"letters in the first field", {ch('a'), ch('b'), ch('c'), kF10}, kInitial},
      {"letters in the CPU alarm field", {kUp, ch('a'), ch('b'), ch('c'), kF10}, kInitial},
      {"a field emptied with Ctrl+Y", {kDown, ch('\x19'), kF10}, kInitial},
      {"two fields of letters and a number", {ch('x'), kEnter, ch('y'), kUp, kUp, ch('7'), kF10}, alarmSeven},
      {"25 as the disk-space warning", {ch('2'), ch('5'), kF10}, kInitial},
      {"1.01 as the directory-entries alarm", {kDown, kDown, kDown, kDown, ch('1'), ch('.'), ch('0'), ch('1'), kF10},
       kInitial},
      {"a negative CPU warning", {kDown, kDown, ch('-'), ch('1'), kF10}, kInitial},
      {"101 as the CPU alarm, 7 in the CPU warning", {kUp, ch('1'), ch('0'), ch('1'), kUp, kUp, kUp, ch('7'), kF10},
       [] { SettingsRecord s = kInitial; s.cpuWarning = 7; return s; }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A file holding kInitial is written and loaded, so a threshold that was kept must come out as
    // the same bytes.
    const auto bytes = encodeSettings(kInitial);
    writeBytes(settingsFile(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(p.store.loadSettings().ok());
    // Counted from here: one ring for the dialog, even when two fields are refused.
    const int bellsBefore = m.bells;
    edit(c.keys);
    EXPECT_EQ(p.store.settings, c.want);
    const auto wantBytes = encodeSettings(c.want);
    EXPECT_EQ(readBytes(settingsFile()), std::vector<std::uint8_t>(wantBytes.begin(), wantBytes.end()));
    EXPECT_EQ(m.bells - bellsBefore, 1);
  }
}

TEST_F(ThresholdsDialogTest, EscDiscardsEveryFieldAndWritesNothing) {
  edit({ch('1'), kEnter, ch('2'), kEnter, ch('3'), kEsc});
  EXPECT_EQ(p.store.settings, kInitial);
  // No file existed before, and Esc must not create one.
  EXPECT_FALSE(std::filesystem::exists(settingsFile()));
}

TEST_F(ThresholdsDialogTest, LayoutWithTheYellowAndRedBars) {
  std::vector<std::string> rows;
  std::vector<int> fieldRows;
  int yellow = 0, red = 0, helpIndex = -1;
  std::uint8_t yellowChar = 0;
  // Each wait records the top window's row, which is the row of the field being edited; the page
  // itself is read only on the first wait.
  m.onWait = [&](HeadlessMachine&) {
    fieldRows.push_back(p.windows.top().row);
    if (!rows.empty()) return;
    // Columns 24 to 53 of rows 5 to 16, frame included.
    for (int r = 5; r <= 16; ++r) rows.push_back(m.page.rowText(r).substr(24, 30));
    // Row 6 is the yellow bar of block characters (219), yellow on black; row 11 is the bar with a
    // red background.
    yellow = attrAt(6, 26);
    yellowChar = m.page.cell(6, 53).ch;
    red = attrAt(11, 53);
    helpIndex = p.fields.fieldHelpIndex;
  };
  // Five Downs visit each of the six fields once before Esc.
  edit({kDown, kDown, kDown, kDown, kDown, kEsc});
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_NE(rows[0].find("[ Alert Thresholds ]"), std::string::npos);
  EXPECT_NE(rows[11].find("[ Esc=Abort  F10=Save ]"), std::string::npos);
  EXPECT_EQ(rows[1].substr(1, 28), std::string(28, '\xDB'));
  EXPECT_EQ(rows[2].substr(1, 28), "  Disk Space (MB)    [ .25] ");
  EXPECT_EQ(rows[3].substr(1, 28), "  Directory Entries  [ .1 ] ");
  EXPECT_EQ(rows[4].substr(1, 28), "  CPU Utilization    [ 60 ] ");
  EXPECT_EQ(rows[6].substr(1, 28), std::string(28, ' '));
  EXPECT_EQ(rows[7].substr(1, 28), "  Disk Space (MB)    [ .1 ] ");
  EXPECT_EQ(rows[9].substr(1, 28), "  CPU Utilization    [ 90 ] ");
  EXPECT_EQ(yellow, attributeOf(14, 0));
  EXPECT_EQ(yellowChar, 219);
  EXPECT_EQ(red, attributeOf(0, 4));
  EXPECT_EQ(helpIndex, 4);
  // The alarm group starts at row 12, below the red bar on row 11.
  EXPECT_EQ(fieldRows, (std::vector<int>{7, 8, 9, 12, 13, 14}));
}

// A threshold the operator does not retype is kept exactly, however long its number: F10 writes the settings
// file back byte for byte. A field shows its number when it fits the four characters (an exponent written
// short), four asterisks when it does not; never another number, and always within the brackets.
TEST_F(ThresholdsDialogTest, FieldsNotRetypedAreKeptExactly) {
  SettingsRecord stored = kInitial;
  stored.diskSpaceWarning = .0625f;
  stored.dirEntriesWarning = 1e-5f;
  stored.cpuWarning = 100.5f;
  stored.diskSpaceAlarm = .12f;
  stored.dirEntriesAlarm = 0x1.99999cp-4f;  // the single just above .1: seven digits would show it as .1
  stored.cpuAlarm = 1e30f;
  // The expected text of each field row at every wait. A value is shown when it fits in four
  // characters, such as 1e-5 as 1E-5, and as **** when it does not, such as .0625 or 100.5.
  const std::vector<std::pair<int, std::string>> rows{
      {7, "\xBA  Disk Space (MB)    [****] \xBA"},  {8, "\xBA  Directory Entries  [1E-5] \xBA"},
      {9, "\xBA  CPU Utilization    [****] \xBA"},  {12, "\xBA  Disk Space (MB)    [ .12] \xBA"},
      {13, "\xBA  Directory Entries  [****] \xBA"}, {14, "\xBA  CPU Utilization    [1E30] \xBA"}};

  struct Case {
    const char* name;
    std::vector<PcKey> keys;
    SettingsRecord want;
    int retypedRow;  // the row whose field shows what was typed; 0 for none
  };
  SettingsRecord retyped = stored;
  retyped.dirEntriesWarning = .02f;
  const std::vector<Case> cases{
      {"F10 at once", {kF10}, stored, 0},
      {"every field entered and left with Enter", {kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kF10}, stored, 0},
      {"cursor keys change nothing", {sc(scan::kRight), sc(scan::kEnd), kUp, sc(scan::kHome), kDown, kF10}, stored, 0},
      {"a retyped field stores what was typed, the others are kept", {kDown, ch('.'), ch('0'), ch('2'), kF10}, retyped, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = encodeSettings(stored);
    writeBytes(settingsFile(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(p.store.loadSettings().ok());
    std::set<std::string> wrong;
    // Every wait checks every row except the retyped one; the set gathers the mismatches, so each
    // wrong text appears once.
    m.onWait = [&](HeadlessMachine&) {
      for (const auto& [row, want] : rows)
        if (const std::string seen = m.page.rowText(row).substr(24, 30); row != c.retypedRow && seen != want)
          wrong.insert(seen);
    };
    edit(c.keys);
    EXPECT_EQ(wrong, std::set<std::string>{});
    EXPECT_EQ(p.store.settings, c.want);
    const auto wantBytes = encodeSettings(c.want);
    // Values not retyped must be written back with exactly the bits they were loaded with.
    EXPECT_EQ(readBytes(settingsFile()), std::vector<std::uint8_t>(wantBytes.begin(), wantBytes.end()));
  }
}

// F1 in a field shows the dialog's help screen without the field's cursor on it; back in the field the cursor
// shows again.
TEST_F(ThresholdsDialogTest, HelpFromAFieldHidesTheCursor) {
  // Help screen 4, which matches the help index the dialog's fields carry.
  writeHelpScreen(home, 4);
  std::vector<bool> cursorWithHelp, cursorInField;
  // A wait whose page shows HELP4 at row 10, column 10 counts as the help screen; any other wait
  // counts as the field.
  m.onWait = [&](HeadlessMachine&) {
    (textAt(10, 10, 5) == "HELP4" ? cursorWithHelp : cursorInField).push_back(m.page.bios.cursorVisible());
  };
  edit({sc(scan::kF1), kEsc, kEsc});
  // The help screen is seen once, with the cursor hidden. The field is seen before F1 and again
  // after the first Esc closes help, both times with the cursor on; the second Esc closes the
  // dialog.
  EXPECT_EQ(cursorWithHelp, (std::vector<bool>{false}));
  EXPECT_EQ(cursorInField, (std::vector<bool>{true, true}));
}

}  // namespace
}  // namespace vx
