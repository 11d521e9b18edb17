// The sensors and the recorder inside the running monitor (demo servers, headless machine, real /bin/sh).
#include "tests/core/monitor_harness.h"
#include "tests/sensors/sensor_fixture.h"

namespace vx {
namespace {

using SensorsInMonitor = testing::SensorProgram;

TEST_F(SensorsInMonitor, SixSensorsAfterEachPassAndTheDemoServersRecorded) {
  p->status.demoMode = true;
  p->status.recordingOn = true;
  p->store.settings = testing::defaultSettings();
  p->store.settings.sampleSeconds = 1;  // a sensor run after every pass
  setSensor(1, "ZERO", "exit 0");
  setSensor(2, "ONE", "exit 1");
  setSensor(3, "TWO", "exit 2");
  setSensor(4, "THREE", "exit 3");
  setSensor(5, "KILLED", "kill -INT $$");
  std::vector<TextPage> afterPass;
  m.onWait = [&](HeadlessMachine& hm) {
    // The machine also waits while a command runs; the refresh wait is the first one after the last bar.
    if (hm.page.cell(24, 55).attr != 0x40) return;
    afterPass.push_back(hm.page);
    hm.page.setCell(24, 55, TextCell{' ', 0x07});  // so the next pass's run is seen anew
    if (afterPass.size() == 4) hm.type(testing::kAltX);
  };
  const auto result = testing::runUntilEnd([&] { p->monitor.monitorLoop(); });
  ASSERT_TRUE(result.exit.has_value());
  ASSERT_EQ(afterPass.size(), 4u);

  const TextPage& page = afterPass[0];
  const struct {
    int column, width, attr;
    std::uint8_t ch;
  } bars[] = {{2, 13, 0x20, ' '}, {16, 12, 0x0E, 219}, {29, 12, 0x40, ' '},
              {42, 12, 0x31, ' '}, {55, 12, 0x40, ' '}, {68, 12, 0x17, ' '}};
  for (const auto& bar : bars)
    for (int x = bar.column; x < bar.column + bar.width; ++x)
      EXPECT_EQ(page.cell(24, x), (TextCell{bar.ch, static_cast<std::uint8_t>(bar.attr)})) << "column " << x;
  EXPECT_EQ(page.rowText(23).substr(1, 13), "    ZERO     ");
  EXPECT_EQ(p->sensors.lastTroubleCount, 3);

  // Four runs: four utilization lines of the four demo servers, and one volume line per server.
  const std::string cpu = readFile("121292.CPU");
  EXPECT_EQ(std::count(cpu.begin(), cpu.end(), '\n'), 4);
  EXPECT_NE(cpu.find(",\"FS1\","), std::string::npos);
  EXPECT_NE(cpu.find(",\"FS4\","), std::string::npos);
  const std::string vol = readFile("121292.VOL");
  EXPECT_EQ(std::count(vol.begin(), vol.end(), '\n'), 4);
  for (const char* server : {",FS1,", ",FS2,", ",FS3,", ",FS4,"}) EXPECT_NE(vol.find(server), std::string::npos);
  // Each server's line carries its own five volumes from the latest pass.
  const std::string firstLine = vol.substr(0, vol.find('\n'));
  for (const char* volume : {",SYS,", ",VOL1,", ",VOL2,", ",VOL3,", ",VOL4,"})
    EXPECT_NE(firstLine.find(volume), std::string::npos) << firstLine;
}

}  // namespace
}  // namespace vx
