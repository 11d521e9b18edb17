/*
 * Checks runDosShell, which hands the terminal to a command processor while the monitor page is
 * saved. Each test uses a HeadlessMachine: m.env supplies COMSPEC and SHELL, and m.interactiveRuns
 * records which program was started. The duringInteractive callback takes the screen while the
 * processor runs, and afterwards the page and window stack are compared with their state from
 * before.
 */
#include "screen/dos_shell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/program.h"
#include "platform/headless/headless_machine.h"

namespace vx {
namespace {

constexpr const char* kNotice = "Type EXIT to Return to Vantorix . . .";

// Collects all 25 rows by 80 columns in row-major order, so two pages can be compared cell by
// cell.
std::vector<TextCell> cellsOf(const TextPage& page) {
  std::vector<TextCell> cells;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) cells.push_back(page.cell(r, c));
  return cells;
}

// A monitor-like page: a title bar, panel text and a few status strips.
void drawMonitorPage(Program& p) {
  p.screen.fillRect(1, 1, 25, 80, 0x17, ' ');
  p.screen.printAt(1, 1, 0x70, " VANTORIX                                   12-12-92 10:00:00");
  for (int r = 3; r <= 20; r += 4) p.screen.printAt(r, 3, 0x1E, "Server FS" + std::to_string(r) + "  CPU 12%");
  p.screen.fillRect(23, 2, 1, 10, 0x2A, 0xDB);
  p.screen.fillRect(23, 14, 1, 10, 0x4C, 0xB1);
}

TEST(DosShell, HandsTheTerminalToTheCommandProcessorUnderABlankScreenWithTheNotice) {
  for (const bool withComspec : {false, true}) {
    HeadlessMachine m;
    Program p(m);
    drawMonitorPage(p);
    p.windows.openWindow(1, 1, 3, 3, 0x07, 0, 0, 0);  // the first call after start is past
    p.windows.closeWindow();
    if (withComspec) m.env["COMSPEC"] = "/usr/bin/bash";
    m.console.setAttribute(0x07);
    m.console.locate(1, 1);
    // Snapshot taken after the cursor and attribute are set, so the final comparison also covers
    // that the shell restores them.
    const auto before = cellsOf(m.page);

    std::vector<std::string> rows;
    int windowsOpen = -1;
    // Runs while the command processor is running, so it sees the blank page with its notice and
    // the one window that holds the saved page.
    m.duringInteractive = [&](HeadlessMachine& hm) {
      for (int r = 1; r <= 25; ++r) rows.push_back(hm.page.rowText(r));
      windowsOpen = p.windows.windowCount();
      EXPECT_EQ(hm.page.cell(1, 1).attr, 0x07);
      EXPECT_EQ(hm.page.cell(25, 80), (TextCell{' ', 0x07}));
    };
    runDosShell(p.machine, p.windows);

    ASSERT_EQ(m.interactiveRuns.size(), 1u);
    EXPECT_EQ(m.interactiveRuns[0], withComspec ? "/usr/bin/bash" : "/bin/sh");
    ASSERT_EQ(rows.size(), 25u);
    // The notice sits on the first row, padded with blanks to the full 80 columns.
    EXPECT_EQ(rows[0], std::string(kNotice) + std::string(80 - std::string(kNotice).size(), ' '));
    for (int r = 1; r < 25; ++r) EXPECT_EQ(rows[static_cast<std::size_t>(r)], std::string(80, ' ')) << r + 1;
    // Exactly one window is open while the processor runs, and none is left after it, which is how
    // the page gets restored.
    EXPECT_EQ(windowsOpen, 1);
    EXPECT_EQ(p.windows.windowCount(), 0);
    EXPECT_EQ(cellsOf(m.page), before);
  }
}

TEST(DosShell, CommandProcessorIsComspecElseTheUsersShellElseSh) {
  struct Case {
    const char* comspec;  // nullptr: not set
    const char* shell;
    const char* runs;
  };
  // An empty COMSPEC falls through to SHELL, and an empty or unset SHELL falls through to /bin/sh.
  const Case cases[] = {
      {nullptr, "/bin/bash", "/bin/bash"},
      {"/usr/bin/dash", "/bin/bash", "/usr/bin/dash"},
      {"", "/bin/bash", "/bin/bash"},  // an empty variable names nothing
      {nullptr, "", "/bin/sh"},
      {nullptr, nullptr, "/bin/sh"},
  };
  for (const Case& c : cases) {
    HeadlessMachine m;
    Program p(m);
    if (c.comspec != nullptr) m.env["COMSPEC"] = c.comspec;
    if (c.shell != nullptr) m.env["SHELL"] = c.shell;
    runDosShell(p.machine, p.windows);
    EXPECT_EQ(m.interactiveRuns, (std::vector<std::string>{c.runs}))
        << "COMSPEC " << (c.comspec ? c.comspec : "unset") << ", SHELL " << (c.shell ? c.shell : "unset");
  }
}

// Even when the start fails, the processor is still recorded as tried, the page is left unchanged
// and no window is left open.
TEST(DosShell, AProcessorThatCannotStartLeavesThePageAsBefore) {
  HeadlessMachine m;
  Program p(m);
  drawMonitorPage(p);
  m.interactiveStarts = false;
  m.env["COMSPEC"] = "/nonexistent/shell";
  const auto before = cellsOf(m.page);
  runDosShell(p.machine, p.windows);
  EXPECT_EQ(m.interactiveRuns, (std::vector<std::string>{"/nonexistent/shell"}));
  EXPECT_EQ(cellsOf(m.page), before);
  EXPECT_EQ(p.windows.windowCount(), 0);
}

}  // namespace
}  // namespace vx
