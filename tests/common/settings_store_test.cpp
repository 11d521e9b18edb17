/*
 * Checks how the settings store encodes, loads and saves its two files: the settings record as
 * eight little-endian singles, and each sensor as a 60-byte record of a 10-character title and a
 * 50-character command. Each store test builds a HeadlessMachine, a Program on it, and points
 * status.homeDir at a temporary folder before calling the store's load and save methods. The tests
 * then read the file or the store's fields to check field-by-field defaults, short files, records
 * written past the end, and the failure status when the name is a directory, symbolic link or
 * FIFO.
 */
#include "common/settings_store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <filesystem>
#include <vector>

#include "core/program.h"
#include "platform/headless/headless_machine.h"
#include "tests/core/temp_home.h"

namespace vx {
namespace {

// Puts the low byte first: 1.0F, bits 0x3F800000, gives the bytes 00 00 80 3F.
std::string littleEndianSingle(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
  return out;
}

// The padded texts fill each fixed field completely, so the record equals one decoded from a file
// written with the same padding.
SensorRecord sensorOf(const std::string& title, const std::string& command) {
  SensorRecord r;
  const std::string t = padRight(title, 10), c = padRight(command, 50);
  std::copy(t.begin(), t.end(), r.title.begin());
  std::copy(c.begin(), c.end(), r.command.begin());
  return r;
}

// Eight singles of four bytes make a 32-byte settings record; the sensor record is 10 + 50 = 60
// bytes with no separator.
TEST(SettingsRecords, EncodeIsLittleEndianSinglesInFieldOrderAndRoundTrips) {
  const SettingsRecord r{0.25F, 0.5F, 0.12F, -1.0F, 60.0F, 85.5F, 3.0F, 300.0F};
  const auto bytes = encodeSettings(r);
  std::string want;
  for (float f : {0.25F, 0.5F, 0.12F, -1.0F, 60.0F, 85.5F, 3.0F, 300.0F}) want += littleEndianSingle(f);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), want);
  EXPECT_EQ(decodeSettings(bytes), r);

  const SensorRecord s = sensorOf("PING", "ping -c 1 fs1");
  const auto sb = encodeSensor(s);
  EXPECT_EQ(std::string(sb.begin(), sb.end()), padRight("PING", 10) + padRight("ping -c 1 fs1", 50));
  EXPECT_EQ(decodeSensor(sb), s);
}

TEST(SettingsStore, EmptyFileGivesDefaultsAndIsCreated) {
  testing::TempHome home;
  HeadlessMachine m;
  Program p(m);
  p.status.homeDir = home.dir();
  ASSERT_TRUE(p.store.loadSettings().ok());
  // With no file, each field takes its default, and loading writes the file.
  EXPECT_EQ(p.store.settings, (SettingsRecord{0.25F, 0.25F, 0.12F, 0.12F, 60, 85, 3, 300}));
  EXPECT_TRUE(std::filesystem::exists(home.path("VANTORIX.CFG")));
}

TEST(SettingsStore, DefaultsReplaceOnlyExactZerosFieldByField) {
  testing::TempHome home;
  std::string bytes;
  // Both zero and negative zero are taken as unset (the sixth field, -0.0F, becomes 85), while -1
  // and 1e-30 are kept as given.
  for (float f : {0.0F, 0.3F, -1.0F, 1e-30F, 0.0F, -0.0F, 10.0F, 0.0F}) bytes += littleEndianSingle(f);
  home.write("VANTORIX.CFG", bytes);
  HeadlessMachine m;
  Program p(m);
  p.status.homeDir = home.dir();
  ASSERT_TRUE(p.store.loadSettings().ok());
  EXPECT_EQ(p.store.settings, (SettingsRecord{0.25F, 0.3F, -1.0F, 1e-30F, 60, 85, 10, 300}));
}

