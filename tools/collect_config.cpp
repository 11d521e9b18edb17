// The configuration reader, with toml++ as the network description's reader uses it.
#include "platform/network/toml_inline.h"

#include "tools/collect_config.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace vx::collect {

namespace {

// Limits checked below; the fault texts spell out the same numbers (8, 5, 47), so a change here
// needs the matching message changed too.
constexpr std::size_t kMaxServers = 8;
constexpr std::size_t kMaxVolumes = 5;
constexpr std::size_t kServerNameMax = 47;

// Keeps only the first fault, written as "SOURCE:LINE: what"; later fail calls are ignored, so
// checks can go on after a fault and the report still names the earliest one.
class Reader {
 public:
  explicit Reader(const std::string& source) : source_(source) {}
  bool failed() const { return !fault_.empty(); }
  const std::string& fault() const { return fault_; }
  void fail(std::uint32_t line, const std::string& what) {
    if (!failed()) fault_ = source_ + ":" + std::to_string(line) + ": " + what;
  }
  // The line comes from the node's position in the TOML text.
  void fail(const toml::node& at, const std::string& what) { fail(at.source().begin.line, what); }

  // Returns null for an absent key and records a fault only when the key is required, placed at
  // the given line because an absent key has no position of its own.
  const toml::node* node(const toml::table& t, std::string_view key, bool required, std::uint32_t line) {
    const toml::node* n = t.get(key);
    if (n == nullptr && required) fail(line, "missing \"" + std::string(key) + "\"");
    return n;
  }

  // An empty result covers both an absent key and a value that is not a string; only the second,
  // or a required key that is absent, records a fault.
  std::optional<std::string> text(const toml::table& t, std::string_view key, bool required, std::uint32_t line) {
    const toml::node* n = node(t, key, required, line);
    if (n == nullptr) return std::nullopt;
    if (const auto* s = n->as_string()) return s->get();
    fail(*n, "\"" + std::string(key) + "\" must be a string");
    return std::nullopt;
  }

