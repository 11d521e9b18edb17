// Feeds arbitrary bytes to the network description reader: it must answer with a description or one fault
// line, never crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/netware_description.h"
#include "platform/netware_server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vx::DescriptionOutcome out = vx::parseNetworkDescription(text, "fuzz.toml");
  if (out.ok()) {
    // Whatever was accepted must also be answerable.
    for (const vx::ConnectionDescription& c : out.description.connections) {
      vx::DescribedServer server(c);
      server.fileServerInformation();
      server.miscInformation();
      server.checkConsolePrivileges();
      for (std::uint8_t v = 0; v < 8; ++v) {
        vx::encodeVolumeInformation(server.volumeInformation(v).value);
        vx::encodeVolumePurgeInformation(server.volumePurgeInformation(v).value);
      }
      vx::encodeFileServerInformation(server.fileServerInformation().value);
    }
  } else if (out.fault.find('\n') != std::string::npos) {
    __builtin_trap();  // a fault is one line
  }
  return 0;
}