TEST(SettingsStore, PartialRecordReadsMissingBytesAsZero) {
  testing::TempHome home;
  // Ten bytes: the third field reads 01 02 00 00, a tiny denormal that is kept; the fourth is
  // wholly missing, reads as zero, and takes its default.
  home.write("VANTORIX.CFG", littleEndianSingle(0.5F) + littleEndianSingle(0.4F) + "\x01\x02");
  HeadlessMachine m;
  Program p(m);
  p.status.homeDir = home.dir();
  ASSERT_TRUE(p.store.loadSettings().ok());
  EXPECT_FLOAT_EQ(p.store.settings.dirEntriesWarning, 0.5F);
  EXPECT_FLOAT_EQ(p.store.settings.diskSpaceWarning, 0.4F);
  EXPECT_NE(p.store.settings.dirEntriesAlarm, 0.12F);  // two stray bytes make a tiny non-zero value, kept
  EXPECT_FLOAT_EQ(p.store.settings.diskSpaceAlarm, 0.12F);
}

TEST(SettingsStore, SavedZeroStaysZeroOnDiskAndBecomesDefaultAtNextLoad) {
  testing::TempHome home;
  HeadlessMachine m;
  Program p(m);
  p.status.homeDir = home.dir();
  p.store.loadSettings();
  p.store.settings.refreshSeconds = 0;
  p.store.settings.cpuAlarm = -1;
  ASSERT_TRUE(p.store.saveSettings().ok());
  const std::string file = home.read("VANTORIX.CFG");
  // Field n lies at byte 4 * n from 0: refreshSeconds, the seventh, at 24, and cpuAlarm, the
  // sixth, at 20.
  ASSERT_EQ(file.size(), 32U);
  EXPECT_EQ(file.substr(24, 4), std::string(4, '\0'));
  EXPECT_EQ(file.substr(20, 4), littleEndianSingle(-1.0F));

  Program again(m);
  again.status.homeDir = home.dir();
  again.store.loadSettings();
  EXPECT_FLOAT_EQ(again.store.settings.refreshSeconds, 3.0F);
  EXPECT_FLOAT_EQ(again.store.settings.cpuAlarm, -1.0F);
}

// Sensors are numbered 1 to 6 and sit at offset (n - 1) * 60, so 120 bytes fill sensors 1 and 2
// only.
TEST(SettingsStore, SensorFileOf120BytesGivesTwoSensorsAndFourEmpty) {
  testing::TempHome home;
  home.write("SENSORS.CFG", padRight("PING", 10) + padRight("ping fs1", 50) + padRight("DISK", 10) + padRight("df", 50));
  HeadlessMachine m;
  Program p(m);
  p.status.homeDir = home.dir();
  ASSERT_TRUE(p.store.loadSensors().ok());
  EXPECT_EQ(p.store.sensors[1], sensorOf("PING", "ping fs1"));
  EXPECT_EQ(p.store.sensors[2], sensorOf("DISK", "df"));
  for (int n = 3; n <= 6; ++n) EXPECT_EQ(p.store.sensors[static_cast<std::size_t>(n)], SensorRecord{}) << n;
  EXPECT_TRUE(p.store.sensorDefined(1));
  EXPECT_TRUE(p.store.sensorDefined(2));
  for (int n = 3; n <= 6; ++n) EXPECT_FALSE(p.store.sensorDefined(n)) << n;
  // Numbers outside 1 to 6 are never defined, which also keeps the indexing within the array.
  EXPECT_FALSE(p.store.sensorDefined(0));
  EXPECT_FALSE(p.store.sensorDefined(7));
}

// Whether a sensor is defined depends on its command alone.
TEST(SettingsStore, SensorWithBlankCommandIsEmptyWhateverItsTitle) {
  HeadlessMachine m;
  Program p(m);
  p.store.sensors[4] = sensorOf("TITLE", "");
  EXPECT_FALSE(p.store.sensorDefined(4));
  p.store.sensors[4] = sensorOf("", "x");
  EXPECT_TRUE(p.store.sensorDefined(4));
}

