// vxcollect's command line.
#include "tools/collect_options.h"

#include <charconv>

namespace vx::collect {

const char* const kUsage =
    "usage: vxcollect --config FILE --out FILE [--every SECONDS] [--once]\n"
    "       vxcollect --help | --version\n"
    "\n"
    "Watches the servers named in the configuration (this machine, or nodes a Prometheus server scrapes with\n"
    "the node exporter) and writes their figures as the network description the monitor reads, written whole\n"
    "and renamed over FILE each round:\n"
    "  NWSHELL=FILE vantorix\n"
    "\n"
    "  --config FILE     the servers to watch (TOML: [[server]] tables; see vxcollect(1))\n"
    "  --out FILE        the network description to write (see vantorix-description(5))\n"
    "  --every SECONDS   one round every SECONDS, 1 to 86400 (default 5)\n"
    "  --once            one round, then exit 0\n"
    "\n"
    "A failed round is one line on standard error and the next round goes on. A bad configuration is one line\n"
    "FILE:LINE: fault and exit status 2. SIGINT and SIGTERM end it cleanly.\n";

// Reads the arguments left to right and stops at the first fault; a repeated option keeps its last
// value, and --help or --version lift the need for --config and --out.
Options parseOptions(const std::vector<std::string>& args) {
  Options o;
  // Takes the next argument and moves i past it; at the end of args it records a fault, unless one
  // is already set, and returns empty.
  const auto value = [&](std::size_t& i, const std::string& name) -> std::string {
    if (i + 1 >= args.size()) {
      if (o.fault.empty()) o.fault = name + " needs a value";
      return {};
    }
    return args[++i];
  };
  for (std::size_t i = 0; i < args.size() && o.fault.empty(); ++i) {
    const std::string& a = args[i];
    if (a == "--help") o.help = true;
    else if (a == "--version") o.version = true;
    else if (a == "--once") o.once = true;
    else if (a == "--config") o.config = value(i, a);
    else if (a == "--out") o.out = value(i, a);
    else if (a == "--every") {
      const std::string v = value(i, a);
      int n = 0;
      const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      // The whole value must parse, so "5s", " 5", 0 and 86401 fail; after a missing value the
      // earlier fault stands alone.
      if (o.fault.empty() && (ec != std::errc() || end != v.data() + v.size() || n < 1 || n > 86400))
        o.fault = "--every " + v + ": must be a whole number of seconds from 1 to 86400";
      o.everySeconds = n;
    } else {
      o.fault = "unknown option " + a;
    }
  }
  // Checked only after the loop, so "--out F --config C" in either order passes.
  if (o.fault.empty() && !o.help && !o.version) {
    if (o.config.empty()) o.fault = "--config FILE is needed";
    else if (o.out.empty()) o.fault = "--out FILE is needed";
  }
  return o;
}

}  // namespace vx::collect
