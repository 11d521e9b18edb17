// The network description reader. Every value is checked against what its reply field can carry; the first
// fault ends the reading with the line it was found on.

#include "platform/network/toml_inline.h"

#include <array>
#include <optional>

#include "platform/files.h"
#include "platform/network/netware_description.h"

#include "platform/visible_text.h"

namespace vx {

namespace {

constexpr std::size_t kServerNameMax = 47;  // the 48-byte name field ends in NUL
constexpr std::size_t kVolumeNameMax = 15;  // the 16-byte name field ends in NUL
constexpr std::size_t kMaxDescriptionBytes = 1 << 20;
constexpr std::int64_t kLargestSigned32 = 0x7FFFFFFF;

// Collects the first fault; every check after it is skipped.
class Reader {
 public:
  explicit Reader(const std::string& source) : source_(source) {}

  bool failed() const { return !fault_.empty(); }
  const std::string& fault() const { return fault_; }

  void fail(const toml::node& at, const std::string& what) { fail(at.source().begin.line, what); }
  void fail(std::uint32_t line, const std::string& what) {
    if (failed()) return;
    // The file's name is the program's own; what is wrong may quote the file.
    fault_ = faultLine(source_ + ":" + std::to_string(line) + ": ", what);
  }

  // Every key of the table must be one of the known ones.
  template <std::size_t N>
  void onlyKeys(const toml::table& table, const std::array<std::string_view, N>& known, std::string_view where) {
    for (auto&& [key, value] : table) {
      bool found = false;
      for (std::string_view k : known) found = found || key.str() == k;
      if (!found) {
        fail(key.source().begin.line ? key.source().begin.line : value.source().begin.line,
             "unknown key \"" + std::string(key.str()) + "\" in " + std::string(where));
        return;
      }
    }
  }

  std::optional<std::int64_t> integer(const toml::table& table, std::string_view key, std::int64_t low,
                                      std::int64_t high, bool required, std::uint32_t tableLine) {
    const toml::node* node = table.get(key);
    if (node == nullptr) {
      if (required) fail(tableLine, "missing \"" + std::string(key) + "\"");
      return std::nullopt;
    }
    const auto* value = node->as_integer();
    if (value == nullptr) {
      fail(*node, "\"" + std::string(key) + "\" must be a whole number");
      return std::nullopt;
    }
    const std::int64_t v = value->get();
    if (v < low || v > high) {
      fail(*node, "\"" + std::string(key) + "\" is " + std::to_string(v) + ", outside " + std::to_string(low) +
                      " to " + std::to_string(high));
      return std::nullopt;
    }
    return v;
  }

  std::optional<bool> boolean(const toml::table& table, std::string_view key) {
    const toml::node* node = table.get(key);
    if (node == nullptr) return std::nullopt;
    const auto* value = node->as_boolean();
    if (value == nullptr) {
      fail(*node, "\"" + std::string(key) + "\" must be true or false");
      return std::nullopt;
    }
    return value->get();
  }

  // A name of 1 to maxLength printable ASCII characters, not blanks only, neither a comma nor a double quote among
  // them.
  std::string name(const toml::table& table, std::string_view key, std::size_t maxLength, std::uint32_t tableLine) {
    const toml::node* node = table.get(key);
    if (node == nullptr) {
      fail(tableLine, "missing \"" + std::string(key) + "\"");
      return {};
    }
    const auto* value = node->as_string();
    if (value == nullptr) {
      fail(*node, "\"" + std::string(key) + "\" must be a string");
      return {};
    }
    const std::string& text = value->get();
    if (text.empty() || text.size() > maxLength) {
      fail(*node, "\"" + std::string(key) + "\" must have 1 to " + std::to_string(maxLength) + " characters");
      return {};
    }
    // Blanks alone show as nothing: a blank name row, a volume block without a name or strip.
    if (text.find_first_not_of(' ') == std::string::npos) {
      fail(*node, "\"" + std::string(key) + "\" must hold more than blanks");
      return {};
    }
    for (char c : text) {
      if (c < 0x20 || c > 0x7E) {
        fail(*node, "\"" + std::string(key) + "\" must hold printable ASCII characters only");
        return {};
      }
      // No server or volume name holds these, and the recording files separate and quote their fields
      // with them.
      if (c == ',' || c == '"') {
        fail(*node, "\"" + std::string(key) + "\" must not hold a comma or a double quote");
        return {};
      }
    }
    return text;
  }

