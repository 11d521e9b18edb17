// One round of vxcollect.
#include "tools/collect_round.h"

#include <algorithm>
#include <map>

namespace vx::collect {

namespace {

VolumeFigures volumeFigures(const std::string& name, const VolumeBytes& b) {
  const BlockCounts blocks = blockCounts(b.totalBytes, b.freeBytes);
  const auto [totalEntries, freeEntries] = entryCounts(b.files, b.freeFiles);
  return {name, blocks.totalBlocks, blocks.freeBlocks, totalEntries, freeEntries, blocks.sectorsPerBlock};
}

}  // namespace

// Utilization is measured between two /proc/stat readings: this round's and the one kept in
// lastCpu_.
std::optional<int> Round::localUtilization(std::vector<std::string>& notes) {
  const auto read = [&]() -> std::optional<CpuTimes> {
    const auto text = local_.readFile("/proc/stat");
    return text ? parseProcStat(*text) : std::nullopt;
  };
  // The first round takes its two readings a second apart; every later one starts from the round before.
  if (!lastCpu_) {
    lastCpu_ = read();
    if (local_.pauseOneSecond) local_.pauseOneSecond();
  }
  const std::optional<CpuTimes> now = read();
  if (!now || !lastCpu_) {
    notes.push_back("/proc/stat cannot be read");
    // When a read fails, lastCpu_ may become empty. The next round then takes two fresh readings
    // again, pausing between them.
    lastCpu_ = now;
    return std::nullopt;
  }
  const int u = utilizationBetween(*lastCpu_, *now);
  lastCpu_ = now;
  return u;
}

ServerFigures Round::localServer(const ServerConfig& s, std::optional<int> utilization,
                                 std::vector<std::string>& notes) {
  ServerFigures f;
  f.name = s.name;
  f.utilization = utilization;
  // IPv4 and IPv6 connections are both counted. A table that cannot be read adds nothing and gives
  // no note.
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"})
    if (const auto text = local_.readFile(table)) f.connections += countEstablished(*text, s.ports);
  // Names pair with s.volumes by index. A volume that cannot be read is left out with a note, and
  // the volumes after it keep their own names.
  const std::vector<std::string> names = volumeNames(s.volumes);
  for (std::size_t i = 0; i < s.volumes.size(); ++i) {
    std::string reason;
    if (const auto bytes = local_.volume(s.volumes[i], reason))
      f.volumes.push_back(volumeFigures(names[i], *bytes));
    else
      notes.push_back(s.name + " " + reason);
  }
  return f;
}

std::vector<ServerFigures> Round::run(std::vector<std::string>& notes) {
  std::vector<ServerFigures> out(config_.servers.size());
  // This machine's processor times are read once a round, whichever servers watch it.
  std::optional<int> utilization;
  bool utilizationRead = false;
  // Grouping by URL gives each Prometheus server one round for all its servers. The map asks them
  // in URL order, while `out` keeps the configured order through the indices.
  std::map<std::string, std::vector<std::size_t>> byPrometheus;  // the servers each Prometheus answers for
  for (std::size_t i = 0; i < config_.servers.size(); ++i) {
    const ServerConfig& s = config_.servers[i];
    if (s.source == Source::Prometheus) {
      byPrometheus[s.url].push_back(i);
      continue;
    }
    if (!utilizationRead) {
      utilization = localUtilization(notes);
      utilizationRead = true;
    }
    out[i] = localServer(s, utilization, notes);
  }
  for (const auto& [url, indices] : byPrometheus) {
    std::vector<PrometheusServer> asked;
    for (std::size_t i : indices) {
      const ServerConfig& s = config_.servers[i];
      asked.push_back({s.name, s.instance, s.volumes, s.connectionsQuery});
    }
    const std::vector<PrometheusFigures> answers = askPrometheus(url, asked, fetch_, notes);
    // askPrometheus returns one entry per asked server in the same order, so answers[k] belongs to
    // indices[k].
    for (std::size_t k = 0; k < indices.size(); ++k) {
      const ServerConfig& s = config_.servers[indices[k]];
      const PrometheusFigures& a = answers[k];
      ServerFigures& f = out[indices[k]];
      f.name = s.name;
      f.down = a.down;
      f.connections = a.connections;
      f.utilization = a.utilization;
      const std::vector<std::string> names = volumeNames(s.volumes);
      for (const PrometheusVolume& v : a.volumes) {
        // Every returned mount point came from s.volumes, passed in as mountPoints above, so the
        // search finds it and its index picks the volume's name.
        const auto at = std::find(s.volumes.begin(), s.volumes.end(), v.mountPoint) - s.volumes.begin();
        f.volumes.push_back(volumeFigures(names[static_cast<std::size_t>(at)],
                                          {v.totalBytes, v.freeBytes, v.files, v.freeFiles}));
      }
    }
  }
  return out;
}

}  // namespace vx::collect
