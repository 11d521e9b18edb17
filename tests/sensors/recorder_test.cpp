// The recording files byte for byte, and what becomes of a record that cannot be written.
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include <climits>
#include <cmath>
#include <cstdio>

#include "sensors/record_lines.h"
#include "tests/sensors/sensor_fixture.h"
#include "tests/sensors/test_volume.h"

namespace vx {
namespace {

using testing::volume;

LocalTime at(int y, int mo, int d, int h, int mi, int s) {
  LocalTime t;
  t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s;
  return t;
}

TEST(RecordLines, NamesDateAndTime) {
  EXPECT_EQ(recordFileName(at(1992, 12, 12, 10, 15, 30), "CPU"), "121292.CPU");
  EXPECT_EQ(recordFileName(at(2005, 3, 7, 0, 0, 0), "VOL"), "030705.VOL");
  EXPECT_EQ(recordDate(at(2005, 3, 7, 0, 0, 0)), "03-07-2005");
  EXPECT_EQ(recordTime(at(2005, 3, 7, 9, 5, 1)), "09:05:01");
}

TEST(RecordLines, AverageIsTheRoundedSumOverTheCountTruncated) {
  struct Case {
    double sum;
    std::int16_t count;
    std::int64_t average;
  };
  for (const Case& c : {Case{92, 4, 23}, Case{114.5, 5, 22}, Case{115.5, 5, 23}, Case{99.4, 10, 9},
                        Case{0, 0, 0}, Case{57, 0, 0}}) {
    EXPECT_EQ(averageUtilization(c.sum, c.count), c.average) << c.sum << " / " << c.count;
  }
}

TEST(RecordLines, FreeMegabytesWithoutOverflow) {
  EXPECT_DOUBLE_EQ(megabytes(3000, 4096), 12.29);
  EXPECT_DOUBLE_EQ(megabytes(600000, 4096), 2457.6);  // 2 457 600 000 bytes: past a signed 32-bit
  EXPECT_NEAR(megabytes(INT32_MAX, INT32_MAX), 4611686014132.42, 1e-3);  // 4 611 686 014 132 420 609 bytes
  EXPECT_DOUBLE_EQ(megabytes(0, 4096), 0);
}

TEST(RecordLines, UtilizationLineOfOneServer) {
  RecordedServer fs1{"FS1     ", false, 92, 4, 5};
  EXPECT_EQ(utilizationLine(at(1992, 12, 12, 10, 15, 30), std::span(&fs1, 1)),
            "\"12-12-1992\",\"10:15:30\",\"FS1\", 23 , 5 \r\n");
}

TEST(RecordLines, UtilizationLineOfThreeServersWithANetWare3OneAndAFailedOne) {
  const RecordedServer servers[] = {{"FS1     ", false, 92, 4, 5},
                                    {"OLDSRV  ", true, 0, 0, 12},
                                    {"GONE    ", false, 10, 3, -1}};
  EXPECT_EQ(utilizationLine(at(1992, 12, 12, 8, 0, 0), servers),
            "\"12-12-1992\",\"08:00:00\",\"FS1\", 23 , 5 ,\"OLDSRV\", 0 , 12 ,\"GONE\", 3 ,-1 \r\n");
}

TEST(RecordLines, VolumeLine) {
  VolumeTable volumes{};
  volumes[0] = volume("SYS", 1234, 3000, 4096);
  volumes[1] = volume("BIG", 0, 600000, 4096);
  volumes[3] = volume("VOL3", 5, 1, 512);    // entry 2 unnamed: skipped
  volumes[4] = volume("HALF", 7, 1703000, 50);  // 85 150 000 bytes: the last binary digit of 85.15 stays unseen
  volumes[5] = volume("SIXTH", 1, 1, 4096);  // beyond entry 4: not recorded
  RecordedServer fs1{"FS1     ", false, 92, 4, 5};
  EXPECT_EQ(volumeLine(at(1992, 12, 12, 10, 15, 30), fs1, volumes),
            "\"12-12-1992\",\"10:15:30\",FS1, 5 ,SYS, 1234 , 12.29 ,BIG, 0 , 2457.6 ,VOL3, 5 , 0 ,HALF, 7 , 85.15 "
            "\r\n");
  EXPECT_EQ(volumeLine(at(1992, 12, 12, 10, 15, 30), fs1, VolumeTable{}),
            "\"12-12-1992\",\"10:15:30\",FS1, 5 \r\n");
}

using RecorderTest = testing::SensorProgram;

void addServer(Program& p, std::string_view name, double sum, std::int16_t count, float connections) {
  ServerSlot& slot = p.servers.slots[static_cast<std::size_t>(++p.servers.count)];
  slot.name = padRight(name, 8);
  slot.utilizationSum = sum;
  slot.sampleCount = count;
  slot.connectionsInUse = connections;
}

// FS1 and FS2, each with the volume SYS, as the full-disk tests record them.
void addTwoServersWithSys(Program& p) {
  addServer(p, "FS1", 92, 4, 5);
  addServer(p, "FS2", 30, 3, 7);
  VolumeTable volumes{};
  volumes[0] = volume("SYS", 1234, 3000, 4096);
  p.recorder.noteServerTurn(1, volumes, false);
  p.recorder.noteServerTurn(2, volumes, false);
}

TEST_F(RecorderTest, SensorRunRecordsTheUtilizationLineAndEveryFourthRunTheVolumes) {
  m.setTime(1992, 12, 12, 10, 15, 30);
  addServer(*p, "FS1", 92, 4, 5);
  VolumeTable volumes{};
  volumes[0] = volume("SYS", 1234, 3000, 4096);
  p->recorder.noteServerTurn(1, volumes, false);
  p->status.recordingOn = true;

  const std::string cpuLine = "\"12-12-1992\",\"10:15:30\",\"FS1\", 23 , 5 \r\n";
  for (int run = 1; run <= 3; ++run) runSensors(true);
  EXPECT_EQ(readFile("121292.CPU"), cpuLine + cpuLine + cpuLine);
  EXPECT_FALSE(fileThere("121292.VOL"));

  runSensors(true);
  EXPECT_EQ(readFile("121292.VOL"), "\"12-12-1992\",\"10:15:30\",FS1, 5 ,SYS, 1234 , 12.29 \r\n");

  // Runs while recording is off are no calls: the count resumes where it was.
  const std::string volLine = "\"12-12-1992\",\"10:15:30\",FS1, 5 ,SYS, 1234 , 12.29 \r\n";
  p->status.recordingOn = false;
  runSensors(true);
  p->status.recordingOn = true;
  for (int run = 1; run <= 3; ++run) runSensors(true);
  EXPECT_EQ(readFile("121292.VOL"), volLine);
  runSensors(true);
  EXPECT_EQ(readFile("121292.VOL"), volLine + volLine);
  EXPECT_EQ(readFile("121292.CPU").size(), 8 * cpuLine.size());
}

TEST_F(RecorderTest, AVolumeThePanelShowsInShortFormIsRecordedWithItsExactFigures) {
  m.setTime(2026, 12, 14, 10, 15, 30);
  addServer(*p, "TODAY", 40, 1, 12);
  VolumeTable volumes{};
  volumes[0] = volume("ROOT", 98'200'000, 900'000, 4096);  // "98.2M  3.69G" on the panel
  p->recorder.noteServerTurn(1, volumes, false);
  p->status.recordingOn = true;
  for (int run = 1; run <= 4; ++run) runSensors(true);
  EXPECT_EQ(readFile("121426.VOL"), "\"12-14-2026\",\"10:15:30\",TODAY, 12 ,ROOT, 98200000 , 3686.4 \r\n");
}

TEST_F(RecorderTest, ThreeServersEachWithItsOwnVolumesAndVersion) {
  m.setTime(1992, 12, 12, 23, 0, 0);
  addServer(*p, "FS1", 92, 4, 5);
  addServer(*p, "FS2", 0, 0, 7);
  addServer(*p, "FS3", 40, 8, -1);
  VolumeTable one{}, two{};
  one[0] = volume("SYS", 1234, 3000, 4096);
  two[0] = volume("DATA", 10, 600000, 4096);
  p->recorder.noteServerTurn(1, one, false);
  p->recorder.noteServerTurn(2, two, true);
  p->recorder.noteServerTurn(3, VolumeTable{}, false);  // its volume request failed

  for (int call = 1; call <= 4; ++call) p->recorder.recordData();
  const std::string line = "\"12-12-1992\",\"23:00:00\",\"FS1\", 23 , 5 ,\"FS2\", 0 , 7 ,\"FS3\", 5 ,-1 \r\n";
  EXPECT_EQ(readFile("121292.CPU"), line + line + line + line);
  EXPECT_EQ(readFile("121292.VOL"),
            "\"12-12-1992\",\"23:00:00\",FS1, 5 ,SYS, 1234 , 12.29 \r\n"
            "\"12-12-1992\",\"23:00:00\",FS2, 7 ,DATA, 10 , 2457.6 \r\n"
            "\"12-12-1992\",\"23:00:00\",FS3,-1 \r\n");
}

TEST_F(RecorderTest, MidnightMovesTheNextRecordToTheNextDaysFiles) {
  addServer(*p, "FS1", 92, 4, 5);
  m.setTime(1992, 12, 31, 23, 59, 59);
  p->recorder.recordData();
  m.setTime(1993, 1, 1, 0, 0, 2);
  p->recorder.recordData();
  EXPECT_EQ(readFile("123192.CPU"), "\"12-31-1992\",\"23:59:59\",\"FS1\", 23 , 5 \r\n");
  EXPECT_EQ(readFile("010193.CPU"), "\"01-01-1993\",\"00:00:02\",\"FS1\", 23 , 5 \r\n");
}

// A disk that fills up part-way through a record, as a file size limit makes it: the kernel writes what fits
// and no more (a short write), then refuses. Lifted again, the room is back.
class RoomForFiles {
 public:
  RoomForFiles() {
    getrlimit(RLIMIT_FSIZE, &before_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &signalBefore_);
  }
  ~RoomForFiles() {
    setrlimit(RLIMIT_FSIZE, &before_);
    sigaction(SIGXFSZ, &signalBefore_, nullptr);
  }
  RoomForFiles(const RoomForFiles&) = delete;
  RoomForFiles& operator=(const RoomForFiles&) = delete;
  // No file grows past this many bytes.
  bool limit(std::size_t bytes) {
    rlimit l = before_;
    l.rlim_cur = bytes;
    return setrlimit(RLIMIT_FSIZE, &l) == 0;
  }
  bool unlimited() { return setrlimit(RLIMIT_FSIZE, &before_) == 0; }

 private:
  rlimit before_{};
  struct sigaction signalBefore_ {};
};

TEST_F(RecorderTest, AFullDiskLosesWholeRecordsAndNeverTearsALine) {
  addTwoServersWithSys(*p);
  const auto cpuLine = [](const char* time) {
    return "\"12-12-1992\",\"" + std::string(time) + "\",\"FS1\", 23 , 5 ,\"FS2\", 10 , 7 \r\n";
  };
  const auto volLines = [](const char* time) {
    const std::string stamp = "\"12-12-1992\",\"" + std::string(time) + "\",";
    return stamp + "FS1, 5 ,SYS, 1234 , 12.29 \r\n" + stamp + "FS2, 7 ,SYS, 1234 , 12.29 \r\n";
  };
  RoomForFiles room;

  m.setTime(1992, 12, 12, 10, 0, 0);
  for (int call = 1; call <= 3; ++call) p->recorder.recordData();
  ASSERT_EQ(readFile("121292.CPU"), cpuLine("10:00:00") + cpuLine("10:00:00") + cpuLine("10:00:00"));

  // Room for ten more bytes of the utilization file: its fourth record does not fit, the volume records do.
  m.setTime(1992, 12, 12, 10, 5, 0);
  ASSERT_TRUE(room.limit(readFile("121292.CPU").size() + 10));
  p->recorder.recordData();
  EXPECT_EQ(readFile("121292.CPU"), cpuLine("10:00:00") + cpuLine("10:00:00") + cpuLine("10:00:00"));
  EXPECT_EQ(readFile("121292.VOL"), volLines("10:05:00"));

  // Room for part of one more volume record: both of the next volume write are lost whole.
  m.setTime(1992, 12, 12, 10, 10, 0);
  ASSERT_TRUE(room.limit(readFile("121292.VOL").size() + 20));
  for (int call = 5; call <= 8; ++call) p->recorder.recordData();
  EXPECT_EQ(readFile("121292.VOL"), volLines("10:05:00"));

  // The room is back: the next records follow whole lines, nothing glued onto a fragment.
  ASSERT_TRUE(room.unlimited());
  m.setTime(1992, 12, 12, 10, 15, 0);
  for (int call = 9; call <= 12; ++call) p->recorder.recordData();
  EXPECT_EQ(readFile("121292.CPU"), cpuLine("10:00:00") + cpuLine("10:00:00") + cpuLine("10:00:00") +
                                        cpuLine("10:15:00") + cpuLine("10:15:00") + cpuLine("10:15:00") +
                                        cpuLine("10:15:00"));
  EXPECT_EQ(readFile("121292.VOL"), volLines("10:05:00") + volLines("10:15:00"));
}

// Every line of text is one of the lines allowed, each ending in CR LF: no fragment, nothing glued.
::testing::AssertionResult onlyWholeLines(const std::string& text, const std::vector<std::string>& allowed) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) return ::testing::AssertionFailure() << "torn end: " << text.substr(at);
    const std::string line = text.substr(at, end + 2 - at);
    if (std::find(allowed.begin(), allowed.end(), line) == allowed.end())
      return ::testing::AssertionFailure() << "torn line: " << line;
    at = end + 2;
  }
  return ::testing::AssertionSuccess();
}

