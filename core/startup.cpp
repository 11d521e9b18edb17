// Pending implementation (core work): bodies below only keep the build linking.
#include "core/startup.h"
#include "core/program.h"
namespace vx {
Options parseOptions(std::string_view) { return {}; }
void startUp(Program& program, std::string_view) { program.end(0); }
}  // namespace vx
