// The console rights check made once at start-up.
#include "netware/nw.h"
#include "platform/network/netware_layouts.h"

namespace vx {

namespace {
constexpr std::uint8_t kCheckConsolePrivileges = layouts::kCheckConsolePrivileges;
constexpr std::uint16_t kCheckConsolePrivilegesSize = 2;
constexpr std::uint8_t kNoAnswer = 0xFF;  // the shell's code for a request that failed or got no reply
constexpr int kConnections = 8;
}  // namespace

// Any nonzero completion code is a refusal. A zero code counts only when a shell answers as well: without
// one, nothing sets AL and the call comes back with the zero it went in with.
bool NetWare::hasConsoleRights() { return consoleRights() == ConsoleRights::kGranted; }

// A failed request is a refusal from a server that answers otherwise; a server that does not answer its file
// server information either has not answered at all.
ConsoleRights NetWare::consoleRights() {
  const std::uint8_t code = serverRequest(kCheckConsolePrivileges, kCheckConsolePrivilegesSize).completionCode;
  if (code == 0) return netWareShellLoaded() ? ConsoleRights::kGranted : ConsoleRights::kRefused;
  if (code != kNoAnswer) return ConsoleRights::kRefused;
  const ServerReply info = serverRequest(layouts::kFileServerInformation, layouts::kFileServerInformationArea);
  return info.completionCode == 0 ? ConsoleRights::kRefused : ConsoleRights::kNoAnswer;
}

// The server the shell addresses is asked first. When it does not answer at all, the connections in use are
// asked in number order until one answers: its grant or refusal is the answer. The preferred connection is left
// as it was.
ConsoleRights NetWare::consoleRightsOfAnAnsweringServer() {
  const ConsoleRights addressed = consoleRights();
  if (addressed != ConsoleRights::kNoAnswer) return addressed;
  const int preferred = getPreferredConnection();
  ConsoleRights answer = ConsoleRights::kNoAnswer;
  for (int c = 1; c <= kConnections && answer == ConsoleRights::kNoAnswer; ++c) {
    setPreferredConnection(c);
    if (getPreferredConnection() == c) answer = consoleRights();
  }
  setPreferredConnection(preferred);
  return answer;
}

}  // namespace vx
