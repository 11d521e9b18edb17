// The network description reader: what it takes, and the line it names for what it refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/network/netware_description.h"
#include "tests/netware/netware_test_support.h"

namespace vx {
namespace {

// Two connections are listed out of number order, 2 before 1. The first sets every field,
// including one volume with 32-bit block figures, which its version 3 allows. The second sets
// `utilization` as a bare number and leaves out `console_rights`, so both the one-value form and
// the default are read.
const char* const kGood = R"(
[[connection]]
number = 2
server = "FS2"
version = 3
connections_in_use = 65535
utilization = [0, 255]
console_rights = false
fail = ["misc", "rights"]

  [[connection.volume]]
  number = 7
  name = "ARCHIVE"
  total_blocks = 2147483647
  free_blocks = 0
  total_dir_entries = 100
  free_dir_entries = 50
  purgeable_blocks = 9
  sectors_per_block = 128

[[connection]]
number = 1
server = "FS1"
version = 2
connections_in_use = 0
utilization = 40
down = true
)";

// Connections keep file order, so index 0 is number 2. A bare `utilization` becomes a one-element
// list. Omitted `console_rights` reads true and omitted `down` reads false. Only the names listed
// in `fail` set their flags.
TEST(NetworkDescription, ReadsEveryFieldWithItsDefaults) {
  const DescriptionOutcome out = parseNetworkDescription(kGood, "net.toml");
  ASSERT_TRUE(out.ok()) << out.fault;
  ASSERT_EQ(out.description.connections.size(), 2u);
  const ConnectionDescription& a = out.description.connections[0];
  EXPECT_EQ(a.number, 2);
  EXPECT_EQ(a.server, "FS2");
  EXPECT_EQ(a.version, 3);
  EXPECT_EQ(a.connectionsInUse, 65535);
  EXPECT_EQ(a.utilization, (std::vector<std::uint8_t>{0, 255}));
  EXPECT_FALSE(a.consoleRights);
  EXPECT_FALSE(a.down);
  EXPECT_TRUE(a.fail.misc && a.fail.rights && !a.fail.info && !a.fail.volumes);
  ASSERT_EQ(a.volumes.size(), 1u);
  EXPECT_EQ(a.volumes[0].number, 7);
  EXPECT_EQ(a.volumes[0].totalBlocks, 2147483647u);
  EXPECT_EQ(a.volumes[0].purgeableBlocks, 9u);
  EXPECT_EQ(a.volumes[0].sectorsPerBlock, 128);
  const ConnectionDescription& b = out.description.connections[1];
  EXPECT_TRUE(b.consoleRights) << "default";
  EXPECT_TRUE(b.down);
  EXPECT_EQ(b.utilization, (std::vector<std::uint8_t>{40}));
  // A text holding only a comment describes no connections, and that is not a fault.
  EXPECT_TRUE(parseNetworkDescription("# nothing attached\n", "x").ok());
}

// The count of four ties this test to the sample file, so adding or removing a connection there
// means changing the expected number here.
TEST(NetworkDescription, SampleFileReads) {
  const DescriptionOutcome out = readNetworkDescription(VANTORIX_SOURCE_DIR "/data/network.toml");
  ASSERT_TRUE(out.ok()) << out.fault;
  EXPECT_EQ(out.description.connections.size(), 4u);
}

// Lines of "key = value", one of them replaced (an empty replacement drops the line), then the extra lines.
std::string lines(std::vector<std::pair<std::string, std::string>> keys, const std::string& key,
                  const std::string& replacement, const std::string& extra) {
  std::string out;
  for (auto& [k, v] : keys) {
    if (k == key) {
      if (!replacement.empty()) out += replacement + "\n";
    } else {
      out += k + " = " + v + "\n";
    }
  }
  return out + extra;
}

// A connection: its header on line 1, number on 2, server 3, version 4, connections_in_use 5, utilization 6;
// extra lines from 7.
std::string connection(const std::string& key = "", const std::string& replacement = "", const std::string& extra = "",
                       int version = 2) {
  // The version is a parameter because the volume limits tested below change with it. Version 2 is
  // the default: it keeps 16-bit figures and refuses `purgeable_blocks` and `sectors_per_block`.
  return "[[connection]]\n" + lines({{"number", "1"}, {"server", "\"FS1\""}, {"version", std::to_string(version)},
                                     {"connections_in_use", "5"}, {"utilization", "1"}},
                                    key, replacement, extra);
}
// A connection, then a volume: its header on line 7, number 8, name 9, total_blocks 10, free_blocks 11,
// total_dir_entries 12, free_dir_entries 13; extra lines from 14.
std::string volume(const std::string& key = "", const std::string& replacement = "", const std::string& extra = "",
                   int version = 2) {
  // The volume always belongs to an otherwise valid connection, so any fault comes from the volume
  // lines alone.
  return connection("", "", "", version) + "[[connection.volume]]\n" +
         lines({{"number", "0"}, {"name", "\"SYS\""}, {"total_blocks", "10"}, {"free_blocks", "5"},
                {"total_dir_entries", "10"}, {"free_dir_entries", "5"}},
               key, replacement, extra);
}

TEST(NetworkDescription, FaultsNameTheFileAndTheLine) {
  struct Case { std::string text; std::string fault; };
  // Each expected fault is only a prefix of the real one, checked below. For example, "net.toml:2:
  // " for the doubled equals sign pins just the file and line. Many other strings stop before the
  // end of the message.
  const std::vector<Case> cases{
      {"[[connection]]\nnumber = = 1\n", "net.toml:2: "},
      {"[[connection]]\n\nnumber = 1\x01\n", "net.toml:3: control character 0x01 is not allowed"},
      {std::string("# a\nb = \"\0\"\n", 11), "net.toml:2: control character 0x00 is not allowed"},
      {"\n  [[.connection]]\n", "net.toml:2: a table name must follow \"[\""},
      {"# ok\n# a\x01 in a comment\n", "net.toml:2: control character 0x01 is not allowed"},
      {"x = [[[}}}\n", "net.toml:1: \"}\" closes a \"[\""},
      {"x = {a = [1}]\n", "net.toml:1: \"}\" closes a \"[\""},
      {"\nx = 1 ]\n", "net.toml:2: \"]\" closes nothing"},
      // Outside comments only ASCII: the parser's test for non-ASCII blanks fails on most other characters.
      {"# B\xC3\xBCro\nx = 1 \xC2\xA1\n", "net.toml:2: only ASCII characters are allowed outside comments"},
      {"\n\n\xC3\xA9 = 1\n", "net.toml:3: only ASCII characters are allowed outside comments"},
      {connection("server", "server = \"B\xC3\xBCRO\""), "net.toml:3: only ASCII characters are allowed outside"},
      {"s = \"\"\"\\\n\xE3\x80\x80x\"\"\"\n", "net.toml:2: only ASCII characters are allowed outside comments"},
      {"[ # no name\n", "net.toml:1: a table name must follow \"[\""},
      {connection("number", "number = 9"), "net.toml:2: \"number\" is 9, outside 1 to 8"},
      {connection("number", "number = 0"), "net.toml:2: \"number\" is 0, outside 1 to 8"},
      {connection("number", "number = \"1\""), "net.toml:2: \"number\" must be a whole number"},
      {connection("server", ""), "net.toml:1: missing \"server\""},
      {connection("", "", "free_block = 3\n"), "net.toml:7: unknown key \"free_block\" in [[connection]]"},
      {"servers = 1\n", "net.toml:1: unknown key \"servers\""},
      {"\"two\\nlines\" = 1\n", "net.toml:1: unknown key \"two\\x0Alines\""},
      {"[connection]\nnumber = 1\n", "net.toml:1: \"connection\" must be written as [[connection]] tables"},
      {connection("server", "server = \"" + std::string(48, 'S') + "\""),
       "net.toml:3: \"server\" must have 1 to 47 characters"},
      {connection("server", "server = \"\""), "net.toml:3: \"server\" must have 1 to 47 characters"},
      {connection("server", "server = \"F\\tS\""), "net.toml:3: \"server\" must hold printable ASCII"},
      // A name of blanks shows as nothing: a blank block, an alarm nobody sees.
      {connection("server", "server = \" \""), "net.toml:3: \"server\" must hold more than blanks"},
      {volume("name", "name = \"   \""), "net.toml:9: \"name\" must hold more than blanks"},
      // A comma or a double quote would add a column to a recording line or break its quoting.
      {connection("server", "server = \"ACC,OUNT\""), "net.toml:3: \"server\" must not hold a comma or a double quote"},
      {connection("server", "server = 'ACC\"OUNT'"), "net.toml:3: \"server\" must not hold a comma or a double quote"},
      {connection("server", "server = \"\\\"\""), "net.toml:3: \"server\" must not hold a comma or a double quote"},
      {volume("name", "name = \"SYS,2\""), "net.toml:9: \"name\" must not hold a comma or a double quote"},
      {volume("name", "name = \"V\\u0022\""), "net.toml:9: \"name\" must not hold a comma or a double quote"},
      {connection("version", "version = 256"), "net.toml:4: \"version\" is 256, outside 0 to 255"},
      {connection("connections_in_use", "connections_in_use = 65536"), "net.toml:5: \"connections_in_use\" is 65536"},
      {connection("utilization", "utilization = 256"), "net.toml:6: \"utilization\" is 256, outside 0 to 255"},
      {connection("utilization", "utilization = []"), "net.toml:6: \"utilization\" must list at least one value"},
      {connection("utilization", "utilization = [1,\n-1]"), "net.toml:7: \"utilization\" values must be"},
      {connection("", "", "down = 1\n"), "net.toml:7: \"down\" must be true or false"},
      {connection("", "", "fail = [\"info\", \"cpu\"]\n"), "net.toml:7: \"fail\" holds something other than"},
      {connection("", "", "fail = \"info\"\n"), "net.toml:7: \"fail\" must be a list"},
      {connection() + connection("server", "server = \"FS9\""), "net.toml:8: connection 1 is described twice"},
      {connection("", "", "volume = 3\n"), "net.toml:7: \"volume\" must be written as [[connection.volume]] tables"},
      {volume("", "", "free_blocks_x = 1\n"), "net.toml:14: unknown key \"free_blocks_x\" in [[connection.volume]]"},
      {volume("number", "number = 8"), "net.toml:8: \"number\" is 8, outside 0 to 7"},
      {volume("name", "name = \"SIXTEEN_CHARS_XX\""), "net.toml:9: \"name\" must have 1 to 15 characters"},
      {volume("total_blocks", "total_blocks = 65536"), "net.toml:10: \"total_blocks\" is 65536, outside 0 to 65535"},
      {volume("free_dir_entries", "free_dir_entries = 70000", "", 4), "net.toml:13: \"free_dir_entries\" is 70000"},
      {volume("free_blocks", "free_blocks = 4294967295", "", 3),
       "net.toml:11: \"free_blocks\" is 4294967295, outside 0 to 2147483647"},
      {volume("total_blocks", "total_blocks = 2147483648", "", 3),
       "net.toml:10: \"total_blocks\" is 2147483648, outside 0 to 2147483647"},
      {volume("total_dir_entries", "total_dir_entries = 4294967295", "", 3),
       "net.toml:12: \"total_dir_entries\" is 4294967295, outside 0 to 2147483647"},
      {volume("free_blocks", "free_blocks = 2147483000", "purgeable_blocks = 648\n", 3),
       "net.toml:14: free plus purgeable blocks are 2147483648, more than 2147483647"},
      // Figures that cannot be true: more free than there is.
      {volume("free_blocks", "free_blocks = 11"), "net.toml:11: \"free_blocks\" is 11, more than \"total_blocks\" 10"},
      {volume("free_dir_entries", "free_dir_entries = 11", "", 3),
       "net.toml:13: \"free_dir_entries\" is 11, more than \"total_dir_entries\" 10"},
      {volume("", "", "purgeable_blocks = 6\n", 3),
       "net.toml:14: free plus purgeable blocks are 11, more than \"total_blocks\" 10"},
      {volume("free_dir_entries", ""), "net.toml:7: missing \"free_dir_entries\""},
      {volume("", "", "purgeable_blocks = 1\n"), "net.toml:14: \"purgeable_blocks\" is for version 3 and 5 servers only"},
      {volume("", "", "sectors_per_block = 8\n", 4), "net.toml:14: \"sectors_per_block\" is for version 3 and 5 servers only"},
      {volume("", "", "sectors_per_block = 0\n", 3), "net.toml:14: \"sectors_per_block\" is 0, outside 1 to 255"},
      {volume("", "", "[[connection.volume]]\nnumber = 0\n"), "net.toml:15: volume 0 is described twice"},
      // Another server may have its own SYS; one server's names are unique.
      {volume("", "", "[[connection.volume]]\nnumber = 1\nname = \"SYS\"\n"), "net.toml:16: volume name SYS is used twice"},
  };
  // Every case must fail, name its line, and hand back no connections.
  for (const Case& c : cases) {
    const DescriptionOutcome out = parseNetworkDescription(c.text, "net.toml");
    EXPECT_FALSE(out.ok()) << c.text;
    // `rfind` from position 0 only matches at the start, so this is a prefix test.
    EXPECT_EQ(out.fault.rfind(c.fault, 0), 0u) << "got: " << out.fault << "\nwant: " << c.fault << "\n" << c.text;
    // A fault must fit on one line even when the input spans several.
    EXPECT_EQ(out.fault.find('\n'), std::string::npos) << "one line";
    // On any fault the description is left empty rather than partly filled.
    EXPECT_TRUE(out.description.connections.empty());
  }
  // The same shapes without the fault read cleanly, so each case fails for its own reason.
  EXPECT_TRUE(parseNetworkDescription(volume(), "net.toml").ok());
  // A server of today takes the 32-bit figures too; version 4 stays 16-bit.
  EXPECT_TRUE(parseNetworkDescription(volume("total_dir_entries", "total_dir_entries = 2147483647",
                                             "purgeable_blocks = 5\nsectors_per_block = 255\n", 5),
                                      "net.toml").ok());
  // Version 5 takes 32-bit figures, but the bound stays 2147483647. One more is refused, just as
  // at version 3.
  EXPECT_EQ(parseNetworkDescription(volume("total_blocks", "total_blocks = 2147483648", "", 5), "net.toml").fault,
            "net.toml:10: \"total_blocks\" is 2147483648, outside 0 to 2147483647");
  // Version 4 keeps the 16-bit bound of 65535.
  EXPECT_EQ(parseNetworkDescription(volume("total_blocks", "total_blocks = 65536", "", 4), "net.toml").fault,
            "net.toml:10: \"total_blocks\" is 65536, outside 0 to 65535");
  // The default free 5 plus purgeable 2147483642 is exactly 2147483647, equal to the total.
  // Reaching both the total and the 32-bit ceiling is allowed, so both bounds are inclusive.
  EXPECT_TRUE(parseNetworkDescription(volume("total_blocks", "total_blocks = 2147483647",
                                             "purgeable_blocks = 2147483642\n", 3), "net.toml").ok());
  // Free 10 plus purgeable 0 equals a total of 10 and is accepted, while 11 was refused above.
  EXPECT_TRUE(
      parseNetworkDescription(volume("free_blocks", "free_blocks = 10", "purgeable_blocks = 0\n", 3), "net.toml").ok());
  // Free directory entries equal to the total (10 of 10) pass at version 2.
  EXPECT_TRUE(parseNetworkDescription(volume("free_dir_entries", "free_dir_entries = 10"), "net.toml").ok());
}

// Keys, headers and values nested past eight levels are refused with the line where the limit is
// crossed. The refusal comes before the document reaches the parser, which would otherwise meet
// 200000 levels.
TEST(NetworkDescription, DeepNestingIsRefusedWithItsLineBeforeTheParserSeesIt) {
  std::string deepKey = "a";
  std::string deepHeader = "[a";
  // "a" followed by 200000 ".a" gives a key of 200001 parts.
  for (int i = 0; i < 200000; ++i) deepKey += ".a";
  for (int i = 0; i < 200000; ++i) deepHeader += ".a";
  struct Case { std::string text; std::string fault; };
  const std::vector<Case> cases{
      {"# deep\n" + deepKey + " = 1\n", "net.toml:2: a key or table name has more than 8 parts"},
      {"\n\n" + deepHeader + "]\n", "net.toml:3: a key or table name has more than 8 parts"},
      {"\n[[" + deepHeader.substr(1) + "]]\n", "net.toml:2: a key or table name has more than 8 parts"},
      {"a . b.\"c.d\".'e'.f.g.h.i.j = 1\n", "net.toml:1: a key or table name has more than 8 parts"},
      {"x = " + std::string(100000, '[') + "\n", "net.toml:1: lists and tables are nested more than 8 deep"},
      {"x = {a = {b = {c = {d = {e = {f = {g = {h = {i = 1}}}}}}}}}\n",
       "net.toml:1: lists and tables are nested more than 8 deep"},
      {"x = [\n[\n[[[[[[[1]]]]]]]]]\n", "net.toml:3: lists and tables are nested more than 8 deep"},
  };
  // Here the whole fault must match exactly, not just its start. The printed text is cut to 80
  // characters so a failure stays readable.
  for (const Case& c : cases) {
    const DescriptionOutcome out = parseNetworkDescription(c.text, "net.toml");
    EXPECT_EQ(out.fault, c.fault) << c.text.substr(0, 80);
  }
  // Dots inside strings, numbers and comments are no parts of a key, and brackets inside strings nest
  // nothing: these reach the reader, which finds their own faults.
  const std::vector<Case> shallow{
      {"\"a.b.c.d.e.f.g.h.i.j\" = 1\n", "net.toml:1: unknown key \"a.b.c.d.e.f.g.h.i.j\""},
      {"x = [1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5]  # a.b.c.d.e.f.g.h.i.j\n",
       "net.toml:1: unknown key \"x\""},
      {"x = \"\"\"\n[[[[[[[[[[ a.b.c.d.e.f.g.h.i.j \\\"\"\" \"\"\"\ny = 1\n", "net.toml:1: unknown key \"x\""},
      {"x = '''a.b.c.d.e.f.g.h.i.j [[[[[[[[[['''\n", "net.toml:1: unknown key \"x\""},
      {"a.b.c.d.e.f.g.h = 1\n", "net.toml:1: unknown key \"a\""},
      {"x = [[[[[[[[1]]]]]]]]\n", "net.toml:1: unknown key \"x\""},
  };
  // Each of these stays within the limits. The nine-part quoted key is one part, eight dotted
  // parts and eight brackets are allowed, and brackets or dots inside strings or comments are not
  // counted. The faults come from the reader's own key checks.
  for (const Case& c : shallow) {
    const DescriptionOutcome out = parseNetworkDescription(c.text, "net.toml");
    // These are matched by prefix, as in the fault table above.
    EXPECT_EQ(out.fault.rfind(c.fault, 0), 0u) << "got: " << out.fault << "\n" << c.text;
  }
}

// A 5000-character key must not produce a 5000-character fault. The text after "net.toml:1: " is
// cut to exactly 200 characters, ending in "...".
TEST(NetworkDescription, AFaultIsOneShortLine) {
  const DescriptionOutcome longKey = parseNetworkDescription(std::string(5000, 'k') + " = 1\n", "net.toml");
  EXPECT_EQ(longKey.fault.rfind("net.toml:1: unknown key \"kkkk", 0), 0u) << longKey.fault;
  EXPECT_EQ(longKey.fault.size(), std::string("net.toml:1: ").size() + 200);
  EXPECT_EQ(longKey.fault.substr(longKey.fault.size() - 3), "...");
  // An escape byte in the file name is written out as `\x1B`, in upper-case hex, so the fault
  // shows it as text instead of passing the raw byte on.
  const DescriptionOutcome oddName = parseNetworkDescription("x = 1\n", "net\x1b[2J.toml");
  EXPECT_EQ(oddName.fault.rfind("net\\x1B[2J.toml:1: ", 0), 0u) << oddName.fault;
}

// Only regular files are accepted. A FIFO, a directory and a character device are each refused by
// name, without opening them for reading.
TEST(NetworkDescription, OnlyRegularFilesAreReadAndNothingBlocks) {
  testing::TempDir dir;
  // A reader that waited on a FIFO would hang here; the alarm turns that into a failure.
  ::alarm(30);
  const std::string fifo = dir.file("fifo.toml");
  // A FIFO with no writer is the case that would block an ordinary open for reading.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(readNetworkDescription(fifo).fault, fifo + ": not a regular file");
  // A directory gets the same refusal as the FIFO.
  EXPECT_EQ(readNetworkDescription(dir.path()).fault, dir.path() + ": not a regular file");
  // `/dev/null` is a character device, so it is refused even though reading it would return at
  // once.
  EXPECT_EQ(readNetworkDescription("/dev/null").fault, "/dev/null: not a regular file");
  ::alarm(0);
}

// A missing file gives its path, "cannot be read: ", then the system's text for the error.
TEST(NetworkDescription, UnreadableFileNamesTheFileAndTheReason) {
  testing::TempDir dir;
  const DescriptionOutcome out = readNetworkDescription(dir.file("missing.toml"));
  EXPECT_EQ(out.fault, dir.file("missing.toml") + ": cannot be read: No such file or directory");
}

}  // namespace
}  // namespace vx
