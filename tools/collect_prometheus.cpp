// Prometheus answers and the queries of a round.
#include "tools/collect_prometheus.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace vx::collect {

namespace {

// The limit covers the whole exchange. One query that runs out of time stops the round's later
// queries, because askPrometheus does not send them after the first failed fetch.
constexpr long kTimeoutMs = 2000;

// Only text that strtod reads to its very end counts. "12.5" gives 12.5, while "12.5x" or an empty
// string give nothing. Prometheus sends values as strings such as "NaN" or "+Inf", and strtod
// reads these, so they come through as non-finite values.
std::optional<double> numberOf(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return v;
}

// A figure that counts something: a finite value from 0 up, rounded to a whole number.
std::optional<std::uint64_t> count(double v) {
  // NaN, infinities, negatives and values above 1.8e19 give nothing. Otherwise llround rounds
  // halves away from zero, so 1023.5 gives 1024.
  if (!std::isfinite(v) || v < 0 || v > 1.8e19) return std::nullopt;
  return static_cast<std::uint64_t>(std::llround(v));
}

// A missing label reads as an empty string, so a sample without an "instance" label matches only
// an empty instance.
std::string labelOr(const Sample& s, const std::string& key) {
  const auto it = s.labels.find(key);
  return it == s.labels.end() ? std::string() : it->second;
}

// Takes the first matching sample. An empty mountPoint ignores the mountpoint label. The pointer
// points into a.samples, so the answer must outlive it.
const Sample* find(const QueryAnswer& a, const std::string& instance, const std::string& mountPoint = {}) {
  for (const Sample& s : a.samples)
    if (labelOr(s, "instance") == instance && (mountPoint.empty() || labelOr(s, "mountpoint") == mountPoint)) return &s;
  return nullptr;
}

// libcurl may call this many times per transfer, and each chunk is appended. Returning anything
// other than size * count makes libcurl abort the transfer.
std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

}  // namespace

QueryAnswer parseQueryAnswer(const std::string& body) {
  QueryAnswer out;
  // With exceptions off, malformed JSON yields a discarded value instead of throwing.
  const nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    out.fault = "the answer is not JSON";
    return out;
  }
  // A missing status reads as "", so it is treated as a refusal.
  if (j.value("status", "") != "success") {
    // For example, {"status":"error","errorType":"bad_data","error":"parse error"} becomes
    // "bad_data: parse error".
    out.fault = j.value("errorType", "error") + ": " + j.value("error", "no reason given");
    return out;
  }
  const auto data = j.find("data");
  // Only an instant vector is read. A matrix, scalar or string result is a fault, not an empty
  // answer.
  if (data == j.end() || !data->is_object() || data->value("resultType", "") != "vector" ||
      !data->contains("result") || !(*data)["result"].is_array()) {
    out.fault = "the answer is not an instant vector";
    return out;
  }
  for (const auto& r : (*data)["result"]) {
    // Each value must be [timestamp, "number"]. A result of any other shape is dropped without a
    // fault, so the answer stays ok with fewer samples.
    if (!r.is_object() || !r.contains("value") || !r["value"].is_array() || r["value"].size() != 2 ||
        !r["value"][1].is_string())
      continue;
    const auto v = numberOf(r["value"][1].get<std::string>());
    if (!v) continue;
    Sample s;
    s.value = *v;
    // Labels whose JSON value is not a string are left out of the sample.
    if (r.contains("metric") && r["metric"].is_object())
      for (const auto& [key, value] : r["metric"].items())
        if (value.is_string()) s.labels[key] = value.get<std::string>();
    out.samples.push_back(std::move(s));
  }
  return out;
}

std::string alternatives(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& v : values) {
    if (!out.empty()) out += '|';
    for (char c : v) {
      // A regular expression character is escaped with a backslash, which the PromQL string doubles.
      if (std::string_view("\\.+*?()|[]{}^$").find(c) != std::string_view::npos) out += "\\\\";
      else if (c == '"') out += '\\';
      out += c;
    }
  }
  return out;
}

std::string queryUrl(const std::string& server, const std::string& promql) {
  // Every byte outside the unreserved set is percent-encoded, so the braces, quotes and spaces of
  // the PromQL survive the query string.
  char* escaped = curl_easy_escape(nullptr, promql.c_str(), static_cast<int>(promql.size()));
  std::string url = server + "/api/v1/query?query=" + (escaped != nullptr ? escaped : "");
  curl_free(escaped);
  return url;
}

Fetch httpFetch() {
  return [](const std::string& url, std::string& reason) -> std::optional<std::string> {
    // Each call makes and cleans up its own handle, so calls share no libcurl state.
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
      reason = "the HTTP library could not start";
      return std::nullopt;
    }
    std::string body;
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTimeoutMs);
    // The timeout then works without libcurl raising signals in the process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    // The status is read before cleanup, since it belongs to the handle.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK) {
      // libcurl's error buffer is more specific than the generic text for the code, so it is used
      // when filled.
      reason = error[0] != '\0' ? error : curl_easy_strerror(code);
      return std::nullopt;
    }
    // Prometheus answers a refused query with 400 or 422 and a JSON body that says why.
    if (status != 200 && status != 400 && status != 422) {
      reason = "HTTP status " + std::to_string(status);
      return std::nullopt;
    }
    // A 400 or 422 body is returned as an answer, so parseQueryAnswer turns its error fields into
    // the fault.
    return body;
  };
}

