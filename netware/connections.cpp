// Server connections: the shell's preferred connection, the server's name and version, and where the
// program's own files live.
#include "netware/nw.h"
#include "platform/files.h"
#include "platform/network/netware_layouts.h"

namespace vx {

namespace {
constexpr std::uint8_t kFileServerInformation = layouts::kFileServerInformation;
constexpr std::size_t kServerNameOffset = 0;
constexpr std::size_t kServerNameSize = 48;
constexpr std::size_t kVersionOffset = 48;
// A server of today: 32-bit volume figures, its utilization and directory entries read as from NetWare 2.
constexpr std::uint8_t kTodaysVersion = 5;
}  // namespace

// INT 21h AX=F000h: set preferred connection ID (DL). DS = ES = 0 in the image; nothing returned is used.
void NetWare::setPreferredConnection(int connection) {
  RegisterSet regs;
  regs.ax = 0xF000;
  regs.dx = static_cast<std::uint16_t>(connection & 0xFF);
  callDosLong(regs);
}

// INT 21h AX=F001h: get preferred connection ID, answered in AL.
int NetWare::getPreferredConnection() {
  RegisterSet regs;
  regs.ax = 0xF001;
  return callDosLong(regs).al();
}

std::string NetWare::getServerName() {
  const ServerReply r = serverRequest(kFileServerInformation, layouts::kFileServerInformationArea);
  if (r.completionCode != 0) return {};
  return textBeforeNul(std::span(r.reply).subspan(kServerNameOffset, kServerNameSize));
}

bool NetWare::isNetWare3() {
  const ServerReply r = serverRequest(kFileServerInformation, layouts::kFileServerInformationArea);
  wideVolumes_ = r.completionCode == 0 && r.reply[kVersionOffset] == kTodaysVersion;
  return r.completionCode == 0 && r.reply[kVersionOffset] == 3;
}

bool NetWare::fileExists(const std::string& path) { return files::exists(path); }

// The home directory is the folder of the operator's files, worked out once at start-up (platform/program_home:
// the program's folder or VANTORIX_HOME); demo mode exactly when no NetWare shell answers.
void NetWare::locateProgramHome(const std::string& homeFolder) {
  status_.homeDir = homeFolder;
  status_.demoMode = !netWareShellLoaded();
}

}  // namespace vx
