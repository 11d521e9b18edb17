// The console rights check made once at start-up.
#include "netware/nw.h"
#include "platform/network/netware_layouts.h"

namespace vx {

namespace {
constexpr std::uint8_t kCheckConsolePrivileges = layouts::kCheckConsolePrivileges;
constexpr std::uint16_t kCheckConsolePrivilegesSize = 2;
}  // namespace

// Any nonzero completion code is a refusal. A zero code counts only when a shell answers as well: without
// one, nothing sets AL and the call comes back with the zero it went in with.
bool NetWare::hasConsoleRights() {
  if (serverRequest(kCheckConsolePrivileges, kCheckConsolePrivilegesSize).completionCode != 0) return false;
  return netWareShellLoaded();
}

}  // namespace vx
