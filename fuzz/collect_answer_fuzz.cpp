// Feeds arbitrary bytes to vxcollect's reader of what comes from outside, a Prometheus answer: it must answer
// with its samples or one fault, never crash or read out of bounds, and a round's figures stay in their ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/collect_prometheus.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const vx::collect::QueryAnswer answer = vx::collect::parseQueryAnswer(text);
  if (!answer.ok() && !answer.samples.empty()) __builtin_trap();
  // The same answer for every query of a round: whatever it holds, the figures stay in their ranges.
  std::vector<std::string> notes;
  const auto figures = vx::collect::askPrometheus(
      "http://fuzz:9090", {{"FS1", "a", {"/"}, "node_netstat_Tcp_CurrEstab"}},
      [&](const std::string&, std::string&) -> std::optional<std::string> { return text; }, notes);
  for (const auto& f : figures) {
    if (f.connections < 0 || f.connections > 65535) __builtin_trap();
    if (f.utilization && (*f.utilization < 0 || *f.utilization > 100)) __builtin_trap();
  }
  return 0;
}