 private:
  const std::string& source_;
  std::string fault_;
};

constexpr std::array<std::string_view, 9> kConnectionKeys = {
    "number", "server", "version", "connections_in_use", "utilization", "console_rights", "down", "fail", "volume"};
constexpr std::array<std::string_view, 8> kVolumeKeys = {
    "number",           "name",             "total_blocks",     "free_blocks",
    "total_dir_entries", "free_dir_entries", "purgeable_blocks", "sectors_per_block"};

void readUtilization(Reader& r, const toml::table& table, std::uint32_t tableLine, ConnectionDescription& c) {
  const toml::node* node = table.get("utilization");
  if (node == nullptr) {
    r.fail(tableLine, "missing \"utilization\"");
    return;
  }
  if (const auto* list = node->as_array()) {
    if (list->empty()) {
      r.fail(*node, "\"utilization\" must list at least one value");
      return;
    }
    for (const toml::node& item : *list) {
      const auto* value = item.as_integer();
      if (value == nullptr || value->get() < 0 || value->get() > 255) {
        r.fail(item, "\"utilization\" values must be whole numbers from 0 to 255");
        return;
      }
      c.utilization.push_back(static_cast<std::uint8_t>(value->get()));
    }
    return;
  }
  if (auto v = r.integer(table, "utilization", 0, 255, true, tableLine)) c.utilization = {static_cast<std::uint8_t>(*v)};
}

void readFailures(Reader& r, const toml::table& table, ServerFailures& fail) {
  const toml::node* node = table.get("fail");
  if (node == nullptr) return;
  const auto* list = node->as_array();
  if (list == nullptr) {
    r.fail(*node, "\"fail\" must be a list of \"info\", \"misc\", \"volumes\", \"rights\"");
    return;
  }
  for (const toml::node& item : *list) {
    const auto* value = item.as_string();
    const std::string text = value ? value->get() : std::string();
    if (text == "info") fail.info = true;
    else if (text == "misc") fail.misc = true;
    else if (text == "volumes") fail.volumes = true;
    else if (text == "rights") fail.rights = true;
    else {
      r.fail(item, "\"fail\" holds something other than \"info\", \"misc\", \"volumes\", \"rights\"");
      return;
    }
  }
}

// A volume cannot have more free than it has: free blocks (with the purgeable ones, which a version 3 server
// counts as free) and free directory entries at most their totals.
void refuseImpossibleFigures(Reader& r, const toml::table& table, const VolumeDescription& v) {
  if (r.failed()) return;
  const auto lineOf = [&](std::string_view key) {
    const toml::node* at = table.get(key);
    return at != nullptr ? at->source().begin.line : table.source().begin.line;
  };
  if (v.purgeableBlocks == 0 && v.freeBlocks > v.totalBlocks) {
    r.fail(lineOf("free_blocks"), "\"free_blocks\" is " + std::to_string(v.freeBlocks) +
                                      ", more than \"total_blocks\" " + std::to_string(v.totalBlocks));
  } else if (std::uint64_t{v.freeBlocks} + v.purgeableBlocks > v.totalBlocks) {
    r.fail(lineOf("purgeable_blocks"), "free plus purgeable blocks are " +
                                           std::to_string(std::uint64_t{v.freeBlocks} + v.purgeableBlocks) +
                                           ", more than \"total_blocks\" " + std::to_string(v.totalBlocks));
  }
  if (v.freeDirEntries > v.totalDirEntries)
    r.fail(lineOf("free_dir_entries"), "\"free_dir_entries\" is " + std::to_string(v.freeDirEntries) +
                                           ", more than \"total_dir_entries\" " + std::to_string(v.totalDirEntries));
}

void readVolume(Reader& r, const toml::table& table, bool netWare3, ConnectionDescription& c) {
  const std::uint32_t line = table.source().begin.line;
  r.onlyKeys(table, kVolumeKeys, "[[connection.volume]]");
  VolumeDescription v;
  if (auto n = r.integer(table, "number", 0, 7, true, line)) v.number = static_cast<int>(*n);
  for (const VolumeDescription& other : c.volumes)
    if (!r.failed() && other.number == v.number)
      r.fail(*table.get("number"), "volume " + std::to_string(v.number) + " is described twice");
  v.name = r.name(table, "name", kVolumeNameMax, line);
  // A server's volume names are unique: the operator tells its volumes apart by them.
  for (const VolumeDescription& other : c.volumes)
    if (!r.failed() && !v.name.empty() && other.name == v.name)
      r.fail(*table.get("name"), "volume name " + v.name + " is used twice");
  // Versions 3 and 5 (a server of today) answer the 32-bit request, any other version the 16-bit one. The
  // 32-bit figures land in the system's signed 32-bit volume record, so they stop at its largest value.
  const std::int64_t high = netWare3 ? kLargestSigned32 : 0xFFFFLL;
  const auto count = [&](std::string_view key, std::uint32_t& out) {
    if (auto n = r.integer(table, key, 0, high, true, line)) out = static_cast<std::uint32_t>(*n);
  };
  count("total_blocks", v.totalBlocks);
  count("free_blocks", v.freeBlocks);
  count("total_dir_entries", v.totalDirEntries);
  count("free_dir_entries", v.freeDirEntries);
  if (netWare3) {
    if (auto n = r.integer(table, "purgeable_blocks", 0, high, false, line)) v.purgeableBlocks = static_cast<std::uint32_t>(*n);
    // Free and purgeable blocks are answered as one figure of free blocks.
    const std::int64_t free = std::int64_t{v.freeBlocks} + std::int64_t{v.purgeableBlocks};
    if (!r.failed() && free > kLargestSigned32) {
      const toml::node* at = table.get("purgeable_blocks");
      r.fail(at != nullptr ? at->source().begin.line : line,
             "free plus purgeable blocks are " + std::to_string(free) + ", more than " +
                 std::to_string(kLargestSigned32));
    }
    if (auto n = r.integer(table, "sectors_per_block", 1, 255, false, line)) v.sectorsPerBlock = static_cast<std::uint8_t>(*n);
  } else {
    for (std::string_view key : {std::string_view("purgeable_blocks"), std::string_view("sectors_per_block")})
      if (const toml::node* node = table.get(key))
        r.fail(*node, "\"" + std::string(key) + "\" is for version 3 and 5 servers only");
  }
  refuseImpossibleFigures(r, table, v);
  c.volumes.push_back(std::move(v));
}

void readConnection(Reader& r, const toml::table& table, NetworkDescription& network) {
  const std::uint32_t line = table.source().begin.line;
  r.onlyKeys(table, kConnectionKeys, "[[connection]]");
  ConnectionDescription c;
  if (auto n = r.integer(table, "number", 1, 8, true, line)) c.number = static_cast<int>(*n);
  for (const ConnectionDescription& other : network.connections)
    if (!r.failed() && other.number == c.number)
      r.fail(*table.get("number"), "connection " + std::to_string(c.number) + " is described twice");
  c.server = r.name(table, "server", kServerNameMax, line);
  if (auto n = r.integer(table, "version", 0, 255, true, line)) c.version = static_cast<std::uint8_t>(*n);
  if (auto n = r.integer(table, "connections_in_use", 0, 65535, true, line))
    c.connectionsInUse = static_cast<std::uint16_t>(*n);
  if (!r.failed()) readUtilization(r, table, line, c);
  if (auto b = r.boolean(table, "console_rights")) c.consoleRights = *b;
  if (auto b = r.boolean(table, "down")) c.down = *b;
  readFailures(r, table, c.fail);
  if (const toml::node* volumes = table.get("volume"); volumes != nullptr && !r.failed()) {
    const auto* list = volumes->as_array();
    if (list == nullptr || !list->is_array_of_tables()) {
      r.fail(*volumes, "\"volume\" must be written as [[connection.volume]] tables");
    } else {
      for (const toml::node& v : *list)
        if (!r.failed()) readVolume(r, *v.as_table(), c.version == 3 || c.version == 5, c);
    }
  }
  network.connections.push_back(std::move(c));
}

bool isBareKeyCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// A key or table name of more parts than this, or lists and inline tables nested deeper, is a fault: the
// description needs two parts ("connection.volume") and one list level, and every part or level is one
// more level of nested tables, which the parser builds and takes apart by recursion.
constexpr int kMaxKeyParts = 8;
constexpr int kMaxNesting = 8;

// Refuses, before the parser sees them, what the parser does not take well: control characters other than
// tab and the line ends, characters beyond ASCII outside comments, a table header whose name does not begin
// with a key character or a quote, a closing bracket or brace that does not match the open one, and nesting
// deeper than the limits above. It reads the text as the parser will: strings (with their escapes),
// comments, brackets and braces, and runs of key parts joined by dots. A run of parts is counted wherever it
// stands, so a number such as 1.5 counts as two parts; that only ever makes the count larger. Returns true
// when it found a fault.
class Precheck {
 public:
  Precheck(std::string_view text, Reader& r) : text_(text), r_(r) {}

