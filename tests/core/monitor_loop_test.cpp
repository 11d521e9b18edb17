/*
 * Tests for the monitor loop, run on a headless machine in demo mode with the default settings.
 * Each test queues keys on the machine or sets hooks that the machine calls at each key wait, on
 * idling or during a shell run; it then reads the page, tones, clock and server slots. A run ends
 * when Alt+X makes the program throw ProgramExit, or when the machine idles because no key will
 * come. Further tests check the running average, the clock text and the demo volumes with their
 * random source.
 */
#include "core/monitor.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/server_panel.h"
#include "tests/core/monitor_harness.h"
#include "tests/menus/dialog_fixture.h"

namespace vx {
namespace {

using testing::kAltX;
using testing::runUntilEnd;

// The machine is declared before the Program, so it is built before `p{m}` receives it.
struct DemoProgram {
  HeadlessMachine m;
  Program p{m};
  DemoProgram() {
    p.status.demoMode = true;
    p.store.settings = testing::defaultSettings();
  }
  // Goes through runUntilEnd, so ProgramExit or an idle machine ends up in the result and is not
  // thrown out of the test.
  testing::RunResult run() {
    return runUntilEnd([&] { p.monitor.monitorLoop(); });
  }
};

// Columns are 1-based. For example, textAt(page, 1, 72, 9) reads zero-based characters 71 to 79,
// which are columns 72 to 80, where the clock sits.
std::string textAt(const TextPage& page, int row, int column, int length) {
  return page.rowText(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length));
}

// Each wait after a pass saves a copy of the page; the fourth wait types Alt+X, so exactly four
// passes are captured.
TEST(MonitorLoop, FourDemoPassesShowFourPanelsWithTheirVolumes) {
  DemoProgram d;
  std::vector<TextPage> afterPass;
  d.m.onWait = [&](HeadlessMachine& m) {
    afterPass.push_back(m.page);
    if (afterPass.size() == 4) m.type(kAltX);
  };
  const auto result = d.run();
  ASSERT_TRUE(result.exit.has_value());
  EXPECT_EQ(result.exit->status, 0);
  ASSERT_EQ(afterPass.size(), 4U);

  const char* names[] = {"SYS", "VOL1", "VOL2", "VOL3", "VOL4"};
  for (const TextPage& page : afterPass) {
    // The headless clock stands at 10:00 AM here, and no pass moves it past that minute.
    EXPECT_EQ(textAt(page, 1, 72, 9), "10:00 AM ");
    for (int slot = 1; slot <= 4; ++slot) {
      // Slot k owns rows R+1 to R+4 with R = 2 + 5(k-1): slot 1 uses rows 3-6 and slot 4 uses rows
      // 18-21.
      const int R = 2 + 5 * (slot - 1);
      SCOPED_TRACE("slot " + std::to_string(slot));
      EXPECT_EQ(textAt(page, R + 1, 2, 9), "FS" + std::to_string(slot) + "      ");
      for (int c = 2; c <= 14; ++c) EXPECT_EQ(page.cell(R + 1, c).attr, 0x31);  // blue on cyan
      EXPECT_EQ(textAt(page, R + 2, 2, 6), " Util:");
      EXPECT_EQ(textAt(page, R + 3, 2, 6), "  Avg:");
      // The volume blocks are 12 wide and start every 13 columns; the single columns between them
      // are skipped in the strip check.
      const int columns[] = {16, 29, 42, 55, 68};
      for (int v = 0; v < 5; ++v) {
        const int C = columns[v];
        const std::string name = names[v];
        // Names are centred in the block as four blanks, the name, then blanks up to eight: "SYS"
        // gives 4 + 3 + 5 = 12 characters.
        EXPECT_EQ(textAt(page, R + 1, C, 12), std::string(4, ' ') + name + std::string(8 - name.size(), ' '));
        // Totals are shown as directory entries and megabytes: 25000 blocks × 4096 bytes =
        // 102,400,000 bytes, shown as 102.40; 75000 blocks give 307.20.
        EXPECT_EQ(textAt(page, R + 3, C, 12), v == 0 ? " 7572 102.40" : "25088 307.20");
        EXPECT_EQ(page.cell(R + 3, C + 6).attr, 0x70);  // black on light grey
      }
      // Strips: blanks on green, yellow full blocks, or blanks on red; nothing else.
      for (int c = 2; c <= 79; ++c) {
        if (c == 15 || c == 28 || c == 41 || c == 54 || c == 67) continue;
        const TextCell cell = page.cell(R + 4, c);
        const bool ok =
            cell == TextCell{' ', 0x20} || cell == TextCell{219, 0x0E} || cell == TextCell{' ', 0x40};
        EXPECT_TRUE(ok) << "row " << R + 4 << " column " << c;
      }
    }
  }
  // The free figures change from pass to pass.
  EXPECT_NE(textAt(afterPass[0], 4, 16, 64), textAt(afterPass[1], 4, 16, 64));
  // Row 4 is the figure row of slot 1 and row 9 the figure row of slot 2.
  EXPECT_NE(textAt(afterPass[1], 9, 16, 64), textAt(afterPass[2], 9, 16, 64));
}

// At each of twelve waits the test records the monitor's breach count and how many tones have
// sounded so far.
TEST(MonitorLoop, AlertSoundsExactlyWhenThePassCountsMoreBreaches) {
  DemoProgram d;
  std::vector<int> breaches;
  std::vector<std::size_t> tonesAtWait;
  d.m.onWait = [&](HeadlessMachine& m) {
    breaches.push_back(d.p.monitor.alertCount);
    tonesAtWait.push_back(m.tones.size());
    if (breaches.size() == 12) m.type(kAltX);
  };
  d.run();
  ASSERT_EQ(breaches.size(), 12U);
  EXPECT_EQ(tonesAtWait[0], 0U) << "the first pass never sounds";
  bool rose = false, heldOrFell = false;
  for (std::size_t k = 1; k < breaches.size(); ++k) {
    // The tones added between two waits belong to the pass that finished at the later wait.
    const std::size_t added = tonesAtWait[k] - tonesAtWait[k - 1];
    const bool rises = breaches[k] > breaches[k - 1];
    (rises ? rose : heldOrFell) = true;
    // A rise adds exactly one three-tone alert; an equal or lower count adds none.
    ASSERT_EQ(added, rises ? 3U : 0U) << "pass " << k + 1 << ": " << breaches[k - 1] << " -> " << breaches[k];
    if (rises) {
      const auto& t = d.m.tones;
      const std::size_t at = tonesAtWait[k] - 3;
      EXPECT_EQ(t[at].frequency, 700);
      EXPECT_EQ(t[at].ticks, 1);
      EXPECT_EQ(t[at + 1].frequency, 32767);
      EXPECT_EQ(t[at + 1].ticks, 2);
      EXPECT_EQ(t[at + 2].frequency, 700);
      EXPECT_EQ(t[at + 2].ticks, 1);
    }
  }
  // Both cases must occur within the twelve passes, or the loop above checks only one branch.
  EXPECT_TRUE(rose && heldOrFell) << "the demo sequence should both raise and not raise the count";
}

// Alt+X arrives 1000 ms into the run, during the first refresh wait, which cuts the wait short.
TEST(MonitorLoop, KeyPressedDuringTheRefreshWaitActsAfterTheFirstServerOfTheNextPass) {
  DemoProgram d;
  d.m.typeAfter(1000, kAltX);
  const auto result = d.run();
  ASSERT_TRUE(result.exit.has_value());
  EXPECT_EQ(d.m.nowMs() % 86'400'000, 10 * 3'600'000 + 1000) << "the key cut the three-second wait short";
  // Slot 1 has been sampled twice and slot 2 once, so the key was taken after the first server of
  // the second pass.
  EXPECT_EQ(d.p.servers.slots[1].sampleCount, 2);
  EXPECT_EQ(d.p.servers.slots[2].sampleCount, 1);
  // Five turns of twelve draws each: one pass and the first server of the next.
  DemoRandom fresh;
  // A fresh DemoRandom starts from the same state as the monitor's, so matching the 61st draw
  // shows that exactly 60 draws were made.
  for (int i = 0; i < 60; ++i) fresh.next();
  EXPECT_EQ(d.p.monitor.random.next(), fresh.next());
}

// Three keys are queued before the run. Each server turn takes one: Esc at server 1, F5 at server
// 2, Alt+X at server 3. So slot 3 is sampled once and slot 4 never.
TEST(MonitorLoop, OneKeyPerServerTurnAndAltXClearsInGreyOnBlack) {
  DemoProgram d;
  d.m.type(PcKey::character(27));        // Esc: taken and ignored
  d.m.type(PcKey::scanCode(scan::kF5));  // an extended key without a use
  d.m.type(kAltX);
  const auto result = d.run();
  ASSERT_TRUE(result.exit.has_value());
  EXPECT_EQ(result.exit->status, 0);
  EXPECT_FALSE(result.exit->keepScreen);
  EXPECT_EQ(d.p.servers.slots[3].sampleCount, 1);
  EXPECT_EQ(d.p.servers.slots[4].sampleCount, 0);
  // The exit leaves all 25 × 80 cells blank in attribute 0x07.
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(d.m.page.cell(r, c), (TextCell{' ', 0x07})) << r << "," << c;
}

// The menu keys of the monitor screen open the menu at their own place: F1 and F10 on the first bar title, the
// Alt keys each on their menu's pull-down.
TEST(MonitorLoop, MenuKeysOpenTheMenuAtTheirPlace) {
  struct Case {
    const char* name;
    PcKey key;
    std::string highlighted;  // the bar title in the highlight colour
    int windows;              // the bar, and above it the pull-down (or the placeholder of a menu without items)
  };
  const std::vector<Case> cases = {
      {"F1", PcKey::scanCode(scan::kF1), "VANTORIX", 2},
      {"F10", PcKey::scanCode(scan::kF10), "VANTORIX", 2},
      {"Alt+F", PcKey::scanCode(scan::kAltF), "File", 2},
      {"Alt+O", PcKey::scanCode(scan::kAltO), "Options", 2},
      {"Alt+S", PcKey::scanCode(scan::kAltS), "Sensors", 2},
  };
  // Each case gets a fresh program, so no open window or menu state carries over from the case
  // before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoProgram d;
    dialogtest::fillStandardMenu(d.p.menu);
    d.m.type(c.key);
    std::string highlighted;
    int windows = 0;
    // At the first wait with a window open, the test records the window count and the row-1
    // characters in attribute 0x0F. It types Esc at each wait while any window is open, and Alt+X
    // once none is.
    d.m.onWait = [&](HeadlessMachine& m) {
      if (d.p.windows.windowCount() == 0) {
        m.type(kAltX);
        return;
      }
      if (windows == 0) {
        windows = d.p.windows.windowCount();
        for (int col = 1; col <= 80; ++col)
          if (m.page.cell(1, col).attr == 0x0F) highlighted += static_cast<char>(m.page.cell(1, col).ch);
      }
      m.type(PcKey::character(27));
    };
    const auto result = d.run();
    ASSERT_TRUE(result.exit.has_value());
    EXPECT_EQ(highlighted, c.highlighted);
    EXPECT_EQ(windows, c.windows);
  }
}

