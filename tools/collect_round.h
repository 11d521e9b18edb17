#pragma once
// One round of vxcollect: every configured server's figures, from this machine or its Prometheus server.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/collect_config.h"
#include "tools/collect_description.h"
#include "tools/collect_local.h"
#include "tools/collect_prometheus.h"

namespace vx::collect {

// Where a round reads this machine: /proc files by name, statvfs by mount point. Tests hand in fixtures.
struct LocalMachine {
  std::function<std::optional<std::string>(const std::string& path)> readFile = readProcFile;
  std::function<std::optional<VolumeBytes>(const std::string& mountPoint, std::string& reason)> volume = localVolume;
  std::function<void()> pauseOneSecond;  // between the two first readings of the processor times
};

class Round {
 public:
  Round(const Config& config, LocalMachine local, Fetch fetch)
      : config_(config), local_(std::move(local)), fetch_(std::move(fetch)) {}

  // The figures of every server in the configured order; notes receive what did not come back.
  std::vector<ServerFigures> run(std::vector<std::string>& notes);

 private:
  ServerFigures localServer(const ServerConfig& s, std::optional<int> utilization, std::vector<std::string>& notes);
  std::optional<int> localUtilization(std::vector<std::string>& notes);

  const Config& config_;
  LocalMachine local_;
  Fetch fetch_;
  std::optional<CpuTimes> lastCpu_;  // the reading the next round's utilization starts from
};

}  // namespace vx::collect
