// Pending implementation (sensors work): bodies below only keep the build linking.
#include "platform/machine.h"
namespace vx {
ProcessOutcome Machine::runCommand(const std::string&, const std::string&) { return {}; }
}  // namespace vx
