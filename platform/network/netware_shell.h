#pragma once
// The emulated NetWare shell: loaded when the environment variable NWSHELL names a network description. It
// answers the shell's INT 21h services from a table of connections 1 to 8, each holding a file server.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/machine.h"
#include "platform/network/netware_description.h"
#include "platform/network/netware_server.h"

namespace vx {

// Reads NWSHELL from the process environment and loads the described shell into the machine's INT 21h.
// Returns an empty text on success or when NWSHELL is unset; otherwise one line naming the file, the line and
// the fault. Called before the terminal is touched.
std::string loadShellFromEnvironment(Machine& machine);
// The same for a description file named directly.
std::string loadShellFromFile(Machine& machine, const std::string& path);
// What the user should learn when the program ends: the last refused change of the description, and whether
// it is still refused. Empty when no change was refused (or no emulated shell is loaded).
std::string shellClosingNote(Machine& machine);

// While the last change of the description is refused: its fault and the time of day the description was first
// refused since it was last taken.
struct DescriptionRefusal {
  std::string fault;  // "<file name>:<line>: <what is wrong>", the file named without its folder
  int hour = 0, minute = 0;
};
std::optional<DescriptionRefusal> descriptionRefusal(Machine& machine);

// The shell's connections 1 to 8 and its preferred connection.
class ConnectionTable {
 public:
  static constexpr int kConnections = 8;

  // Puts a server on a connection number (1 to 8), replacing whatever was there.
  void place(int number, DescribedServer server);
  void remove(int number);
  DescribedServer* server(int number);  // nullptr when the number is not in use
  int lowestInUse() const;              // 0 when no connection is in use

  // A number not in use (0 among them) leaves no preferred connection; reading it back then gives 0.
  void setPreferred(int number);
  int preferred() const { return preferred_; }
  // Where requests go: the preferred connection, or the lowest-numbered one while none is preferred.
  DescribedServer* current();

 private:
  std::array<std::optional<DescribedServer>, kConnections + 1> servers_{};
  int preferred_ = 0;
};

// What tells a changed description file: its modification time, size and file number.
struct FileStamp {
  std::int64_t modifiedNs = -1;
  std::int64_t size = -1;
  std::uint64_t inode = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
FileStamp stampOf(const std::string& path);  // the default stamp when the path cannot be examined

class EmulatedShell : public NetWareShellService {
 public:
  static constexpr std::int64_t kRecheckMs = 1000;

  // Answers from the description read from path at start-up. The file is examined again at most once every
  // kRecheckMs of the machine's clock, and only while requests are made. A changed file is read once its
  // stamp has held still from one examination to the next, so a file caught while being written is not read.
  // A description that reads cleanly and describes at least one connection replaces the described servers;
  // any other keeps the last good one.
  EmulatedShell(Machine& machine, std::string path, const NetworkDescription& description, FileStamp stamp);

  bool handle(RegisterSet& regs, DataSegment& data) override;

  // The fault of the last changed description that was read, empty when it was taken.
  const std::string& lastReloadFault() const { return reloadFault_; }
  const std::string& path() const { return path_; }
  // The fault of the last refused change, kept after a later change is taken; empty when none was refused.
  const std::string& lastRefusedFault() const { return refusedFault_; }
  // When the description was first refused since it was last taken (meaningful while lastReloadFault is set).
  const LocalTime& refusedSince() const { return refusedSince_; }

 private:
  void recheckDescription();
  void install(const NetworkDescription& description);
  void fileServerRequest(RegisterSet& regs, DataSegment& data);
  void ncpRequest(RegisterSet& regs, DataSegment& data);

  Machine& machine_;
  std::string path_;
  FileStamp stamp_;                    // of the description last read
  std::optional<FileStamp> changed_;  // a changed stamp seen at the last examination
  std::int64_t lastCheckMs_ = 0;
  std::string reloadFault_;
  std::string refusedFault_;
  LocalTime refusedSince_;
  ConnectionTable table_;
  // Connections in use at start-up: the monitor's server list was built from them, so they stay in use.
  std::array<bool, ConnectionTable::kConnections + 1> inUseAtStart_{};
};

}  // namespace vx
