#pragma once
// Figures from a Prometheus server that scrapes the node exporter: the queries of one round (one per figure for
// all the servers it answers for) and the reading of its answers.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vx::collect {

// One sample of an instant vector: its labels and its value (NaN and infinities stay as they are).
struct Sample {
  std::map<std::string, std::string> labels;
  double value = 0;
};

struct QueryAnswer {
  std::vector<Sample> samples;
  std::string fault;  // empty when the answer was a vector; otherwise why not ("bad_data: parse error ...")
  bool ok() const { return fault.empty(); }
};

// Reads the JSON body of /api/v1/query.
QueryAnswer parseQueryAnswer(const std::string& body);

// A regular expression matching exactly these label values ("fs1:9100|fs2:9100"), written inside a PromQL
// string: regular expression characters and the string's own quotes and backslashes escaped.
std::string alternatives(const std::vector<std::string>& values);

// What one query asks: the PromQL text and the HTTP GET it becomes.
std::string queryUrl(const std::string& server, const std::string& promql);

// Asks a URL; returns the body, or none with the reason (no answer within the time limit, an HTTP failure).
using Fetch = std::function<std::optional<std::string>(const std::string& url, std::string& reason)>;
// The real fetch: libcurl, 2 seconds for the whole exchange.
Fetch httpFetch();

struct PrometheusServer {
  std::string name;
  std::string instance;
  std::vector<std::string> mountPoints;
  std::string connectionsQuery;
};

struct PrometheusVolume {
  std::string mountPoint;
  std::uint64_t totalBytes = 0;
  std::uint64_t freeBytes = 0;
  std::uint64_t files = 0;
  std::uint64_t freeFiles = 0;
};

struct PrometheusFigures {
  bool down = false;
  int connections = 0;
  std::optional<int> utilization;
  std::vector<PrometheusVolume> volumes;  // those the answers held, in the configured order
};

// One round against one Prometheus server for all of its servers. A server whose target is not up (0 or
// missing), or all of them when the server does not answer, are down. Figures that did not come back are
// left out, with the reason in notes.
std::vector<PrometheusFigures> askPrometheus(const std::string& url, const std::vector<PrometheusServer>& servers,
                                             const Fetch& fetch, std::vector<std::string>& notes);

}  // namespace vx::collect
