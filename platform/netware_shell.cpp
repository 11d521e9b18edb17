// Pending implementation (NetWare work): no shell is ever loaded yet.
#include "platform/netware_shell.h"
namespace vx {
std::string loadShellFromEnvironment(Machine&) { return {}; }
}  // namespace vx