  bool run() {
    for (i_ = 0; i_ < text_.size(); ++i_) {
      const char c = text_[i_];
      if (!allowed(c) || !ascii(c)) return true;
      if (c == '\n') {
        ++line_;
        lineStart_ = true;
        endRun();
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') continue;  // blanks may stand around the dots of a key
      const bool atLineStart = lineStart_;
      lineStart_ = false;
      if (c == '#') {
        if (!skipComment()) return true;
      } else if (c == '"' || c == '\'') {
        if (!part() || !skipString(c)) return true;
      } else if (isBareKeyCharacter(c)) {
        if (!part()) return true;
        while (i_ + 1 < text_.size() && isBareKeyCharacter(text_[i_ + 1])) ++i_;
      } else if (c == '.') {
        if (afterPart_) {
          afterPart_ = false;
          afterDot_ = true;
        } else {
          endRun();
        }
      } else {
        endRun();
        // A "[" that begins a line outside any list opens a table header.
        if (c == '[' && atLineStart && depth_ == 0 && !headerNameFollows())
          return fault("a table name must follow \"[\"");
        if (c == '[' || c == '{') {
          if (depth_ == kMaxNesting)
            return fault("lists and tables are nested more than " + std::to_string(kMaxNesting) + " deep");
          openers_[static_cast<std::size_t>(depth_++)] = c;
        } else if (c == ']' || c == '}') {
          // The parser takes a closing bracket of the wrong kind where a value should be for a broken
          // assumption of its own.
          if (depth_ == 0) return fault(std::string("\"") + c + "\" closes nothing");
          const char opener = openers_[static_cast<std::size_t>(--depth_)];
          if ((opener == '[') != (c == ']'))
            return fault(std::string("\"") + c + "\" closes a \"" + opener + "\"");
        }
      }
    }
    return false;
  }

 private:
  bool fault(const std::string& what) {
    r_.fail(line_, what);
    return true;
  }

  bool allowed(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      fault(std::string("control character 0x") + kHex[c >> 4] + kHex[c & 0xF] + " is not allowed");
      return false;
    }
    return true;
  }

