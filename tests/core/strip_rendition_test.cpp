// The status strips and the sensor bars in both renditions: by colour on a colour display, by shape on a display
// without colours, with NO_COLOR, and with VANTORIX_STRIPS=shapes. Golden cells (character and attribute) of
// three panels whose strips are in every state and of the sensor bars in every colour.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/server_panel.h"
#include "core/startup.h"
#include "tests/core/monitor_harness.h"
#include "tests/sensors/sensor_fixture.h"

namespace vx {
namespace {

VolumeInfo volume(const char* name, std::int32_t freeDirs, std::int32_t freeBlocks) {
  VolumeInfo v;
  const std::string padded = padRight(name, 16);
  std::copy(padded.begin(), padded.end(), v.name.begin());
  v.freeDirEntries = freeDirs;
  v.totalDirEntries = 1000;
  v.freeBlocks = freeBlocks;
  v.totalBlocks = 1000;
  v.blockSize = 4096;
  return v;
}

// One run of strip cells as the user sees them.
struct StripRun {
  const char* what;
  int row, column, width;
  std::uint8_t ch;
  std::uint8_t attr;
};

class StripRendition : public testing::SensorProgram {
 protected:
  // Start-up's choice, then three panels (averages 40, 70 and 90: the server strip normal, warning, alarm; volume
  // SYS with its disk half in warning, VOL1 with its directory half in alarm) and four sensors (exits 0, 1, 2
  // and 3: green, yellow, red and no bar).
  int drawEverything() {
    p->store.settings = testing::defaultSettings();
    chooseStripLook(*p);
    VolumeTable volumes{};
    volumes[0] = volume("SYS", 500, 200);
    volumes[1] = volume("VOL1", 50, 500);
    int breaches = 0;
    const std::int16_t averages[] = {40, 70, 90};
    for (int slot = 1; slot <= 3; ++slot) {
      PanelFigures f{"FS", 1, 40, averages[slot - 1], 2 + 5 * (slot - 1), &volumes, &p->store.settings, "FS"};
      breaches += drawPanelBody({p->screen, m.console}, f, false);
    }
    setSensor(1, "ZERO", "exit 0");
    setSensor(2, "ONE", "exit 1");
    setSensor(3, "TWO", "exit 2");
    setSensor(4, "THREE", "exit 3");
    runSensors(true);
    return breaches;
  }

  // The strips of drawEverything with the cells of each state.
  static std::vector<StripRun> golden(TextCell normal, TextCell warning, TextCell alarm) {
    std::vector<StripRun> runs;
    const auto add = [&](const char* what, int row, int column, int width, TextCell cell) {
      runs.push_back({what, row, column, width, cell.ch, cell.attr});
    };
    for (int row : {6, 11, 16}) {
      add("SYS directory entries: normal", row, 16, 6, normal);
      add("SYS disk space: warning", row, 22, 6, warning);
      add("VOL1 directory entries: alarm", row, 29, 6, alarm);
      add("VOL1 disk space: normal", row, 35, 6, normal);
    }
    add("server strip, average 40: normal", 6, 2, 13, normal);
    add("server strip, average 70: warning", 11, 2, 13, warning);
    add("server strip, average 90: alarm", 16, 2, 13, alarm);
    add("sensor bar, exit 0: green", 24, 2, 13, normal);
    add("sensor bar, exit 1: yellow", 24, 16, 12, warning);
    add("sensor bar, exit 2: red", 24, 29, 12, alarm);
    add("sensor bar, exit 3: no bar, blank on the title area", 24, 42, 12, TextCell{' ', 0x31});
    return runs;
  }