// The same on a real filesystem that fills up: a small memory filesystem mounted over the home, in a mount
// namespace of this process's own. It takes the rights to mount; without them the file size limit above
// stands in.
TEST_F(RecorderTest, AFullFilesystemLosesWholeRecordsAndNeverTearsALine) {
  if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("tmpfs", home.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no rights to mount a filesystem";
  }
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{home};
  addTwoServersWithSys(*p);
  std::vector<std::string> cpu, vol;
  for (const char* time : {"10:00:00", "11:00:00", "12:00:00"}) {
    const std::string stamp = "\"12-12-1992\",\"" + std::string(time) + "\",";
    cpu.push_back(stamp + "\"FS1\", 23 , 5 ,\"FS2\", 10 , 7 \r\n");
    vol.push_back(stamp + "FS1, 5 ,SYS, 1234 , 12.29 \r\n");
    vol.push_back(stamp + "FS2, 7 ,SYS, 1234 , 12.29 \r\n");
  }

  m.setTime(1992, 12, 12, 10, 0, 0);
  for (int call = 1; call <= 4; ++call) p->recorder.recordData();
  // The rest of the filesystem filled: only what is left of the files' last blocks takes more.
  {
    std::ofstream filler(home + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && filler.write(block.data(), block.size()); ++i) {
    }
  }
  m.setTime(1992, 12, 12, 11, 0, 0);
  std::size_t before = 0;
  int call = 0;
  for (; call < 400 && readFile("121292.CPU").size() != before; ++call) {
    before = readFile("121292.CPU").size();
    p->recorder.recordData();
  }
  ASSERT_LT(call, 400) << "the filesystem never filled";
  const std::string cpuFull = readFile("121292.CPU");
  EXPECT_TRUE(onlyWholeLines(cpuFull, cpu));
  EXPECT_TRUE(onlyWholeLines(readFile("121292.VOL"), vol));

  // Room again: the next records follow whole lines.
  std::filesystem::remove(home + "/filler");
  m.setTime(1992, 12, 12, 12, 0, 0);
  for (int more = 0; more < 4; ++more) p->recorder.recordData();
  const std::string cpuAfter = readFile("121292.CPU");
  EXPECT_TRUE(onlyWholeLines(cpuAfter, cpu));
  EXPECT_EQ(cpuAfter.size(), cpuFull.size() + 4 * cpu[2].size());
  const std::string volAfter = readFile("121292.VOL");
  EXPECT_TRUE(onlyWholeLines(volAfter, vol));
  EXPECT_EQ(volAfter.substr(volAfter.size() - vol[4].size() - vol[5].size()), vol[4] + vol[5]);
}

