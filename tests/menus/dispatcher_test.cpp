#include "menus/dispatcher.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "common/settings_store.h"
#include "tests/menus/dialog_fixture.h"
#include "tests/sensors/whole_sample.h"

namespace vx {
namespace {

using namespace dialogtest;  // keys, the fixture and its file helpers

class DispatcherTest : public dialogtest::DialogTest {
 protected:
  DispatcherTest() {
    dialogtest::fillStandardMenu(p.menu);
    SettingsRecord& s = p.store.settings;
    s = SettingsRecord{.1f, .25f, .05f, .1f, 60, 90, 5, 300};
  }

  // Runs the menu from a start position; the page afterwards must be the page before (above the sensor rows
  // when a sensor run redraws those).
  void runFrom(int start, const std::vector<PcKey>& typed, int comparedRows = 25) {
    const auto before =
        runScripted(typed, "the menu", [&] { p.dispatcher.runMenu(static_cast<std::int16_t>(start)); });
    if (!before) return;
    EXPECT_FALSE(m.page.bios.cursorVisible());
    for (int r = 1; r <= comparedRows; ++r) EXPECT_EQ(m.page.rowText(r), before->rowText(r)) << "row " << r;
    if (comparedRows == 25) expectSamePage(*before, m.page);
  }
};

struct RateCase {
  const char* name;
  int code;
  float initial;
  std::string shown;
  std::vector<PcKey> keys;
  float want;
  bool written;
};

TEST_F(DispatcherTest, RateBoxesStoreWhatWasTyped) {
  const std::vector<RateCase> cases{
      {"300 unchanged", 302, 300, "300", {kEnter}, 300, true},
      {"15 followed by a letter stores 15", 302, 300, "300", {ch('1'), ch('5'), ch('x'), kEnter}, 15, true},
      {"a typed 0 is 0", 303, 3, "  3", {ch('0'), kEnter}, 0, true},
      {"Esc writes nothing", 302, 300, "300", {ch('7'), kEsc}, 300, false},
      {"another key that ends the box writes nothing", 302, 300, "300", {ch('7'), sc(scan::kF10)}, 300, false},
      {"the refresh rate: 3 shows as two blanks and 3", 303, 3, "  3", {ch('2'), ch('.'), ch('5'), kEnter}, 2.5f, true},
      {"a half shows without a zero before the point", 303, .5f, " .5", {kEnter}, .5f, true},
      {"a fraction is stored as typed", 302, 300, "300", {ch('.'), ch('2'), ch('5'), kEnter}, .25f, true},
      {"a negative value is stored as typed", 303, 5, "  5", {ch('-'), ch('4'), kEnter}, -4, true},
      {"a number beyond single precision keeps the old value and writes nothing", 303, 3, "  3",
       {ch('1'), ch('e'), ch('3'), ch('9'), kEnter}, 3, false},
      {"so does a larger one", 302, 300, "300", {ch('9'), ch('e'), ch('9'), ch('9'), kEnter}, 300, false},
      {"and one beyond double precision", 302, 300, "300", {ch('1'), ch('e'), ch('4'), ch('0'), ch('0'), kEnter}, 300,
       false},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(settingsFile());
    float& setting = c.code == 302 ? p.store.settings.sampleSeconds : p.store.settings.refreshSeconds;
    setting = c.initial;
    const SettingsRecord before = p.store.settings;
    std::string shown, title;
    int helpIndex = -1, fieldWidth = 0;
    m.onWait = [&](HeadlessMachine&) {
      if (p.windows.windowCount() != 2 || p.windows.top().row != 12 || !shown.empty()) return;
      shown = textAt(12, 26, 3);
      title = m.page.rowText(11);
      helpIndex = p.fields.fieldHelpIndex;
      fieldWidth = p.windows.top().width;
    };
    std::vector<PcKey> typed{kEnter};
    typed.insert(typed.end(), c.keys.begin(), c.keys.end());
    typed.insert(typed.end(), {kEsc, kEsc});
    runFrom(c.code, typed);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(helpIndex, c.code == 302 ? 5 : 6);
    EXPECT_EQ(fieldWidth, c.code == 302 ? 30 : 23);
    EXPECT_NE(title.find(c.code == 302 ? "[ Data Recording Sample Rate ]" : "[ Screen Refresh Rate ]"), std::string::npos);
    EXPECT_EQ(p.fields.fieldHelpIndex, 0);
    EXPECT_EQ(setting, c.want);
    SettingsRecord others = p.store.settings;
    (c.code == 302 ? others.sampleSeconds : others.refreshSeconds) = c.initial;
    EXPECT_EQ(others, before) << "only the edited setting changes";
    EXPECT_EQ(std::filesystem::exists(settingsFile()), c.written);
    if (c.written) {
      EXPECT_EQ(settingsOnDisk(), p.store.settings);
    }
  }
}

// A rate the operator does not retype is kept exactly: the box shows the setting's whole number, and Enter writes
// the settings file back byte for byte as it was.
TEST_F(DispatcherTest, EnterWithoutTypingKeepsTheRateExactly) {
  struct Case {
    int code;
    float stored;
    std::string shown;  // the first ten characters of the field
  };
  const std::vector<Case> cases{
      {302, 3600, "3600      "},
      {302, 1000, "1000      "},
      {303, 1.25f, "1.25      "},
      {303, -100, "-100      "},
      {302, 300, "300       "},
      {303, 3, "  3       "},
      {303, .5f, " .5       "},
      {302, 16777216, "16777216  "},
      {303, 0x1.000002p0f, "1.0000001 "},  // the single just above 1: seven digits would show it as 1
      {302, std::numeric_limits<float>::infinity(), "Inf       "},  // no number to read back, kept all the same
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    SettingsRecord stored{.1f, .25f, .05f, .1f, 60, 90, 5, 300};
    (c.code == 302 ? stored.sampleSeconds : stored.refreshSeconds) = c.stored;
    const auto bytes = encodeSettings(stored);
    const std::vector<std::uint8_t> file(bytes.begin(), bytes.end());
    writeBytes(settingsFile(), file);
    ASSERT_TRUE(p.store.loadSettings().ok());
    std::string shown;
    m.onWait = [&](HeadlessMachine&) {
      if (p.windows.windowCount() == 2 && p.windows.top().row == 12 && shown.empty()) shown = textAt(12, 26, 10);
    };
    runFrom(c.code, {kEnter, kEnter, kEsc, kEsc});
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(readBytes(settingsFile()), file);
    EXPECT_EQ(p.store.settings, stored);
  }
}

// Text that holds no number is not a number: Enter keeps the setting as it was, the settings file stays byte for
// byte as it was, and the bell rings once.
TEST_F(DispatcherTest, TextWithoutANumberKeepsTheRateAndRingsTheBellOnce) {
  struct Case {
    const char* name;
    int code;
    std::vector<PcKey> keys;
  };
  const std::vector<Case> cases{
      {"letters in the sample rate box", 302, {ch('a'), ch('b'), ch('c'), kEnter}},
      {"letters in the refresh rate box", 303, {ch('a'), ch('b'), ch('c'), kEnter}},
      {"a lone point", 303, {ch('.'), kEnter}},
      {"the field emptied", 302, {ch('\x19'), kEnter}},
  };
  const SettingsRecord stored{.1f, .25f, .05f, .1f, 60, 90, 5, 300};
  const auto bytes = encodeSettings(stored);
  const std::vector<std::uint8_t> file(bytes.begin(), bytes.end());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(settingsFile(), file);
    ASSERT_TRUE(p.store.loadSettings().ok());
    const int bellsBefore = m.bells;
    std::vector<PcKey> typed{kEnter};
    typed.insert(typed.end(), c.keys.begin(), c.keys.end());
    typed.insert(typed.end(), {kEsc, kEsc});
    runFrom(c.code, typed);
    EXPECT_EQ(readBytes(settingsFile()), file);
    EXPECT_EQ(p.store.settings, stored);
    EXPECT_EQ(m.bells - bellsBefore, 1);
  }
}

// A save that fails says so: a notice names the file and the reason and stays until a key is pressed; the
// new values stay in force for the run and the menu comes back.
TEST_F(DispatcherTest, AFailedSaveTellsTheOperatorAndKeepsTheNewValues) {
  struct Case {
    const char* name;
    int code;
    const char* file;
    std::vector<PcKey> keys;
  };
  const std::vector<Case> cases{
      {"the sample rate box", 302, "VANTORIX.CFG", {ch('6'), ch('0'), kEnter}},
      {"the refresh rate box", 303, "VANTORIX.CFG", {ch('1'), kEnter}},
      {"the thresholds dialog", 301, "VANTORIX.CFG", {ch('.'), ch('3'), sc(scan::kF10)}},
      {"the sensor editor", 401, "SENSORS.CFG", {ch('D'), ch('i'), ch('s'), ch('k'), sc(scan::kF10)}},
      {"a sensor deleted", 402, "SENSORS.CFG", {sc(scan::kF9), ch('Y')}},
  };
  std::copy_n("Old       ", 10, p.store.sensors[2].title.begin());
  std::copy_n(std::string("exit 1").append(44, ' ').begin(), 50, p.store.sensors[2].command.begin());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directory(home.path() / c.file);
    std::vector<std::string> notice;
    int noticeAttribute = 0;
    int windowsUnder = -1;
    // The menu above the notice (rows 1-9) while the notice shows, and at the first wait after it closed: the same,
    // the pull-down's highlighted item included.
    std::vector<TextPage> menuRows;
    m.onWait = [&](HeadlessMachine&) {
      if (!notice.empty()) {
        if (menuRows.size() == 1) menuRows.push_back(m.page);
        return;
      }
      for (int r = 1; r <= 25; ++r)
        if (m.page.rowText(r).find("[ Not Saved ]") != std::string::npos) {
          for (int k = r; k <= r + 4; ++k) notice.push_back(m.page.rowText(k).substr(18, 44));
          noticeAttribute = attrAt(r + 1, 21);
          windowsUnder = p.windows.windowCount() - 1;
          menuRows.push_back(m.page);
        }
    };
    std::vector<PcKey> typed{kEnter};
    typed.insert(typed.end(), c.keys.begin(), c.keys.end());
    typed.insert(typed.end(), {ch(' '), kEsc, kEsc});
    runFrom(c.code, typed, p.status.sensorRow - 1);
    const std::string file = c.file;
    EXPECT_EQ(notice, (std::vector<std::string>{
                          "\xC9" + std::string(14, '\xCD') + "[ Not Saved ]" + std::string(15, '\xCD') + "\xBB",
                          "\xBA " + file + " could not be written:" + std::string(file.size() == 12 ? 7 : 8, ' ') + "\xBA",
                          "\xBA Is a directory                           \xBA",
                          "\xBA The change holds until the program ends. \xBA",
                          "\xC8" + std::string(24, '\xCD') + "[ Press any key ]\xCD\xBC"}));
    EXPECT_EQ(noticeAttribute, 0x4F) << "white on red";
    EXPECT_EQ(windowsUnder, 2) << "the menu bar and its pull-down stay open under the notice";
    ASSERT_EQ(menuRows.size(), 2u);
    for (int r = 1; r <= 9; ++r)
      for (int col = 1; col <= 80; ++col)
        ASSERT_EQ(menuRows[0].cell(r, col), menuRows[1].cell(r, col)) << "row " << r << ", column " << col;
    EXPECT_TRUE(std::filesystem::is_directory(home.path() / c.file));
    std::filesystem::remove(home.path() / c.file);
  }
  EXPECT_EQ(p.store.settings.sampleSeconds, 60);
  EXPECT_EQ(p.store.settings.refreshSeconds, 1);
  EXPECT_EQ(p.store.settings.diskSpaceWarning, .3f);
  EXPECT_EQ(std::string(p.store.sensors[1].title.data(), 10), "Disk      ");
  EXPECT_EQ(std::string(p.store.sensors[2].command.data(), 50), std::string(50, ' '));
}

