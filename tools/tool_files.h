#pragma once
// File reading and writing for the build tools (outside the program).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx::tools {

struct FileRead {
  std::optional<std::vector<std::uint8_t>> bytes;
  std::string reason;  // why the file could not be read, when bytes is empty ("Is a directory")
};

// The whole file; a folder, a missing file, no permission or a read error give the reason instead.
FileRead readFileBytes(const std::string& path);
// Writes through a temporary file renamed into place, so a failed run never leaves half a file.
bool writeFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace vx::tools
