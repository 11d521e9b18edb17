// What vxcollect writes: block sizes, volume names, the description as the monitor's own reader takes it, and
// the file replaced whole.
#include "tools/collect_description.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/network/netware_description.h"
#include "tests/netware/netware_test_support.h"
#include "tools/collect_config.h"
#include "tools/collect_round.h"

namespace vx::collect {
namespace {

// blockCounts picks the smallest sectors per block from 8 up that keeps the total within
// 2147483647 blocks, and it rounds both counts down. The cases fit 512-byte sectors, so 8 sectors
// is 4096 bytes. For 100 TB, 1e14 / (2147483647 × 512) is about 90.95, so the count is 91 sectors,
// and 1e14 / 46592 gives 2146291208 blocks. For 100 GB, 1e11 / 4096 = 24414062.5, which becomes
// 24414062.
TEST(CollectDescription, BlockSizeKeepsBothFiguresWithinTheSigned32BitField) {
  constexpr std::uint64_t kKB = 1000, kMB = 1000 * kKB, kGB = 1000 * kMB, kTB = 1000 * kGB, kPB = 1000 * kTB;
  struct Case { std::uint64_t total, free; std::uint32_t totalBlocks, freeBlocks; int sectors; };
  const std::vector<Case> cases{
      {4096, 4096, 1, 1, 8},                                  // 4 KB: one block of the smallest size
      {0, 0, 0, 0, 8},
      {100 * kGB, 25 * kGB, 24'414'062, 6'103'515, 8},
      {8'796'093'018'112, 4 * kTB, 2'147'483'647, 976'562'500, 8},  // exactly 2147483647 blocks of 4096 bytes
      {8'796'093'018'113, 0, 1'908'874'352, 0, 9},             // one byte more: the next block size
      {100 * kTB, 50 * kTB, 2'146'291'208, 1'073'145'604, 91},
      {280 * kTB, kTB, 2'144'607'843, 7'659'313, 255},
      // Past 255 sectors a block the figures are scaled alike: the free share stays a half.
      {kPB, kPB / 2, 2'147'483'647, 1'073'741'823, 255},
      {kTB, 2 * kTB, 244'140'625, 244'140'625, 8},            // free never above total
  };
  for (const Case& c : cases) {
    // One byte past 2147483647 × 4096 needs 9 sectors: 8796093018113 / 4608 leaves 4097 over and
    // gives 1908874352. At 1 PB even 255 sectors overflow, so the total is capped and free is
    // scaled to the same half.
    const BlockCounts b = blockCounts(c.total, c.free);
    EXPECT_EQ(b.totalBlocks, c.totalBlocks) << c.total;
    EXPECT_EQ(b.freeBlocks, c.freeBlocks) << c.total;
    EXPECT_EQ(b.sectorsPerBlock, c.sectors) << c.total;
  }
  // entryCounts caps the same way. 4294967296 entries becomes 2147483647, and the free quarter
  // becomes 2147483647 / 4, rounded down to 536870911. Figures already in range, such as 65536 and
  // 100, pass through unchanged.
  EXPECT_EQ(entryCounts(4'294'967'296, 1'073'741'824), (std::pair<std::uint32_t, std::uint32_t>{2'147'483'647, 536'870'911}));
  EXPECT_EQ(entryCounts(65536, 100), (std::pair<std::uint32_t, std::uint32_t>{65536, 100}));
}

TEST(CollectDescription, VolumeNamesAreTheLastPartInCapitalsShortAndUnique) {
  // A name is the last path part in capitals, and a trailing slash is ignored; "/" gives ROOT.
  // Each byte outside the allowed characters becomes an underscore: the two bytes of é and the
  // comma give CAF___1. A repeated name gets 2, then 3, whatever its case was before.
  EXPECT_EQ(volumeNames({"/", "/srv", "/home/", "/var/lib/postgresql-data", "/mnt/data", "/srv/data", "/x/Data",
                         "/media/caf\xC3\xA9,1"}),
            (std::vector<std::string>{"ROOT", "SRV", "HOME", "POSTGRESQL-DATA", "DATA", "DATA2", "DATA3", "CAF___1"}));
  // Sixteen characters are cut to fifteen. The numeral that keeps the second name unique replaces
  // the last character, so the name stays at fifteen.
  EXPECT_EQ(volumeNames({"/a/fifteen_chars_xx", "/b/fifteen_chars_xx"}),
            (std::vector<std::string>{"FIFTEEN_CHARS_X", "FIFTEEN_CHARS_2"}));
}

TEST(CollectDescription, TheWrittenTextIsReadByTheMonitorsOwnReader) {
  std::vector<ServerFigures> servers(3);
  // The fields are read back in this order: name, down, connections in use, optional utilization,
  // and volumes. Each volume gives name, total and free blocks, total and free directory entries,
  // and sectors per block.
  servers[0] = {"FS1 (this machine)", false, 12, 40,
                {{"ROOT", 24'414'062, 6'103'515, 6'553'600, 6'000'000, 8}, {"SRV", 2'147'483'647, 1, 0, 0, 255}}};
  servers[1] = {"FS2", true, 0, std::nullopt, {}};
  servers[2] = {"FS3", false, 70000, std::nullopt, {{"DATA", 10, 5, 10, 5, 8}}};
  // The description is written from the figures and then parsed by parseNetworkDescription. Only
  // what survives that reader is checked, so the two formats must agree.
  const std::string text = descriptionText(servers, "collect.toml");
  const DescriptionOutcome read = parseNetworkDescription(text, "net.toml");
  ASSERT_TRUE(read.ok()) << read.fault << "\n" << text;
  const auto& c = read.description.connections;
  ASSERT_EQ(c.size(), 3u);
  // Connections are numbered from 1 in the order given, while volumes are numbered from 0 within
  // their server.
  EXPECT_EQ(c[0].number, 1);
  EXPECT_EQ(c[0].server, "FS1 (this machine)");
  EXPECT_EQ(c[0].version, 5);
  EXPECT_EQ(c[0].connectionsInUse, 12);
  EXPECT_EQ(c[0].utilization, std::vector<std::uint8_t>{40});
  ASSERT_EQ(c[0].volumes.size(), 2u);
  EXPECT_EQ(c[0].volumes[0].name, "ROOT");
  EXPECT_EQ(c[0].volumes[0].totalBlocks, 24'414'062u);
  EXPECT_EQ(c[0].volumes[0].freeBlocks, 6'103'515u);
  EXPECT_EQ(c[0].volumes[0].totalDirEntries, 6'553'600u);
  EXPECT_EQ(c[0].volumes[0].freeDirEntries, 6'000'000u);
  EXPECT_EQ(c[0].volumes[1].number, 1);
  EXPECT_EQ(c[0].volumes[1].sectorsPerBlock, 255);
  EXPECT_EQ(c[0].volumes[1].totalBlocks, 2'147'483'647u);
  EXPECT_TRUE(c[1].down);
  // A down server is written with no volumes, even though its fail flags are not checked here.
  EXPECT_TRUE(c[1].volumes.empty());
  EXPECT_EQ(c[2].number, 3);
  EXPECT_EQ(c[2].connectionsInUse, 65535) << "more connections than the field holds";
  EXPECT_TRUE(c[2].fail.misc) << "no utilization reading: the request for it fails, the panel shows none";
  EXPECT_FALSE(c[2].fail.volumes);
}

// Config, fake /proc files and a counted pause drive two rounds of Round::run. They show that only
// the first round needs two /proc/stat readings a second apart.
TEST(CollectDescription, ARoundOfThisMachineFromRecordedSamples) {
  const ConfigOutcome config = parseConfig(
      "[[server]]\nname = \"HERE\"\nsource = \"local\"\nvolumes = [\"/\", \"/srv\"]\nports = [445]\n", "c.toml");
  ASSERT_TRUE(config.ok()) << config.fault;
  int statReads = 0;
  int pauses = 0;
  LocalMachine local;
  // The first read of /proc/stat returns the earlier sample and every later read returns the
  // second one. statReads counts them all. Paths other than these two have no file.
  local.readFile = [&](const std::string& path) -> std::optional<std::string> {
    if (path == "/proc/stat")
      return ++statReads == 1 ? "cpu  100 0 100 800 0 0 0 0 0 0\n" : "cpu  200 0 200 1600 0 0 0 0 0 0\n";
    // The one row has local port 01BD (445) in state 01, and 445 is the configured port, so it
    // counts as one connection.
    if (path == "/proc/net/tcp") return "  sl  local_address rem_address   st\n   0: 0100007F:01BD 0100007F:D2F4 01 0\n";
    return std::nullopt;  // no tcp6 on this machine
  };
  // /srv fails with a reason. Every other mount point reports 1e11 bytes total and 2.5e10 free,
  // plus directory entry figures.
  local.volume = [](const std::string& mount, std::string& reason) -> std::optional<VolumeBytes> {
    if (mount == "/srv") {
      reason = "/srv: No such file or directory";
      return std::nullopt;
    }
    return VolumeBytes{100'000'000'000, 25'000'000'000, 6'553'600, 6'000'000};
  };
  local.pauseOneSecond = [&] { ++pauses; };
  Round round(config.config, local, nullptr);
  std::vector<std::string> notes;
  const auto figures = round.run(notes);
  EXPECT_EQ(pauses, 1) << "the first round takes its two readings a second apart";
  ASSERT_EQ(figures.size(), 1u);
  EXPECT_EQ(figures[0].utilization, 20) << "200 busy of 1000";
  EXPECT_EQ(figures[0].connections, 1);
  ASSERT_EQ(figures[0].volumes.size(), 1u);
  EXPECT_EQ(figures[0].volumes[0].name, "ROOT");
  // 1e11 / 4096 = 24414062.5, rounded down as in blockCounts.
  EXPECT_EQ(figures[0].volumes[0].totalBlocks, 24'414'062u);
  // A failed volume is left out of the figures. Its reason is kept as a note prefixed with the
  // server's name.
  EXPECT_EQ(notes, std::vector<std::string>{"HERE /srv: No such file or directory"});
  round.run(notes);
  EXPECT_EQ(pauses, 1) << "later rounds start from the reading before";
  // The first round reads twice and the second round once, reusing the first round's last reading
  // as its start.
  EXPECT_EQ(statReads, 3);
}

TEST(CollectDescription, TheFileIsReplacedWholeAndNothingAtATemporaryNameIsWrittenThrough) {
  vx::testing::TempDir dir;
  const std::string out = dir.file("net.toml");
  std::string reason;
  // The first write creates the file, so the second write checks replacing an existing path.
  ASSERT_TRUE(writeWhole(out, "first\n", reason)) << reason;
  // A link standing where the description goes is replaced, never written through.
  const std::string victim = dir.write("victim", "untouched\n");
  std::filesystem::remove(out);
  std::filesystem::create_symlink(victim, out);
  // The symlink now stands at the output path. writeWhole must put a regular file in its place and
  // leave the link's target alone.
  ASSERT_TRUE(writeWhole(out, "second\n", reason)) << reason;
  EXPECT_FALSE(std::filesystem::is_symlink(out));
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "second");
  std::ifstream v(victim);
  std::getline(v, line);
  EXPECT_EQ(line, "untouched");
  struct stat st {};
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  // The replacement gets permission bits 0644.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // Only the description is left in the folder.
  int entries = 0;
  // Only the output file and victim are counted, so writeWhole leaves no temporary file behind.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2);
  // When the folder does not exist, writeWhole returns false. The reason begins with the folder
  // path, including its slash, followed by the system's message.
  EXPECT_FALSE(writeWhole(dir.file("no-such-folder/net.toml"), "x", reason));
  EXPECT_EQ(reason.rfind("cannot create a file in " + dir.file("no-such-folder/") + ": No such file or directory", 0), 0u)
      << reason;
}

// Every bad config yields exactly one fault, built as file, line and message.
TEST(CollectConfig, FaultsAreOneLineWithTheFileAndTheLine) {
  const std::string local = "[[server]]\nname = \"FS1\"\nsource = \"local\"\n";
  struct Case { std::string text; std::string fault; };
  const std::vector<Case> cases{
      {"", "c.toml:1: no [[server]] to watch"},
      {"[[server]]\nname = \"FS1\"\n", "c.toml:1: missing \"source\""},
      {local + "volumes = []\n", "c.toml:4: \"volumes\" must list 1 to 5 mount points"},
      {local + "volumes = [\"/\",\"/a\",\"/b\",\"/c\",\"/d\",\"/e\"]\n", "c.toml:4: \"volumes\" must list 1 to 5"},
      {local + "volumes = [\"srv\"]\n", "c.toml:4: \"volumes\" must hold mount points, each beginning with \"/\""},
      {local + "ports = [0]\n", "c.toml:4: \"ports\" must hold port numbers from 1 to 65535"},
      {local + "url = \"http://p:9090\"\n", "c.toml:4: \"url\" is for prometheus servers only"},
      {local + "colour = 1\n", "c.toml:4: unknown key \"colour\" in [[server]]"},
      {"[[server]]\nname = \"A,B\"\nsource = \"local\"\n", "c.toml:2: \"name\" must not hold a comma or a double quote"},
      {"[[server]]\nname = \"" + std::string(48, 'N') + "\"\nsource = \"local\"\n", "c.toml:2: \"name\" must have 1 to 47"},
      {"[[server]]\nname = \"FS1\"\nsource = \"snmp\"\n", "c.toml:3: \"source\" must be \"local\" or \"prometheus\""},
      {"[[server]]\nname = \"FS2\"\nsource = \"prometheus\"\nurl = \"p:9090\"\ninstance = \"a\"\n",
       "c.toml:4: \"url\" must begin with http:// or https://"},
      {"[[server]]\nname = \"FS2\"\nsource = \"prometheus\"\nurl = \"http://p:9090\"\n", "c.toml:1: missing \"instance\""},
      {local + local, "c.toml:5: server \"FS1\" is named twice"},
      {"name = 1\n", "c.toml:1: unknown key \"name\" (expected [[server]])"},
      {"[[server]\n", "c.toml:1: "},
  };
  for (const Case& c : cases) {
    const ConfigOutcome out = parseConfig(c.text, "c.toml");
    // rfind(prefix, 0) == 0 checks only that the fault starts with the wanted text, so a case may
    // give just the opening words.
    EXPECT_EQ(out.fault.rfind(c.fault, 0), 0u) << "got: " << out.fault << "\nwant: " << c.fault;
    EXPECT_EQ(out.fault.find('\n'), std::string::npos);
  }
  std::string nine;
  for (int i = 1; i <= 9; ++i) nine += "[[server]]\nname = \"S" + std::to_string(i) + "\"\nsource = \"local\"\n";
  EXPECT_EQ(parseConfig(nine, "c.toml").fault, "c.toml:25: more than 8 servers");

  // A missing key is reported at its [[server]] line, and a second server with the same name is
  // reported at its name line.
  const ConfigOutcome good = parseConfig(
      local + "[[server]]\nname = \"FS2\"\nsource = \"prometheus\"\nurl = \"http://p:9090/\"\ninstance = \"fs2:9100\"\n"
              "volumes = [\"/\", \"/data\"]\n",
      "c.toml");
  ASSERT_TRUE(good.ok()) << good.fault;
  // Keys that are left out take defaults: volumes ["/"], ports 445, 2049 and 139, and the
  // connections query node_netstat_Tcp_CurrEstab. A trailing slash on url is dropped.
  EXPECT_EQ(good.config.servers[0].volumes, std::vector<std::string>{"/"});
  EXPECT_EQ(good.config.servers[0].ports, (std::vector<int>{445, 2049, 139}));
  EXPECT_EQ(good.config.servers[1].url, "http://p:9090");
  EXPECT_EQ(good.config.servers[1].connectionsQuery, "node_netstat_Tcp_CurrEstab");
}

}  // namespace
}  // namespace vx::collect