TEST(MonitorLoop, AltDRunsTheShellAndPutsTheMonitorScreenBack) {
  DemoProgram d;
  d.m.type(PcKey::scanCode(scan::kAltD));
  TextPage beforeShell;
  // Called while the shell runs, so this copy shows the page as the shell left it.
  d.m.duringInteractive = [&](HeadlessMachine&) { beforeShell = d.m.page; };
  std::vector<TextPage> atWait;
  d.m.onWait = [&](HeadlessMachine& m) {
    atWait.push_back(m.page);
    m.type(kAltX);
  };
  d.run();
  ASSERT_EQ(d.m.interactiveRuns.size(), 1U);
  ASSERT_EQ(atWait.size(), 1U);
  // Row 3 is the name row of slot 1, row 8 that of slot 2; substr(1, 3) reads columns 2 to 4.
  EXPECT_EQ(beforeShell.rowText(3).substr(1, 3), "   ") << "the shell window covers the monitor";
  EXPECT_EQ(atWait[0].rowText(3).substr(1, 3), "FS1") << "and is gone once the shell returns";
  EXPECT_EQ(atWait[0].rowText(8).substr(1, 3), "FS2");
}

TEST(MonitorLoop, RefreshWaitRoundsHalfEvenAndWaitsForAKeyOutsideItsRange) {
  struct Case { float seconds; std::int64_t waitMs; };  // -1: no limit
  // 2.5 s rounds to 2000 ms and 3.5 s to 4000 ms. 0.4 rounds to 0 and 131071.6 rounds to 131072,
  // and both fall outside the accepted range like 0, -2 and 131072.
  const std::vector<Case> cases = {{3, 3000}, {2.5F, 2000}, {3.5F, 4000}, {0.4F, -1}, {0, -1}, {-2, -1},
                                   {131071, 131071000}, {131071.6F, -1}, {131072, -1}};
  for (const Case& c : cases) {
    DemoProgram d;
    // No breach can ever be counted, so no tone takes time between the waits; the sensors have no sample time
    // of their own, so only the refresh times the waits.
    d.p.store.settings = SettingsRecord{-1, -1, -1, -1, 1000, 1000, c.seconds, 0};
    std::vector<std::int64_t> waitsAt;
    bool idled = false;
    d.m.onWait = [&](HeadlessMachine& m) {
      waitsAt.push_back(m.nowMs());
      if (waitsAt.size() == 2) m.type(kAltX);
    };
    d.m.onIdle = [&](HeadlessMachine&) { idled = true; };
    const auto result = d.run();
    // With no limit the loop waits for a key after the first pass. None comes, so the machine
    // idles and only one wait is recorded.
    if (c.waitMs < 0) {
      EXPECT_TRUE(result.idle && idled && waitsAt.size() == 1) << c.seconds;
    } else {
      ASSERT_EQ(waitsAt.size(), 2U) << c.seconds;
      EXPECT_EQ(waitsAt[1] - waitsAt[0], c.waitMs) << c.seconds;
    }
  }
}