  // Outside comments the text is ASCII: the parser's test for blanks beyond ASCII reaches a point it takes
  // for unreachable on most other characters (U+00A1 to U+0499 among them), which is undefined behaviour.
  // Names in the description are ASCII anyway.
  bool ascii(char ch) {
    if (static_cast<unsigned char>(ch) < 0x80) return true;
    fault("only ASCII characters are allowed outside comments");
    return false;
  }

  // One more part of the current run of key parts: a bare word or a quoted name.
  bool part() {
    parts_ = afterDot_ ? parts_ + 1 : 1;
    afterDot_ = false;
    afterPart_ = true;
    if (parts_ > kMaxKeyParts)
      return !fault("a key or table name has more than " + std::to_string(kMaxKeyParts) + " parts");
    return true;
  }

  void endRun() {
    parts_ = 0;
    afterDot_ = false;
    afterPart_ = false;
  }

  // A comment may hold any character but the control characters.
  bool skipComment() {
    while (i_ + 1 < text_.size() && text_[i_ + 1] != '\n')
      if (!allowed(text_[++i_])) return false;
    return true;
  }

  // A line that begins with "[" or "[[": the name must follow.
  bool headerNameFollows() const {
    std::size_t j = i_ + 1;
    if (j < text_.size() && text_[j] == '[') ++j;
    while (j < text_.size() && (text_[j] == ' ' || text_[j] == '\t')) ++j;
    return j < text_.size() && (isBareKeyCharacter(text_[j]) || text_[j] == '"' || text_[j] == '\'');
  }

