// The sensors and the recorder inside the running monitor (demo servers, headless machine, real /bin/sh).
#include "tests/core/monitor_harness.h"
#include "tests/sensors/sensor_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/core/temp_home.h"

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
  bool wasRunning = false;
  m.onWait = [&](HeadlessMachine& hm) {
    // The machine also waits while the commands run; the first wait after the last one ended shows the sample.
    const bool running = p->sensors.running();
    if (wasRunning && !running) afterPass.push_back(hm.page);
    wasRunning = running;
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

// Whoever can write the program folder puts something other than a file at today's recording name: a link to
// a file outside the folder, a link to a file that does not exist, a FIFO nobody reads. The records of that file
// are lost, nothing outside the folder is written or made, and the monitor goes on pass after pass to Alt+X.
TEST(RecordingFilesInMonitor, OnlyARegularFileOfItsOwnNameIsWritten) {
  ::alarm(60);  // a write that waited on the FIFO would hang: the alarm makes it a failure
  enum class Kind { LinkToFile, LinkToNothing, Fifo };
  for (const Kind kind : {Kind::LinkToFile, Kind::LinkToNothing, Kind::Fifo}) {
    SCOPED_TRACE(static_cast<int>(kind));
    testing::TempHome top;
    const std::string folder = top.path("folder"), outside = top.path("elsewhere");
    std::filesystem::create_directory(folder);
    std::filesystem::create_directory(outside);
    const std::string target = outside + "/x";
    if (kind == Kind::LinkToFile) std::ofstream(target, std::ios::binary) << "kept\n";
    if (kind == Kind::Fifo) {
      ASSERT_EQ(::mkfifo((folder + "/121292.CPU").c_str(), 0600), 0);
    } else {
      std::filesystem::create_symlink("../elsewhere/x", folder + "/121292.CPU");
    }

    HeadlessMachine m;
    m.exePath = folder + "/vantorix";
    Program p(m);
    p.status.homeDir = folder + "/";
    p.status.demoMode = true;
    p.status.recordingOn = true;
    p.store.settings = testing::defaultSettings();
    p.store.settings.sampleSeconds = 1;  // a sensor run after every pass
    // Alt+X once the fourth sensor run has written the volume records; should it never do so, after as many
    // waits as four passes take many times over.
    int waits = 0;
    m.onWait = [&](HeadlessMachine& hm) {
      if (std::filesystem::exists(folder + "/121292.VOL") || ++waits == 200) hm.type(testing::kAltX);
    };
    const auto result = testing::runUntilEnd([&] { p.monitor.monitorLoop(); });
    ASSERT_TRUE(result.exit.has_value());
    EXPECT_EQ(result.exit->status, 0);
    EXPECT_EQ(p.recorder.volumeWriteCounter, 0) << "four sensor runs went through";

    if (kind == Kind::LinkToFile) {
      std::ifstream in(target, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "kept\n");
    } else {
      EXPECT_FALSE(std::filesystem::exists(target));
    }
    const auto status = std::filesystem::symlink_status(folder + "/121292.CPU");
    EXPECT_EQ(status.type(),
              kind == Kind::Fifo ? std::filesystem::file_type::fifo : std::filesystem::file_type::symlink);
    // The other recording file is a plain one and keeps its records.
    std::ifstream vol(folder + "/121292.VOL", std::ios::binary);
    const std::string volumes(std::istreambuf_iterator<char>(vol), std::istreambuf_iterator<char>{});
    EXPECT_NE(volumes.find(",FS1,"), std::string::npos);
  }
  ::alarm(0);
}

}  // namespace
}  // namespace vx
