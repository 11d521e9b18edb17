#pragma once
// The network description the emulated NetWare shell answers from: a TOML file naming the workstation's
// connections, their servers and volumes.
//
//   [[connection]]                  one per connection of the shell's table
//   number = 1                      1 to 8, each at most once
//   server = "FS1"                  up to 47 printable characters
//   version = 3                     the NetWare version byte; 3 and 5 (a server of today) select the 32-bit
//                                   volume reply
//   connections_in_use = 12         0 to 65535
//   utilization = 40                0 to 255, or a list answered in turn, one value per request
//   console_rights = true           optional, default true
//   down = false                    optional: every request to the server fails
//   fail = ["misc"]                 optional: "info", "misc", "volumes", "rights" fail
//     [[connection.volume]]
//     number = 0                    0 to 7, each at most once per server
//     name = "SYS"                  1 to 15 printable characters
//     total_blocks, free_blocks, total_dir_entries, free_dir_entries
//                                   0 to 65535, or 0 to 2147483647 on a version 3 or 5 server
//     purgeable_blocks = 0          versions 3 and 5 only, default 0; free plus purgeable at most 2147483647
//     sectors_per_block = 8         versions 3 and 5 only, 1 to 255, default 8
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/visible_text.h"

namespace vx {

struct VolumeDescription {
  int number = 0;
  std::string name;
  std::uint32_t totalBlocks = 0;
  std::uint32_t freeBlocks = 0;
  std::uint32_t totalDirEntries = 0;
  std::uint32_t freeDirEntries = 0;
  std::uint32_t purgeableBlocks = 0;
  std::uint8_t sectorsPerBlock = 8;
};

struct ServerFailures {
  bool info = false;     // Get File Server Information
  bool misc = false;     // Get File Server Misc Information
  bool volumes = false;  // both volume requests
  bool rights = false;   // Check Console Privileges
};

struct ConnectionDescription {
  int number = 0;
  std::string server;
  std::uint8_t version = 0;
  std::uint16_t connectionsInUse = 0;
  std::vector<std::uint8_t> utilization;  // answered in turn; never empty
  bool consoleRights = true;
  bool down = false;
  ServerFailures fail;
  std::vector<VolumeDescription> volumes;
};

struct NetworkDescription {
  std::vector<ConnectionDescription> connections;  // in the order of the file
};

struct DescriptionOutcome {
  NetworkDescription description;
  std::string fault;  // empty when the description was read; otherwise "<source>:<line>: <what is wrong>"
  bool ok() const { return fault.empty(); }
};

// Reads a description from text; sourceName names it in the fault line. Keys and table names of more than 8
// parts, and lists and inline tables nested more than 8 deep, are faults.
DescriptionOutcome parseNetworkDescription(std::string_view text, const std::string& sourceName);
// Reads the description file at path: a regular file of at most 1 MiB, opened without waiting.
DescriptionOutcome readNetworkDescription(const std::string& path);

}  // namespace vx
