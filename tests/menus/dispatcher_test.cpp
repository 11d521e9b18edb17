#include "menus/dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/settings_store.h"
#include "tests/menus/dialog_fixture.h"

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

TEST_F(DispatcherTest, RateBoxesShowThreeCharactersAndStoreWhatWasTyped) {
  const std::vector<RateCase> cases{
      {"1000 shows as three zeros and Enter stores 0", 302, 1000, "000", {kEnter}, 0, true},
      {"300 unchanged", 302, 300, "300", {kEnter}, 300, true},
      {"15 followed by a letter stores 15", 302, 300, "300", {ch('1'), ch('5'), ch('x'), kEnter}, 15, true},
      {"letters only store 0", 302, 300, "300", {ch('a'), ch('b'), kEnter}, 0, true},
      {"Esc writes nothing", 302, 300, "300", {ch('7'), kEsc}, 300, false},
      {"another key that ends the box writes nothing", 302, 300, "300", {ch('7'), sc(scan::kF10)}, 300, false},
      {"the refresh rate: 3 shows as two blanks and 3", 303, 3, "  3", {ch('2'), ch('.'), ch('5'), kEnter}, 2.5f, true},
      {"a half shows without a zero before the point", 303, .5f, " .5", {kEnter}, .5f, true},
      {"a fraction is stored as typed", 302, 300, "300", {ch('.'), ch('2'), ch('5'), kEnter}, .25f, true},
      {"a negative value is stored as typed", 303, 5, "  5", {ch('-'), ch('4'), kEnter}, -4, true},
      {"a number beyond single precision keeps the old value", 303, 3, "  3", {ch('1'), ch('e'), ch('3'), ch('9'), kEnter},
       3, true},
      {"so does a larger one", 302, 300, "300", {ch('9'), ch('e'), ch('9'), ch('9'), kEnter}, 300, true},
      {"and one beyond double precision", 302, 300, "300", {ch('1'), ch('e'), ch('4'), ch('0'), ch('0'), kEnter}, 300,
       true},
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
  struct Case {
    const char* name;
    PcKey editorKey;
  };
  for (const Case& c : std::vector<Case>{{"cancelled with Esc", kEsc}, {"saved with F10", sc(scan::kF10)}}) {
    SCOPED_TRACE(c.name);
    p.sensors.lastSensorRun = 0;
    runFrom(401, {kEnter, c.editorKey, kEsc, kEsc}, p.status.sensorRow - 1);
    EXPECT_EQ(p.sensors.lastSensorRun, 36000) << "the sensors ran at 10:00:00";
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
