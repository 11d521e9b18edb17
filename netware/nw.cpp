// Pending implementation (NetWare work): answers as a machine without a shell; only keeps the build linking.
#include "netware/nw.h"
#include "core/program.h"
namespace vx {
// Folds the bytes high byte first, so {01h, 02h} gives 1 × 256 + 2 = 258; an empty span gives 0.
std::uint32_t hiLoValue(std::span<const std::uint8_t> bytes) { std::uint32_t v = 0; for (auto b : bytes) v = v * 256 + b; return v; }
// Stops at the first zero byte; a field without one is taken whole.
std::string textBeforeNul(std::span<const std::uint8_t> field) { std::string s; for (auto b : field) { if (!b) break; s.push_back(static_cast<char>(b)); } return s; }
// Hands the registers to INT 21h against the data segment without setting DS or ES, and returns
// them as the call left them.
RegisterSet NetWare::callDos(RegisterSet regs) { prog_.machine.int21.call(regs, prog_.machine.data); return regs; }
// Does exactly what callDos does here: FFFFh in DS or ES is not replaced.
RegisterSet NetWare::callDosLong(RegisterSet regs) { prog_.machine.int21.call(regs, prog_.machine.data); return regs; }
// Always false, so callers act as if no shell were loaded.
bool NetWare::netWareShellLoaded() { return false; }
// A default reply: completion code FFh and an empty reply vector, so a caller must check the code
// before indexing the reply.
ServerReply NetWare::serverRequest(std::uint8_t, std::uint16_t) { return {}; }
// Returns FFh without calling INT 21h, leaving the caller's record as it was.
std::uint8_t NetWare::ncpRequest(std::uint8_t, std::uint8_t, std::uint8_t, std::uint16_t, std::span<std::uint8_t>) { return 0xFF; }
void NetWare::setPreferredConnection(int) {}
// The connection passed to setPreferredConnection is not kept; this is always 0.
int NetWare::getPreferredConnection() { return 0; }
std::string NetWare::getServerName() { return {}; }
bool NetWare::isNetWare3() { return false; }
bool NetWare::fileExists(const std::string& path) { return files::exists(path); }
// The folder given is ignored: the home is always "./" and demo mode is switched on.
void NetWare::locateProgramHome(const std::string&) { prog_.homeDir = "./"; prog_.demoMode = true; }
// -1 is the value the statistics code also returns when a server refuses.
int NetWare::getCpuUtilization() { return -1; }
std::int32_t NetWare::getConnectionsInUse() { return -1; }
int NetWare::getVolumeStats(VolumeTable&) { return -1; }
bool NetWare::hasConsoleRights() { return false; }
}  // namespace vx