// A home the records cannot be written to: they are lost without a word and the sensors go on. Returns what
// went wrong, empty when nothing did (it also runs in a child process, which reports through a pipe).
std::string recordsLostAndRunGoesOn(testing::SensorProgram& t, Program& p, HeadlessMachine& m) {
  addServer(p, "FS1", 92, 4, 5);
  t.setSensor(1, "S", "exit 1");
  p.status.recordingOn = true;
  for (int run = 1; run <= 4; ++run) {
    m.advanceMs(1000);
    testing::runWholeSample(p.sensors, m, true);
  }
  std::string wrong;
  if (p.sensors.lastSensorRun < 36004) wrong += "a run stopped short; ";  // every run went through to its end
  if (p.sensors.lastTroubleCount != 1) wrong += "the trouble count is not 1; ";
  if (m.page.cell(24, 2).ch != 219) wrong += "no yellow bar; ";
  if (t.fileThere("121292.CPU")) wrong += "121292.CPU was written; ";
  if (t.fileThere("121292.VOL")) wrong += "121292.VOL was written; ";
  return wrong;
}

// Root writes into a read-only folder all the same: the run then goes in a child process that has given up
// root for the unprivileged user "nobody" (65534), as an operator without rights on the folder would.
std::string recordsLostWithoutRoot(testing::SensorProgram& t, Program& p, HeadlessMachine& m, bool& ran) {
  int report[2];
  if (::pipe(report) != 0) return "no pipe";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    ::close(report[0]);
    std::string wrong;
    if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::access(t.home.c_str(), W_OK) == 0) {
      wrong = "\x01";  // cannot give up root here
    } else {
      wrong = recordsLostAndRunGoesOn(t, p, m);
    }
    [[maybe_unused]] const ssize_t n = ::write(report[1], wrong.data(), wrong.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string wrong;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(report[0], buffer, sizeof buffer)) > 0) wrong.append(buffer, static_cast<std::size_t>(n));
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ran = wrong != "\x01";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child did not end normally";
  return ran ? wrong : "";
}

TEST_F(RecorderTest, ReadOnlyHomeLosesTheRecords) {
  ASSERT_EQ(::chmod(home.c_str(), 0555), 0);
  if (::access(home.c_str(), W_OK) != 0) {
    EXPECT_EQ(recordsLostAndRunGoesOn(*this, *p, m), "");
    return;
  }
  bool ran = false;
  EXPECT_EQ(recordsLostWithoutRoot(*this, *p, m, ran), "");
  if (!ran) GTEST_SKIP() << "running with rights that ignore the read-only mode and cannot give them up";
}

TEST_F(RecorderTest, HomeThatIsNoDirectoryLosesTheRecords) {
  std::ofstream(home + "/plain") << "x";
  p->status.homeDir = home + "/plain/";
  EXPECT_EQ(recordsLostAndRunGoesOn(*this, *p, m), "");
}

}  // namespace
}  // namespace vx