// The hook sets the interval to 7 during the first wait, yet that wait still lasts 3000 ms; the
// interval is read when each wait starts.
TEST(MonitorLoop, RefreshIntervalIsReadAnewForEveryWait) {
  DemoProgram d;
  d.p.store.settings = SettingsRecord{-1, -1, -1, -1, 1000, 1000, 3, 300};
  std::vector<std::int64_t> waitsAt;
  d.m.onWait = [&](HeadlessMachine& m) {
    waitsAt.push_back(m.nowMs());
    d.p.store.settings.refreshSeconds = 7;
    if (waitsAt.size() == 3) m.type(kAltX);
  };
  d.run();
  ASSERT_EQ(waitsAt.size(), 3U);
  EXPECT_EQ(waitsAt[1] - waitsAt[0], 3000);  // the change came during the first wait
  EXPECT_EQ(waitsAt[2] - waitsAt[1], 7000);
}

// Sum and count grow with every sample and the average is their quotient, truncated: 101 / 3 =
// 33.67 gives 33. When the next count would overflow or reach 0, the count and sum restart from
// the new sample alone.
TEST(RunningAverage, CountAndSumLastAYearAndRestartOnlyWhenTheCountWouldOverflow) {
  struct Case {
    double sum;
    std::int64_t count;
    std::int16_t sample, wantAvg;
    std::int64_t wantCount;
    double wantSum;
  };
  const std::vector<Case> cases = {
      {0, 0, 50, 50, 1, 50},
      {101, 2, 0, 33, 3, 101},                            // 101 / 3 truncated
      {199, 2, 0, 66, 3, 199},
      {20.0 * 32767, 32767, 70, 20, 32768, 655410},        // past 16 bits: still the mean of every sample
      {90.0 * 65535, 65535, 0, 89, 65536, 5898150},       // 5898150 / 65536 = 89.99...
      {50.0 * 31536000, 31536000, 50, 50, 31536001, 1576800050},  // a year at one pass a second
      {5, 2147483647, 9, 9, 1, 9},                        // the count would overflow: the average starts again
      {5, -1, 9, 9, 1, 9},                                // the count comes to 0: the average starts again
  };
  for (const Case& c : cases) {
    ServerSlot slot;
    slot.utilizationSum = c.sum;
    // The cast lets the table store the counts in whatever integer type sampleCount has.
    slot.sampleCount = static_cast<decltype(slot.sampleCount)>(c.count);
    EXPECT_EQ(addUtilizationSample(slot, c.sample), c.wantAvg) << c.sum << "/" << c.count;
    EXPECT_EQ(slot.sampleCount, c.wantCount) << c.sum << "/" << c.count;
    EXPECT_DOUBLE_EQ(slot.utilizationSum, c.wantSum) << c.sum << "/" << c.count;
  }
}

