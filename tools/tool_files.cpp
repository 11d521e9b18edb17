/*
 * Reads whole files under a 64 MB cap and writes files through a temporary file beside the target,
 * renamed over it.
 */
#include "tools/tool_files.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/files.h"

namespace vx::tools {

FileRead readFileBytes(const std::string& path) {
  // Sources and data files are small; anything past this is not one of them.
  constexpr std::size_t kLimit = std::size_t{1} << 26;
  std::vector<std::uint8_t> bytes;
  // Asking for one byte past the limit lets a file of exactly 2^26 bytes pass, while any larger
  // file shows up as too large.
  const files::FileStatus status = files::readWhole(path, bytes, kLimit + 1);
  if (!status.ok()) return {std::nullopt, status.reason};
  if (bytes.size() > kLimit) return {std::nullopt, "larger than 64 MB"};
  return {std::move(bytes), {}};
}

bool writeFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // An existing file of this name is truncated and overwritten.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  // The stream has been closed by the end of the block above, so every byte is flushed before the
  // rename.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace vx::tools