TEST_F(DispatcherTest, RecordingSwitchTogglesTheCheckMarkAndReopensOnIt) {
  std::vector<std::uint8_t> marks;
  m.onWait = [&](HeadlessMachine&) {
    if (p.windows.windowCount() == 2) marks.push_back(m.page.cell(3, p.windows.top().column + 2).ch);
  };
  // Enter switches recording on, the menu comes back on the same item, Enter switches it off again.
  runFrom(201, {kEnter, kEnter, kEsc, kEsc});
  EXPECT_FALSE(p.status.recordingOn);
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(marks[0], ' ');
  EXPECT_EQ(marks[1], 251);
  EXPECT_EQ(marks[2], ' ');
  EXPECT_EQ(p.menu.entries[2][1].kind, kind::kItem);
  EXPECT_EQ(p.menu.texts[2][1], "  Data Recording");

  marks.clear();
  runFrom(201, {kEnter, kEsc, kEsc});
  EXPECT_TRUE(p.status.recordingOn);
  EXPECT_EQ(p.menu.entries[2][1].kind, kind::kCheckedItem);
}

TEST_F(DispatcherTest, CodesWithoutACommandShowTheMenuAgainAtTheSamePlace) {
  std::vector<int> reopened;
  m.onWait = [&](HeadlessMachine&) { reopened.push_back(p.windows.windowCount()); };
  // 100, a bar menu without items, comes back as the bar alone.
  runFrom(0, {kEnter, kEsc});
  EXPECT_EQ(reopened, (std::vector<int>{1, 1}));
  // 202, a File item without a command, comes back with File open.
  reopened.clear();
  runFrom(202, {kEnter, kEsc, kEsc});
  EXPECT_EQ(reopened, (std::vector<int>{2, 2, 1}));
  EXPECT_FALSE(std::filesystem::exists(settingsFile()));
  EXPECT_TRUE(m.interactiveRuns.empty());
}

