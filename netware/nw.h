#pragma once
// NW: register-level requests to the NetWare shell through INT 21h, server connections, server and volume
// statistics, the console rights check, and the program's home directory.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/records.h"
#include "common/shared_status.h"
#include "platform/int21.h"
#include "platform/machine.h"

namespace vx {


std::uint32_t hiLoValue(std::span<const std::uint8_t> bytes);
std::string textBeforeNul(std::span<const std::uint8_t> field);

// What a server answers to the console rights check: the rights, a refusal, or nothing at all (down, or no
// reply).
enum class ConsoleRights { kGranted, kRefused, kNoAnswer };

struct ServerReply {
  std::uint8_t completionCode = 0xFF;
  std::vector<std::uint8_t> reply;  // the reply area, meaningful on success
};

class NetWare {
 public:
  NetWare(Machine& machine, SharedStatus& status) : machine_(machine), status_(status) {}

  RegisterSet callDos(RegisterSet regs);      // DS and ES address the program's data segment
  RegisterSet callDosLong(RegisterSet regs);  // DS and ES from the image; FFFFh leaves them unchanged
  bool netWareShellLoaded();
  ServerReply serverRequest(std::uint8_t subfunction, std::uint16_t replySize);
  std::uint8_t ncpRequest(std::uint8_t function, std::uint8_t subfunction, std::uint8_t volume,
                          std::uint16_t replySize, std::span<std::uint8_t> replyRecord);

  void setPreferredConnection(int connection);
  int getPreferredConnection();
  std::string getServerName();
  // Asks the server its version. True for NetWare 3 (the panel's dashes and thousands); a server of today
  // (version 5) answers false here, as NetWare 2 does, but its volumes are asked with the 32-bit request.
  bool isNetWare3();
  bool fileExists(const std::string& path);
  // Sets homeDir (to the folder given) and demoMode of the program.
  void locateProgramHome(const std::string& homeFolder);

  int getCpuUtilization();
  std::int32_t getConnectionsInUse();
  int getVolumeStats(VolumeTable& volumes);
  // The same for a server whose version the caller has asked already (a turn asks it once): NetWare 3 and a
  // server of today, as the last version answer told, take the 32-bit request.
  int getVolumeStats(VolumeTable& volumes, bool netWare3);
  bool hasConsoleRights();
  // The check of the server the shell addresses.
  ConsoleRights consoleRights();
  // The check of start-up: the addressed server, or when it does not answer the first connection that does.
  ConsoleRights consoleRightsOfAnAnsweringServer();

 private:
  // One E3h exchange through the short form, or the long form with DS = ES = the data segment.
  ServerReply exchange(std::uint8_t subfunction, std::uint16_t replySize, bool longForm);

  Machine& machine_;
  SharedStatus& status_;
  bool wideVolumes_ = false;  // the last version answer was a server of today's  // locateProgramHome sets the home directory and the mode
};

}  // namespace vx