std::vector<PrometheusFigures> askPrometheus(const std::string& url, const std::vector<PrometheusServer>& servers,
                                             const Fetch& fetch, std::vector<std::string>& notes) {
  // One selector lists every instance, and another lists the union of all mount points. Each
  // figure is then a single query for all servers, and samples are matched back by instance (and
  // mount point).
  std::vector<PrometheusFigures> out(servers.size());
  std::vector<std::string> instances;
  std::set<std::string> mounts;
  for (const PrometheusServer& s : servers) {
    instances.push_back(s.instance);
    mounts.insert(s.mountPoints.begin(), s.mountPoints.end());
  }
  const std::string which = "instance=~\"" + alternatives(instances) + "\"";
  const std::string where = which + ",mountpoint=~\"" + alternatives(std::vector<std::string>(mounts.begin(), mounts.end())) + "\"";
  // Cleared by the first failed fetch. Later queries come back with the fault "skipped" and add no
  // note of their own.
  bool answers = true;
  const auto ask = [&](const std::string& promql) -> QueryAnswer {
    QueryAnswer a;
    if (!answers) {
      a.fault = "skipped";
      return a;
    }
    std::string reason;
    const auto body = fetch(queryUrl(url, promql), reason);
    if (!body) {
      answers = false;
      a.fault = reason;
      notes.push_back(url + " does not answer: " + reason);
      return a;
    }
    a = parseQueryAnswer(*body);
    // A refused query leaves `answers` set. Only that figure is missing, and the other queries
    // still go out.
    if (!a.ok()) notes.push_back(url + " refused " + promql + ": " + a.fault);
    return a;
  };

  const QueryAnswer up = ask("up{" + which + "}");
  for (std::size_t i = 0; i < servers.size(); ++i) {
    const Sample* s = up.ok() ? find(up, servers[i].instance) : nullptr;
    // Down when the up query failed, when it has no sample for the instance, or when the value is
    // anything but exactly 1.
    out[i].down = s == nullptr || s->value != 1;
  }
  // The per-instance average of the idle rate over all processors gives the fraction of the last
  // minute spent idle.
  const QueryAnswer idle = ask("avg by (instance) (rate(node_cpu_seconds_total{mode=\"idle\"," + which + "}[1m]))");
  const QueryAnswer size = ask("node_filesystem_size_bytes{" + where + "}");
  const QueryAnswer avail = ask("node_filesystem_avail_bytes{" + where + "}");
  const QueryAnswer files = ask("node_filesystem_files{" + where + "}");
  const QueryAnswer filesFree = ask("node_filesystem_files_free{" + where + "}");
  // The default connections figure is asked with the servers' instances; a query of the operator's own as it is
  // written, each server taking the sample of its instance.
  std::map<std::string, QueryAnswer> connections;
  for (const PrometheusServer& s : servers) {
    if (connections.count(s.connectionsQuery)) continue;
    // A bare metric name gets the instances selector appended. Text with braces, brackets,
    // parentheses or spaces is sent as written. A query shared by several servers is asked only
    // once.
    const bool plain = s.connectionsQuery.find_first_of("{}()[] ") == std::string::npos;
    connections[s.connectionsQuery] = ask(plain ? s.connectionsQuery + "{" + which + "}" : s.connectionsQuery);
  }

  for (std::size_t i = 0; i < servers.size(); ++i) {
    PrometheusFigures& f = out[i];
    const PrometheusServer& s = servers[i];
    // After any failed fetch every server is down, even one that up reported as 1.
    if (!answers) f.down = true;
    if (f.down) continue;
    if (const Sample* x = find(idle, s.instance); x != nullptr && std::isfinite(x->value)) {
      // For example, an idle fraction of 0.237 gives busy 76.3, and floor(76.8) gives 76. The
      // clamp keeps rate noise outside 0..1 from giving a figure above 100 or below 0.
      const double busy = 100.0 * (1.0 - std::clamp(x->value, 0.0, 1.0));
      f.utilization = static_cast<int>(std::floor(busy + 0.5));
    }
    // The key was inserted for every server above, so operator[] adds nothing here. A non-finite
    // or negative count leaves connections at 0, and larger counts are capped at 65535.
    if (const Sample* x = find(connections[s.connectionsQuery], s.instance))
      if (auto n = count(x->value)) f.connections = static_cast<int>(std::min<std::uint64_t>(*n, 65535));
    for (const std::string& mount : s.mountPoints) {
      const Sample* total = find(size, s.instance, mount);
      const Sample* free = find(avail, s.instance, mount);
      // A volume needs both the size and the free bytes. The two file figures are optional and
      // default to 0.
      if (total == nullptr || free == nullptr || !count(total->value) || !count(free->value)) {
        notes.push_back(s.name + " " + mount + ": no file system figures");
        continue;
      }
      PrometheusVolume v{mount, *count(total->value), *count(free->value), 0, 0};
      if (const Sample* x = find(files, s.instance, mount)) v.files = count(x->value).value_or(0);
      if (const Sample* x = find(filesFree, s.instance, mount)) v.freeFiles = count(x->value).value_or(0);
      f.volumes.push_back(v);
    }
  }
  return out;
}

}  // namespace vx::collect