TEST_F(DispatcherTest, ASensorEditRunsEverySensorOnceSavedOrNot) {
  SensorRecord& second = p.store.sensors[2];
  std::copy_n("Echo      ", 10, second.title.begin());
  const std::string command = "exit 0" + std::string(44, ' ');
  std::copy_n(command.begin(), 50, second.command.begin());
  // On the virtual clock, so a busy machine cannot move the run's end past 10:00:00.
  m.scriptedCommands["exit 0"] = HeadlessMachine::ScriptedCommand{10, 0, 0, "", false};
  struct Case {
    const char* name;
    PcKey editorKey;
  };
  for (const Case& c : std::vector<Case>{{"cancelled with Esc", kEsc}, {"saved with F10", sc(scan::kF10)}}) {
    SCOPED_TRACE(c.name);
    p.sensors.lastSensorRun = 0;
    runFrom(401, {kEnter, c.editorKey, kEsc, kEsc}, p.status.sensorRow - 1);
    EXPECT_TRUE(p.sensors.running()) << "the sample asked for started";
    testing::runWholeSample(p.sensors, m, false);  // followed as the monitor's waits follow it
    EXPECT_EQ(p.sensors.lastSensorRun, 36000) << "the sensors ran at 10:00:00";
    // The run draws nothing under the menu; the monitor draws the places once the menu is gone.
    p.sensors.draw();
    EXPECT_NE(m.page.rowText(p.status.sensorRow).find("Echo"), std::string::npos);
  }
}