  void expectRuns(const std::vector<StripRun>& runs) {
    for (const StripRun& r : runs) {
      SCOPED_TRACE(r.what);
      EXPECT_TRUE(span(r.row, r.column, r.width, r.ch, r.attr));
    }
  }
};

// Shapes: a thin line (C4h) on green, a shaded block (B1h) yellow on black, full blocks (DBh) in red on red.
const TextCell kShapeNormal{0xC4, 0x20}, kShapeWarning{0xB1, 0x0E}, kShapeAlarm{0xDB, 0x44};

TEST_F(StripRendition, ColourDisplayKeepsTheColourPicture) {
  EXPECT_EQ(drawEverything(), 2 * 3 + 2);
  expectRuns(golden({' ', 0x20}, {0xDB, 0x0E}, {' ', 0x40}));
}

TEST_F(StripRendition, ShapesWhereverColoursDoNotShowOrAreAskedAway) {
  struct Case {
    const char* what;
    bool colours;
    const char* strips;  // null: unset
    const char* noColour;
  };
  const std::vector<Case> cases{
      {"a display without colours", false, nullptr, nullptr},
      {"a display without colours, colour asked for", false, "colour", nullptr},
      {"NO_COLOR=1 on a colour display", true, nullptr, "1"},
      {"NO_COLOR=1 with VANTORIX_STRIPS=colour", true, "colour", "1"},
      {"VANTORIX_STRIPS=shapes on a colour display", true, "shapes", nullptr},
      {"VANTORIX_STRIPS=SHAPES in capitals", true, "SHAPES", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    m.colours = c.colours;
    if (c.strips != nullptr) m.env["VANTORIX_STRIPS"] = c.strips;
    if (c.noColour != nullptr) m.env["NO_COLOR"] = c.noColour;
    EXPECT_EQ(drawEverything(), 2 * 3 + 2) << "the alert count does not change with the picture";
    expectRuns(golden(kShapeNormal, kShapeWarning, kShapeAlarm));
    EXPECT_EQ(p->sensors.lastTroubleCount, 2);
  }
  // The three states read apart by their characters alone, and none is a blank ("no bar" is).
  const std::set<std::uint8_t> characters{kShapeNormal.ch, kShapeWarning.ch, kShapeAlarm.ch};
  EXPECT_EQ(characters.size(), 3u);
  EXPECT_EQ(characters.count(' '), 0u);
}

TEST_F(StripRendition, EmptyOrColourValuesKeepColoursAndABadValueEndsTheProgram) {
  for (const char* value : {"", "colour", "Color"}) {
    SCOPED_TRACE(value);
    TearDown();
    SetUp();
    m.env["VANTORIX_STRIPS"] = value;
    m.env["NO_COLOR"] = "";  // set but empty: colours stay
    drawEverything();
    expectRuns(golden({' ', 0x20}, {0xDB, 0x0E}, {' ', 0x40}));
  }
  m.env["VANTORIX_STRIPS"] = "shape\x1b[2J";
  const auto result = testing::runUntilEnd([&] { chooseStripLook(*p); });
  ASSERT_TRUE(result.exit.has_value());
  EXPECT_EQ(result.exit->status, 1);
  EXPECT_EQ(result.exit->errorLine, "vantorix: VANTORIX_STRIPS=shape\\x1B[2J: must be shapes or colour");
}

TEST_F(StripRendition, TheThresholdsDialogShowsItsBarsAsTheStripsOfTheirState) {
  // The warning group sits under a warning strip, the alarm group under an alarm strip: in shapes, the shaded
  // and the full block the monitor shows.
  m.env["VANTORIX_STRIPS"] = "shapes";
  chooseStripLook(*p);
  p->store.settings = testing::defaultSettings();
  bool seen = false;
  m.onWait = [&](HeadlessMachine&) {
    if (seen || m.page.rowText(5).find("Alert Thresholds") == std::string::npos) return;
    seen = true;
    EXPECT_TRUE(span(6, 26, 28, 0xB1, 0x0E));
    EXPECT_TRUE(span(11, 26, 28, 0xDB, 0x44));
    m.type(PcKey{27, false});
  };
  testing::runUntilEnd([&] { p->dispatcher.editThresholds(); });
  EXPECT_TRUE(seen) << "the dialog never waited for a key";
}

}  // namespace
}  // namespace vx
