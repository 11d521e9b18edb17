#pragma once
// vxcollect's configuration: the servers to watch, each from this machine or from a Prometheus server that
// scrapes it with the node exporter. Read from a TOML file; the first fault is one line "FILE:LINE: fault".
#include <string>
#include <string_view>
#include <vector>

namespace vx::collect {

enum class Source { Local, Prometheus };

inline constexpr const char* kDefaultConnectionsQuery = "node_netstat_Tcp_CurrEstab";

struct ServerConfig {
  std::string name;                         // 1-47 printable characters, no comma or double quote
  Source source = Source::Local;
  std::vector<std::string> volumes{"/"};   // mount points, at most five
  std::vector<int> ports{445, 2049, 139};  // local: established connections to these local ports
  std::string url;                         // prometheus: the Prometheus server
  std::string instance;                    // prometheus: the target's instance label
  std::string connectionsQuery = kDefaultConnectionsQuery;
};

struct Config {
  std::vector<ServerConfig> servers;  // 1 to 8, in the file's order
};

struct ConfigOutcome {
  Config config;
  std::string fault;  // "FILE:LINE: fault"; empty when read
  bool ok() const { return fault.empty(); }
};

ConfigOutcome parseConfig(std::string_view text, const std::string& sourceName);
ConfigOutcome readConfig(const std::string& path);

}  // namespace vx::collect