// Sensor 3 goes at offset (3 - 1) * 60 = 120; the 120 bytes before it are written as zeros, which
// read back as undefined sensors.
TEST(SettingsStore, SaveSensorBeyondTheEndExtendsTheFile) {
  testing::TempHome home;
  HeadlessMachine m;
  Program p(m);
  p.status.homeDir = home.dir();
  p.store.sensors[3] = sensorOf("LOAD", "uptime");
  ASSERT_TRUE(p.store.saveSensor(3).ok());
  const std::string file = home.read("SENSORS.CFG");
  ASSERT_EQ(file.size(), 180U);
  EXPECT_EQ(file.substr(0, 120), std::string(120, '\0'));
  EXPECT_EQ(file.substr(120), padRight("LOAD", 10) + padRight("uptime", 50));
  // Sensor 7 has no place in the file, so saving it fails.
  EXPECT_FALSE(p.store.saveSensor(7).ok());
}

TEST(SettingsStore, UnopenableFileReportsTheSystemReason) {
  testing::TempHome home;
  // A directory in the file's place cannot be opened for writing, whoever runs the test.
  std::filesystem::create_directory(home.path("VANTORIX.CFG"));
  // dosError 5 is the status the store gives for a name it cannot open.
  std::filesystem::create_directory(home.path("SENSORS.CFG"));
  HeadlessMachine m;
  Program p(m);
  p.status.homeDir = home.dir();
  const files::FileStatus settings = p.store.loadSettings();
  EXPECT_EQ(settings.dosError, 5);
  EXPECT_FALSE(settings.reason.empty());
  EXPECT_EQ(p.store.loadSensors().dosError, 5);
  EXPECT_FALSE(p.store.saveSettings().ok());
}

// Something other than a file at a settings file's name: every load and save fails at once with the reason,
// and nothing outside the folder is read, written or made.
TEST(SettingsStore, OnlyARegularFileOfItsOwnNameIsOpened) {
  ::alarm(30);  // an open that waited on the FIFO would hang: the alarm makes it a failure
  struct Case { std::string what; std::string reason; };
  const std::vector<Case> cases{{"link to a file", "a symbolic link"},
                                {"link to nothing", "a symbolic link"},
                                {"fifo", "not a regular file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each case, so a link or FIFO left by one case cannot affect the next.
    testing::TempHome top;
    const std::string folder = top.path("folder"), target = top.path("outside");
    std::filesystem::create_directory(folder);
    if (c.what == "link to a file") top.write("outside", std::string(200, 'k'));
    // Both file names are replaced, so every one of the four calls below meets the same kind of
    // entry.
    for (const char* name : {"/VANTORIX.CFG", "/SENSORS.CFG"}) {
      if (c.what == "fifo") {
        ASSERT_EQ(::mkfifo((folder + name).c_str(), 0600), 0);
      } else {
        std::filesystem::create_symlink(target, folder + name);
      }
    }
    HeadlessMachine m;
    Program p(m);
    // The trailing slash matters because the store forms each path by appending the file name to
    // homeDir.
    p.status.homeDir = folder + "/";
    // Sensor 1 gets a command so that saveSensor(1) has a defined record to write.
    p.store.sensors[1] = sensorOf("LOAD", "uptime");
    for (const files::FileStatus& status :
         {p.store.loadSettings(), p.store.saveSettings(), p.store.loadSensors(), p.store.saveSensor(1)}) {
      EXPECT_EQ(status.dosError, 5);
      EXPECT_EQ(status.reason, c.reason);
    }
    // A link to a file must leave that file's 200 bytes untouched; a link to nothing must not
    // create its target.
    if (c.what == "link to a file") {
      EXPECT_EQ(top.read("outside"), std::string(200, 'k'));
    } else {
      EXPECT_FALSE(std::filesystem::exists(target));
    }
  }
  ::alarm(0);
}

}  // namespace
}  // namespace vx
