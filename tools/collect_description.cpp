// The description vxcollect writes.
#include "tools/collect_description.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vx::collect {

namespace {

// 2^31 - 1: every block and entry count written is capped at it.
constexpr std::uint64_t kLargest = 2147483647;
constexpr std::uint64_t kSector = 512;
constexpr int kLeastSectors = 8;
constexpr int kMostSectors = 255;
constexpr std::size_t kVolumeNameMax = 15;

// a x b / c without overflow for figures of 64 bits.
std::uint64_t scaled(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  // The 128-bit product holds any two 64-bit factors; callers keep a at most c, so the result is
  // at most b and fits.
  return static_cast<std::uint64_t>(static_cast<unsigned __int128>(a) * b / c);
}

// A TOML basic string: the names hold neither quotes nor control characters, but a backslash is escaped.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

// Example: 10^12 bytes need ceil(10^12 / 1099511627264) = 1 sector, raised to 8, giving 4096-byte
// blocks and 244140625 total blocks.
BlockCounts blockCounts(std::uint64_t totalBytes, std::uint64_t freeBytes) {
  // Clamped so free blocks never exceed total blocks.
  freeBytes = std::min(freeBytes, totalBytes);
  const std::uint64_t perBlock = kLargest * kSector;  // bytes 2147483647 blocks of one sector hold
  std::uint64_t sectors = (totalBytes + perBlock - 1) / perBlock;
  sectors = std::max<std::uint64_t>(sectors, kLeastSectors);
  BlockCounts out;
  if (sectors <= kMostSectors) {
    out.sectorsPerBlock = static_cast<int>(sectors);
    const std::uint64_t block = sectors * kSector;
    out.totalBlocks = static_cast<std::uint32_t>(totalBytes / block);
    out.freeBlocks = static_cast<std::uint32_t>(freeBytes / block);
    return out;
  }
  // Example: 4x10^14 total and 10^14 free give 2147483647 and 536870911 blocks, still a quarter
  // free. totalBytes exceeds 255 blocks' worth here, so scaled never divides by zero.
  out.sectorsPerBlock = kMostSectors;
  out.totalBlocks = static_cast<std::uint32_t>(kLargest);
  out.freeBlocks = static_cast<std::uint32_t>(scaled(freeBytes, kLargest, totalBytes));
  return out;
}

std::pair<std::uint32_t, std::uint32_t> entryCounts(std::uint64_t total, std::uint64_t free) {
  free = std::min(free, total);
  // The divisor is above kLargest on this path, never zero.
  if (total <= kLargest) return {static_cast<std::uint32_t>(total), static_cast<std::uint32_t>(free)};
  return {static_cast<std::uint32_t>(kLargest), static_cast<std::uint32_t>(scaled(free, kLargest, total))};
}

// Example: "/srv/data/" gives "DATA", a later "/mnt/data" gives "DATA2", and a repeated
// 15-character "ABCDEFGHIJKLMNO" gives "ABCDEFGHIJKLMN2".
std::vector<std::string> volumeNames(const std::vector<std::string>& mountPoints) {
  std::vector<std::string> names;
  for (const std::string& mount : mountPoints) {
    std::string path = mount;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // rfind + 1 starts after the last slash; with no slash, npos + 1 wraps to 0 and the whole path
    // is used.
    std::string name = path == "/" ? "ROOT" : path.substr(path.rfind('/') + 1);
    for (char& c : name) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      // Upper-casing runs first so letters survive; spaces, control bytes, bytes past '~', comma,
      // quote and backslash become '_'.
      if (c <= ' ' || c > '~' || c == ',' || c == '"' || c == '\\') c = '_';
    }
    if (name.size() > kVolumeNameMax) name.resize(kVolumeNameMax);
    // A second volume of one name takes a number, cut to make room for it.
    const std::string base = name;
    // Each pass tries the next number, and the names so far are finite, so the loop ends.
    for (int n = 2; std::find(names.begin(), names.end(), name) != names.end(); ++n) {
      const std::string suffix = std::to_string(n);
      name = base.substr(0, std::min(base.size(), kVolumeNameMax - suffix.size())) + suffix;
    }
    names.push_back(name);
  }
  return names;
}

// Connections are numbered from 1 and their volumes from 0; connections are clamped to 0-65535,
// and utilization to 0-100, with a missing reading written as 0.
std::string descriptionText(const std::vector<ServerFigures>& servers, const std::string& configName) {
  std::string t = "# Written by vxcollect from " + configName + "; every round writes it anew.\n";
  int number = 0;
  for (const ServerFigures& s : servers) {
    t += "\n[[connection]]\nnumber = " + std::to_string(++number) + "\nserver = " + quoted(s.name) +
         "\nversion = 5\nconnections_in_use = " + std::to_string(std::clamp(s.connections, 0, 65535)) +
         "\nutilization = " + std::to_string(std::clamp(s.utilization.value_or(0), 0, 100)) + "\n";
    if (s.down) t += "down = true\n";
    // A reading that did not come back fails the request it answers: the panel shows no figure.
    else if (!s.utilization) t += "fail = [\"misc\"]\n";
    // A server that is down lists no volumes.
    if (s.down) continue;
    int volume = 0;
    for (const VolumeFigures& v : s.volumes) {
      t += "  [[connection.volume]]\n  number = " + std::to_string(volume++) + "\n  name = " + quoted(v.name) +
           "\n  total_blocks = " + std::to_string(v.totalBlocks) + "\n  free_blocks = " + std::to_string(v.freeBlocks) +
           "\n  total_dir_entries = " + std::to_string(v.totalDirEntries) +
           "\n  free_dir_entries = " + std::to_string(v.freeDirEntries) +
           "\n  sectors_per_block = " + std::to_string(v.sectorsPerBlock) + "\n";
    }
  }
  return t;
}

// The temporary file sits in path's own folder, so rename replaces path in one step and a reader
// sees the old text or the new, never part: "/var/x/desc.toml" uses "/var/x/.desc.toml.XXXXXX".
bool writeWhole(const std::string& path, const std::string& text, std::string& reason) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = folder + "." + base + ".XXXXXX";
  // mkstemp creates the file itself (O_CREAT | O_EXCL): whatever already has a name is left alone.
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    reason = "cannot create a file in " + (folder.empty() ? std::string("./") : folder) + ": " + std::strerror(errno);
    return false;
  }
  const auto fail = [&](const std::string& what) {
    reason = what + ": " + std::strerror(errno);
    close(fd);
    unlink(temp.c_str());
    return false;
  };
  // mkstemp creates the file with mode 0600; 0644 lets other users read it.
  if (fchmod(fd, 0644) != 0) return fail("cannot set the mode of " + temp);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    // An interrupted write is retried; a write of 0 bytes counts as failure so the loop cannot
    // spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("cannot write " + temp);
    done += static_cast<std::size_t>(n);
  }
  // Write errors can surface only at close, so it is checked; the descriptor is gone afterwards,
  // hence no second close here.
  if (close(fd) != 0) {
    reason = "cannot write " + temp + ": " + std::strerror(errno);
    unlink(temp.c_str());
    return false;
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    reason = "cannot rename " + temp + " to " + path + ": " + std::strerror(errno);
    unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace vx::collect