 private:
  // Refers to the caller's string, which must outlive the Reader; parseConfig passes its own
  // parameter.
  const std::string& source_;
  std::string fault_;
};

// Accepts only bytes from space to tilde; a byte above 0x7E fails one of the two tests whether
// char is signed or not.
bool printableAscii(std::string_view s) {
  for (char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// Only the first check that applies is reported: "   " passes the length test and fails as blanks.
// The name is stored even after a fault, because any fault discards the whole configuration in
// parseConfig.
void readName(Reader& r, const toml::table& t, std::uint32_t line, ServerConfig& s) {
  const auto name = r.text(t, "name", true, line);
  if (!name) return;
  // text returned a value, so the key exists and get is non-null.
  const toml::node& at = *t.get("name");
  if (name->empty() || name->size() > kServerNameMax)
    r.fail(at, "\"name\" must have 1 to 47 characters");
  else if (name->find_first_not_of(' ') == std::string::npos)
    r.fail(at, "\"name\" must hold more than blanks");
  else if (!printableAscii(*name))
    r.fail(at, "\"name\" must hold printable ASCII characters only");
  else if (name->find_first_of(",\"") != std::string::npos)
    r.fail(at, "\"name\" must not hold a comma or a double quote");
  s.name = *name;
}

// An absent list keeps ServerConfig's default; a present one replaces it wholly, which is why the
// default is cleared first.
void readVolumes(Reader& r, const toml::table& t, ServerConfig& s) {
  const toml::node* n = t.get("volumes");
  if (n == nullptr) return;
  const auto* list = n->as_array();
  if (list == nullptr || list->empty() || list->size() > kMaxVolumes) {
    r.fail(*n, "\"volumes\" must list 1 to 5 mount points");
    return;
  }
  s.volumes.clear();
  for (const toml::node& item : *list) {
    const auto* v = item.as_string();
    // The first item that is not a non-empty string beginning with "/" stops the read.
    if (v == nullptr || v->get().empty() || v->get()[0] != '/') {
      r.fail(item, "\"volumes\" must hold mount points, each beginning with \"/\"");
      return;
    }
    s.volumes.push_back(v->get());
  }
}

void readPorts(Reader& r, const toml::table& t, ServerConfig& s) {
  const toml::node* n = t.get("ports");
  if (n == nullptr) return;
  const auto* list = n->as_array();
  if (list == nullptr || list->empty()) {
    r.fail(*n, "\"ports\" must list at least one port");
    return;
  }
  // Cleared so a present list replaces the default ports instead of adding to them.
  s.ports.clear();
  for (const toml::node& item : *list) {
    const auto* v = item.as_integer();
    if (v == nullptr || v->get() < 1 || v->get() > 65535) {
      r.fail(item, "\"ports\" must hold port numbers from 1 to 65535");
      return;
    }
    // The range check above keeps the value within int.
    s.ports.push_back(static_cast<int>(v->get()));
  }
}

// Refuses unknown keys first, then reads name and source; the source decides which other keys are
// allowed. After the duplicate and count checks the server is appended regardless, since
// parseConfig clears everything on a fault.
void readServer(Reader& r, const toml::table& t, Config& config) {
  const std::uint32_t line = t.source().begin.line;
  static constexpr std::array<std::string_view, 7> kKeys = {"name", "source", "volumes", "ports",
                                                            "url", "instance", "connections_query"};
  for (auto&& [key, value] : t) {
    bool known = false;
    for (std::string_view k : kKeys) known = known || key.str() == k;
    if (!known) {
      r.fail(key.source().begin.line ? key.source().begin.line : value.source().begin.line,
             "unknown key \"" + std::string(key.str()) + "\" in [[server]]");
      return;
    }
  }
  ServerConfig s;
  readName(r, t, line, s);
  const auto source = r.text(t, "source", true, line);
  // A required key yields no value only with a fault, so past this return *source always holds a
  // value.
  if (r.failed()) return;
  if (*source == "local") {
    s.source = Source::Local;
    // Keys of prometheus servers are faults on a local one.
    for (std::string_view key : {"url", "instance", "connections_query"})
      if (const toml::node* n = t.get(key)) r.fail(*n, "\"" + std::string(key) + "\" is for prometheus servers only");
    readPorts(r, t, s);
  } else if (*source == "prometheus") {
    s.source = Source::Prometheus;
    if (const toml::node* n = t.get("ports")) r.fail(*n, "\"ports\" is for local servers only");
    if (auto url = r.text(t, "url", true, line)) {
      // rfind(prefix, 0) can only match at position 0, so it tests for the prefix.
      if (url->rfind("http://", 0) != 0 && url->rfind("https://", 0) != 0)
        r.fail(*t.get("url"), "\"url\" must begin with http:// or https://");
      else if (!printableAscii(*url))
        r.fail(*t.get("url"), "\"url\" must hold printable ASCII characters only");
      while (url->size() > 1 && url->back() == '/') url->pop_back();
      s.url = *url;
    }
    if (auto instance = r.text(t, "instance", true, line)) {
      if (instance->empty() || !printableAscii(*instance))
        r.fail(*t.get("instance"), "\"instance\" must hold 1 or more printable ASCII characters");
      s.instance = *instance;
    }
    // Optional: when absent, connectionsQuery keeps its default.
    if (auto query = r.text(t, "connections_query", false, line)) {
      if (query->empty()) r.fail(*t.get("connections_query"), "\"connections_query\" must not be empty");
      s.connectionsQuery = *query;
    }
  } else {
    r.fail(*t.get("source"), "\"source\" must be \"local\" or \"prometheus\"");
  }
  readVolumes(r, t, s);
  if (r.failed()) return;
  // Names compare as exact strings, so "Data" and "DATA" are two names.
  for (const ServerConfig& other : config.servers)
    if (other.name == s.name) r.fail(*t.get("name"), "server \"" + s.name + "\" is named twice");
  // Holding 8 already, this server would be the ninth.
  if (config.servers.size() == kMaxServers) r.fail(line, "more than 8 servers");
  config.servers.push_back(std::move(s));
}

}  // namespace

// Either the config holds 1 to 8 servers and fault is empty, or the config is empty and fault is
// one line; parse errors from toml++ take the same "FILE:LINE: what" form.
ConfigOutcome parseConfig(std::string_view text, const std::string& sourceName) {
  ConfigOutcome out;
  Reader r(sourceName);
  toml::parse_result parsed = toml::parse(text, sourceName);
  if (!parsed) {
    r.fail(parsed.error().source().begin.line, std::string(parsed.error().description()));
    out.fault = r.fault();
    return out;
  }
  const toml::table& root = parsed.table();
  // Every top-level key must be "server"; the first other key stops the loop.
  for (auto&& [key, value] : root) {
    if (key.str() != "server") {
      r.fail(key.source().begin.line, "unknown key \"" + std::string(key.str()) + "\" (expected [[server]])");
      break;
    }
    const auto* list = value.as_array();
    // Every element must be a table, so as_table below is non-null.
    if (list == nullptr || !list->is_array_of_tables()) {
      r.fail(value, "\"server\" must be written as [[server]] tables");
      break;
    }
    for (const toml::node& s : *list)
      if (!r.failed()) readServer(r, *s.as_table(), out.config);
  }
  // A file with no server reports at its first line.
  if (!r.failed() && out.config.servers.empty()) r.fail(1, "no [[server]] to watch");
  if (r.failed()) {
    // Reset so a caller never sees servers read before the fault.
    out.config = {};
    out.fault = r.fault();
  }
  return out;
}

// Reads the file in binary so toml++ gets its bytes unchanged, then parses it under its path; a
// file that cannot be opened gives "PATH: cannot be read: " and the errno text, with no line.
ConfigOutcome readConfig(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    ConfigOutcome out;
    out.fault = path + ": cannot be read: " + std::strerror(errno);
    return out;
  }
  return parseConfig(text.str(), path);
}

}  // namespace vx::collect