TEST(Clock, NineCharactersInTwelveHourForm) {
  struct Case { int hour, minute; const char* want; };
  // The hour is right-aligned in two columns, followed by AM or PM and a blank. Hour 0 shows as 12
  // AM and hour 12 as 12 PM.
  for (const Case& c : std::vector<Case>{{0, 15, "12:15 AM "}, {12, 30, "12:30 PM "}, {9, 5, " 9:05 AM "},
                                         {23, 59, "11:59 PM "}, {13, 0, " 1:00 PM "}, {11, 59, "11:59 AM "}})
    EXPECT_EQ(clockText(c.hour, c.minute), c.want) << c.hour << ":" << c.minute;

  HeadlessMachine m;
  Program p(m);
  // At 21:07:40, showClock writes " 9:07 PM " at row 1, column 72 in attribute 112 (0x70); the
  // seconds are not shown.
  m.setTime(1992, 12, 12, 21, 7, 40);
  p.monitor.showClock();
  EXPECT_EQ(textAt(m.page, 1, 72, 9), " 9:07 PM ");
  EXPECT_EQ(m.page.cell(1, 72).attr, 112);
}

TEST(DemoData, VolumesAreTheFixedFiveWithFreeFiguresWithinTheirTotals) {
  HeadlessMachine m;
  Program p(m);
  Monitor& mon = p.monitor;
  // buildDemoServers(false) sets up four servers; slot 4 is "FS4" padded to eight characters, with
  // connection id 0.
  mon.buildDemoServers(false);
  EXPECT_EQ(p.servers.count, 4);
  EXPECT_EQ(p.servers.slots[4].name, "FS4     ");
  EXPECT_EQ(p.servers.slots[4].connectionId, 0);
  for (int pass = 0; pass < 50; ++pass) {
    // The table is reset before every fill, so the checks on entries 5 to 7 show that
    // fillDemoVolumes leaves them at their default values.
    mon.volumes = VolumeTable{};
    mon.fillDemoVolumes();
    for (int v = 0; v < 5; ++v) {
      const VolumeInfo& vol = mon.volumes[static_cast<std::size_t>(v)];
      const std::string name(vol.name.data(), 16);
      EXPECT_EQ(name, padRight(v == 0 ? "SYS" : "VOL" + std::to_string(v), 16));
      EXPECT_EQ(vol.totalDirEntries, v == 0 ? 7572 : 25088);
      EXPECT_EQ(vol.totalBlocks, v == 0 ? 25000 : 75000);
      EXPECT_EQ(vol.blockSize, 4096);
      EXPECT_TRUE(vol.freeDirEntries >= 0 && vol.freeDirEntries <= vol.totalDirEntries);
      EXPECT_TRUE(vol.freeBlocks >= 0 && vol.freeBlocks <= vol.totalBlocks);
    }
    for (int v = 5; v < 8; ++v) EXPECT_EQ(mon.volumes[static_cast<std::size_t>(v)], VolumeInfo{});
  }
  // Every run starts from the same state.
  DemoRandom a, b;
  // Two new generators give the same 100 draws, each in [0, 1).
  for (int i = 0; i < 100; ++i) {
    const double x = a.next();
    ASSERT_EQ(x, b.next());
    ASSERT_TRUE(x >= 0 && x < 1);
  }
}

}  // namespace
}  // namespace vx
