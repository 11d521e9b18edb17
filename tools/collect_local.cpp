// This machine's figures.
#include "tools/collect_local.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vx::collect {

namespace {

// Splits on runs of spaces and tabs, so aligned columns give no empty words: "  0: 0100007F:01BD"
// yields "0:" and "0100007F:01BD".
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

template <typename Fn>
void eachLine(std::string_view text, Fn fn) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    fn(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

std::optional<CpuTimes> parseProcStat(std::string_view text) {
  std::optional<CpuTimes> out;
  eachLine(text, [&](std::string_view line) {
    const auto w = words(line);
    // Only the first line whose first word is exactly "cpu" counts, so "cpu0" lines are skipped;
    // at least five words guarantee the idle field, word 4.
    if (out || w.size() < 5 || w[0] != "cpu") return;
    // user nice system idle iowait irq softirq steal; guest time is counted in user already.
    CpuTimes t;
    // Fields 1 to 8 are summed; one that does not parse leaves this line unread.
    for (std::size_t i = 1; i < w.size() && i <= 8; ++i) {
      std::uint64_t v = 0;
      if (std::from_chars(w[i].data(), w[i].data() + w[i].size(), v).ec != std::errc()) return;
      t.total += v;
      if (i == 4) t.idle = v;
    }
    out = t;
  });
  return out;
}

int utilizationBetween(const CpuTimes& before, const CpuTimes& after) {
  // Counters that did not advance or went back give 0, and the subtractions below cannot wrap.
  if (after.total <= before.total || after.idle < before.idle) return 0;
  const std::uint64_t total = after.total - before.total;
  // Example: total 3, idle 1 gives (400 + 3) / 6 = 67, that is 66.7 rounded.
  const std::uint64_t idle = std::min(after.idle - before.idle, total);
  // 100 x busy / total, rounded half up, in whole numbers.
  return static_cast<int>((200 * (total - idle) + total) / (2 * total));
}

int countEstablished(std::string_view text, const std::vector<int>& ports) {
  int count = 0;
  eachLine(text, [&](std::string_view line) {
    // "  0: 0100007F:01BD 0100007F:D2F4 01 ..." : the local address ends in the port in hexadecimal.
    const auto w = words(line);
    // Word 3 is the state; the header line holds "st" there and is skipped.
    if (w.size() < 4 || w[3] != "01") return;
    const std::size_t colon = w[1].rfind(':');
    if (colon == std::string_view::npos) return;
    unsigned port = 0;
    const std::string_view hex = w[1].substr(colon + 1);
    // "01BD" parses as 445; a port listed twice in ports counts each match twice.
    if (std::from_chars(hex.data(), hex.data() + hex.size(), port, 16).ec != std::errc()) return;
    for (int p : ports)
      if (static_cast<unsigned>(p) == port) ++count;
  });
  return count;
}

std::optional<VolumeBytes> localVolume(const std::string& mountPoint, std::string& reason) {
  struct statvfs s {};
  if (statvfs(mountPoint.c_str(), &s) != 0) {
    reason = mountPoint + ": " + std::strerror(errno);
    return std::nullopt;
  }
  // f_blocks and f_bavail count in f_frsize units; f_bsize stands in when it is 0.
  const std::uint64_t unit = s.f_frsize != 0 ? s.f_frsize : s.f_bsize;
  return VolumeBytes{static_cast<std::uint64_t>(s.f_blocks) * unit, static_cast<std::uint64_t>(s.f_bavail) * unit,
                     s.f_files, s.f_ffree};
}

// Reads to the end of the stream rather than by size, since /proc files report a size of 0.
std::optional<std::string> readProcFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace vx::collect
