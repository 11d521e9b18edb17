#pragma once
// File reading and writing for the build tools (outside the program: plain streams).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx::tools {

std::optional<std::vector<std::uint8_t>> readFileBytes(const std::string& path);
// Writes through a temporary file renamed into place, so a failed run never leaves half a file.
bool writeFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace vx::tools
