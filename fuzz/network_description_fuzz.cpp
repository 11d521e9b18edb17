// Feeds arbitrary bytes to the network description reader: it must answer with a description or one fault
// line, never crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/network/netware_description.h"
#include "platform/network/netware_server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vx::DescriptionOutcome out = vx::parseNetworkDescription(text, "fuzz.toml");
  if (out.ok()) {
    // Whatever was accepted must also be answerable.
    for (const vx::ConnectionDescription& c : out.description.connections) {
      // No volume has more free than it has.
      for (const vx::VolumeDescription& v : c.volumes)
        if (std::uint64_t{v.freeBlocks} + v.purgeableBlocks > v.totalBlocks || v.freeDirEntries > v.totalDirEntries)
          __builtin_trap();
      // Version 3 and 5 figures land in the system's signed 32-bit volume record.
      if (c.version == 3 || c.version == 5)
        for (const vx::VolumeDescription& v : c.volumes)
          if (v.totalBlocks > 0x7FFFFFFFu || v.totalDirEntries > 0x7FFFFFFFu || v.freeDirEntries > 0x7FFFFFFFu ||
              std::uint64_t{v.freeBlocks} + v.purgeableBlocks > 0x7FFFFFFFu)
            __builtin_trap();
      vx::DescribedServer server(c);
      server.fileServerInformation();
      server.miscInformation();
      server.checkConsolePrivileges();
      for (std::uint8_t v = 0; v < 8; ++v) {
        server.volumeInformation(v);
        server.volumePurgeInformation(v);
      }
    }
  } else if (out.fault.find('\n') != std::string::npos ||
             out.fault.size() > std::string("fuzz.toml:4294967295: ").size() + 200) {
    __builtin_trap();  // a fault is one short line: the file and line, and at most 200 characters of what is wrong
  }
  return 0;
}