// Sensors items 1-6 edit sensors A-F.
TEST_F(DispatcherTest, SensorsItemsEditSensorsAToF) {
  for (int item = 1; item <= 6; ++item) {
    std::string frame;
    m.onWait = [&](HeadlessMachine&) {
      if (frame.empty() && m.page.rowText(9).find("[ Sensor ") != std::string::npos) frame = m.page.rowText(9);
    };
    runFrom(400 + item, {kEnter, kEsc, kEsc, kEsc}, p.status.sensorRow - 1);
    const std::string label = std::string("[ Sensor ") + static_cast<char>('A' + item - 1) + " ]";
    EXPECT_NE(frame.find(label), std::string::npos) << "item " << item << ": " << frame;
  }
}

// F1 inside each dialog's field shows that dialog's help screen with the field's cursor hidden; back in the
// field the cursor shows again.
TEST_F(DispatcherTest, HelpFromAnyDialogFieldHidesTheCursor) {
  struct Case {
    int code;
    int helpScreen;
  };
  for (const Case& c : std::vector<Case>{{301, 4}, {302, 5}, {303, 6}, {401, 7}}) {
    SCOPED_TRACE(c.code);
    writeHelpScreen(home, c.helpScreen);
    const std::string help = "HELP" + std::to_string(c.helpScreen);
    std::vector<bool> cursorWithHelp, cursorAfterHelp;
    bool helpSeen = false;
    m.onWait = [&](HeadlessMachine&) {
      if (textAt(10, 10, 5) == help) {
        helpSeen = true;
        cursorWithHelp.push_back(m.page.bios.cursorVisible());
      } else if (helpSeen && cursorAfterHelp.empty()) {
        cursorAfterHelp.push_back(m.page.bios.cursorVisible());
      }
    };
    runFrom(c.code, {kEnter, sc(scan::kF1), kEsc, kEsc, kEsc, kEsc}, p.status.sensorRow - 1);
    EXPECT_EQ(cursorWithHelp, (std::vector<bool>{false}));
    EXPECT_EQ(cursorAfterHelp, (std::vector<bool>{true})) << "the field shows its cursor again";
  }
}

TEST_F(DispatcherTest, DosShellRunsTheCommandProcessorAndGivesTheScreenBack) {
  runFrom(203, {kEnter, kEsc, kEsc});
  EXPECT_EQ(m.interactiveRuns.size(), 1u);
}

TEST_F(DispatcherTest, ExitClearsTheScreenInLightGreyAndEnds) {
  feed(kEnter);
  try {
    p.dispatcher.runMenu(204);
    ADD_FAILURE() << "the exit command returned";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
  }
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(m.page.rowText(r), std::string(80, ' '));
  EXPECT_EQ(m.page.cell(12, 40).attr, 7);
  EXPECT_EQ(m.console.attribute(), 7);
}

}  // namespace
}  // namespace vx
