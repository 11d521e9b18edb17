#pragma once
// The colour words of the help source, which the compiler reads and the dump writes.
#include <optional>
#include <string>
#include <string_view>

namespace vx::tools {

// The colour of that name among the first `limit` (16 for a foreground, 8 for a background).
std::optional<int> colourIndex(std::string_view name, int limit);
// The name of colour 0-15.
std::string_view colourName(int colour);
// An attribute as "[blink ]foreground on background".
std::string colourSpec(int attribute);

}  // namespace vx::tools