  // From the opening quote at i_ to the closing one. A one-line string ends at the line's end at the latest
  // (the parser then reports it); a multi-line string (three quotes) at its three closing quotes. Basic
  // strings (") take backslash escapes, literal strings (') none.
  bool skipString(char quote) {
    const bool multiLine = text_.substr(i_, 3) == std::string(3, quote);
    if (multiLine) i_ += 2;
    while (i_ + 1 < text_.size()) {
      const char c = text_[++i_];
      if (!allowed(c) || !ascii(c)) return false;
      if (c == '\n') {
        ++line_;
        if (!multiLine) {
          lineStart_ = true;
          endRun();
          return true;
        }
        continue;
      }
      if (quote == '"' && c == '\\') {
        if (i_ + 1 < text_.size() && text_[i_ + 1] != '\n') {
          if (!allowed(text_[i_ + 1]) || !ascii(text_[i_ + 1])) return false;
          ++i_;
        }
        continue;
      }
      if (c != quote) continue;
      if (!multiLine) return true;
      if (text_.substr(i_, 3) == std::string(3, quote)) {
        i_ += 2;
        // Up to two more quotes right before the closing three belong to the string.
        while (i_ + 1 < text_.size() && text_[i_ + 1] == quote) ++i_;
        return true;
      }
    }
    return true;
  }

  std::string_view text_;
  Reader& r_;
  std::size_t i_ = 0;
  std::uint32_t line_ = 1;
  bool lineStart_ = true;
  int depth_ = 0;
  std::array<char, kMaxNesting> openers_{};  // the open brackets and braces, innermost last
  int parts_ = 0;
  bool afterPart_ = false;
  bool afterDot_ = false;
};

}  // namespace

DescriptionOutcome parseNetworkDescription(std::string_view text, const std::string& sourceName) {
  DescriptionOutcome out;
  Reader r(sourceName);
  if (Precheck(text, r).run()) {
    out.fault = r.fault();
    return out;
  }
  toml::parse_result parsed = toml::parse(text, sourceName);
  if (!parsed) {
    const toml::parse_error& e = parsed.error();
    r.fail(e.source().begin.line, std::string(e.description()));
    out.fault = r.fault();
    return out;
  }
  const toml::table& root = parsed.table();
  for (auto&& [key, value] : root) {
    if (key.str() != "connection") {
      r.fail(key.source().begin.line, "unknown key \"" + std::string(key.str()) + "\" (expected [[connection]])");
      break;
    }
    const auto* list = value.as_array();
    if (list == nullptr || !list->is_array_of_tables()) {
      r.fail(value, "\"connection\" must be written as [[connection]] tables");
      break;
    }
    for (const toml::node& c : *list)
      if (!r.failed()) readConnection(r, *c.as_table(), out.description);
  }
  if (r.failed()) {
    out.description = {};
    out.fault = r.fault();
  }
  return out;
}

DescriptionOutcome readNetworkDescription(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  // Opened without waiting, and only when it is a regular file: a FIFO or a device could block the monitor.
  const files::FileStatus status = files::readWhole(path, bytes, kMaxDescriptionBytes + 1);
  DescriptionOutcome out;
  if (!status.ok()) {
    out.fault = visibleText(path + (status.notRegular ? ": not a regular file" : ": cannot be read: " + status.reason));
    return out;
  }
  if (bytes.size() > kMaxDescriptionBytes) {
    out.fault = visibleText(path + ": longer than " + std::to_string(kMaxDescriptionBytes) + " bytes");
    return out;
  }
  return parseNetworkDescription(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path);
}

}  // namespace vx
