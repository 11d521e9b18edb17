// The emulated NetWare shell: its INT 21h services, the connection table and the watch on the description.
#include "platform/network/netware_shell.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/network/netware_layouts.h"
#include "platform/visible_text.h"

namespace vx {

namespace {
// Buffers are addressed by 16-bit offsets into the one data segment; like real-mode addressing they wrap at
// the segment's end.
std::uint8_t peek(const DataSegment& data, std::uint32_t offset) { return data.bytes[offset & 0xFFFF]; }
void poke(DataSegment& data, std::uint32_t offset, std::uint8_t value) { data.bytes[offset & 0xFFFF] = value; }

void copyReply(DataSegment& data, std::uint32_t offset, std::size_t room, const std::vector<std::uint8_t>& reply) {
  const std::size_t n = std::min(room, reply.size());
  for (std::size_t i = 0; i < n; ++i) poke(data, offset + static_cast<std::uint32_t>(i), reply[i]);
}

std::uint8_t deliver(const ServerAnswer& answer, DataSegment& data, std::uint32_t offset, std::size_t room) {
  if (answer.completionCode == completion::kSuccess) copyReply(data, offset, room, answer.reply);
  return answer.completionCode;
}
}  // namespace

// ---- Connection table -----------------------------------------------------------------------------------

void ConnectionTable::place(int number, DescribedServer server) {
  if (number < 1 || number > kConnections) return;
  servers_[static_cast<std::size_t>(number)].emplace(std::move(server));
}

void ConnectionTable::remove(int number) {
  if (number < 1 || number > kConnections) return;
  servers_[static_cast<std::size_t>(number)].reset();
  if (preferred_ == number) preferred_ = 0;
}

DescribedServer* ConnectionTable::server(int number) {
  if (number < 1 || number > kConnections) return nullptr;
  auto& slot = servers_[static_cast<std::size_t>(number)];
  return slot ? &*slot : nullptr;
}

int ConnectionTable::lowestInUse() const {
  for (int n = 1; n <= kConnections; ++n)
    if (servers_[static_cast<std::size_t>(n)]) return n;
  return 0;
}

void ConnectionTable::setPreferred(int number) { preferred_ = server(number) != nullptr ? number : 0; }

DescribedServer* ConnectionTable::current() { return server(preferred_ != 0 ? preferred_ : lowestInUse()); }

// ---- The description file ----------------------------------------------------------------------------------

FileStamp stampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  FileStamp s;
  s.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  s.size = static_cast<std::int64_t>(st.st_size);
  s.inode = static_cast<std::uint64_t>(st.st_ino);
  return s;
}

EmulatedShell::EmulatedShell(Machine& machine, std::string path, const NetworkDescription& description,
                             FileStamp stamp)
    : machine_(machine), path_(std::move(path)), stamp_(stamp), lastCheckMs_(machine.monotonicMs()) {
  for (const ConnectionDescription& c : description.connections)
    inUseAtStart_[static_cast<std::size_t>(c.number)] = true;
  install(description);
}

void EmulatedShell::install(const NetworkDescription& description) {
  std::array<const ConnectionDescription*, ConnectionTable::kConnections + 1> described{};
  for (const ConnectionDescription& c : description.connections) described[static_cast<std::size_t>(c.number)] = &c;
  const int preferred = table_.preferred();
  for (int n = 1; n <= ConnectionTable::kConnections; ++n) {
    const auto i = static_cast<std::size_t>(n);
    // A connection the monitor found at start-up and no longer described answers as a server that is
    // down, never by another server; one added later and gone again is simply not in use.
    if (described[i] != nullptr) table_.place(n, DescribedServer(*described[i]));
    else if (inUseAtStart_[i]) table_.place(n, DescribedServer::vanished(n));
    else table_.remove(n);
  }
  // A preferred connection still in use stays preferred.
  table_.setPreferred(preferred);
}

void EmulatedShell::recheckDescription() {
  const std::int64_t now = machine_.monotonicMs();
  if (now - lastCheckMs_ < kRecheckMs) return;
  lastCheckMs_ = now;
  const FileStamp stamp = stampOf(path_);
  if (stamp == stamp_) {
    changed_.reset();
    return;
  }
  // Changed: read it only when it has held still since the last examination.
  if (changed_ != stamp) {
    changed_ = stamp;
    return;
  }
  // The stamp is taken before reading: a file still being written changes again and is read again.
  stamp_ = stamp;
  changed_.reset();
  DescriptionOutcome outcome = readNetworkDescription(path_);
  // An emptied file describes no connection: at a re-read that is a file being rewritten, not a network.
  if (outcome.ok() && outcome.description.connections.empty())
    outcome.fault = visibleText(path_ + ": describes no connection");
  if (!outcome.ok() && reloadFault_.empty()) refusedSince_ = machine_.localTime();
  reloadFault_ = outcome.fault;
  if (!outcome.ok()) {
    refusedFault_ = outcome.fault;
    return;
  }
  install(outcome.description);
}

bool EmulatedShell::handle(RegisterSet& regs, DataSegment& data) {
  switch (regs.ah()) {
    case 0xDC:  // get connection number: the connection requests go to while none is preferred
      recheckDescription();
      regs.setAl(static_cast<std::uint8_t>(table_.lowestInUse()));
      return true;
    case 0xF0:
      if (regs.al() == 0x00) {  // set preferred connection ID (DL)
        recheckDescription();
        table_.setPreferred(regs.dl());
        return true;
      }
      if (regs.al() == 0x01) {  // get preferred connection ID
        recheckDescription();
        regs.setAl(static_cast<std::uint8_t>(table_.preferred()));
        return true;
      }
      return false;
    case 0xE3:
      recheckDescription();
      fileServerRequest(regs, data);
      return true;
    case 0xF2:
      recheckDescription();
      ncpRequest(regs, data);
      return true;
    default:
      return false;
  }
}

// E3h: request at DS:SI (length word low byte first, subfunction); reply at ES:DI (size word low byte first,
// then the reply area). AL is the completion code.
void EmulatedShell::fileServerRequest(RegisterSet& regs, DataSegment& data) {
  const std::uint16_t length = static_cast<std::uint16_t>(peek(data, regs.si) | peek(data, regs.si + 1u) << 8);
  const std::uint16_t room = static_cast<std::uint16_t>(peek(data, regs.di) | peek(data, regs.di + 1u) << 8);
  const std::uint32_t area = regs.di + 2u;
  DescribedServer* server = table_.current();
  if (server == nullptr || length < 1) {
    regs.setAl(completion::kFailure);
    return;
  }
  std::uint8_t code = completion::kUnknownRequest;
  switch (peek(data, regs.si + 2u)) {
    case layouts::kFileServerInformation:
      code = deliver(server->fileServerInformation(), data, area, room);
      break;
    case layouts::kMiscInformation:
      code = deliver(server->miscInformation(), data, area, room);
      break;
    case layouts::kCheckConsolePrivileges:  // no reply data
      code = server->checkConsolePrivileges();
      break;
    default:
      break;
  }
  regs.setAl(code);
}

// F2h: NCP pass-through. AL = NCP function; request at DS:SI of CX bytes (length high byte first,
// subfunction, volume number); reply at ES:DI, DX bytes. AL is the completion code.
void EmulatedShell::ncpRequest(RegisterSet& regs, DataSegment& data) {
  DescribedServer* server = table_.current();
  if (server == nullptr || regs.cx < 4) {
    regs.setAl(completion::kFailure);
    return;
  }
  const std::uint8_t function = regs.al();
  const std::uint8_t subfunction = peek(data, regs.si + 2u);
  const std::uint8_t volume = peek(data, regs.si + 3u);
  std::uint8_t code = completion::kUnknownRequest;
  if (function == layouts::kVolumeInformationFunction && subfunction == layouts::kVolumeInformationSubfunction)
    code = deliver(server->volumeInformation(volume), data, regs.di, regs.dx);
  else if (function == layouts::kVolumePurgeInformationFunction &&
           subfunction == layouts::kVolumePurgeInformationSubfunction)
    code = deliver(server->volumePurgeInformation(volume), data, regs.di, regs.dx);
  regs.setAl(code);
}

// ---- Loading -----------------------------------------------------------------------------------------------

std::string loadShellFromFile(Machine& machine, const std::string& path) {
  // The file is watched by its absolute name, so it stays the same file whatever the working directory.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  const std::string watched = ec ? path : absolute.string();
  const FileStamp stamp = stampOf(watched);
  const DescriptionOutcome outcome = readNetworkDescription(path);
  if (!outcome.ok()) return outcome.fault;
  machine.int21.loadShell(std::make_unique<EmulatedShell>(machine, watched, outcome.description, stamp));
  return {};
}

std::string shellClosingNote(Machine& machine) {
  const auto* shell = dynamic_cast<const EmulatedShell*>(machine.int21.shell());
  if (shell == nullptr || shell->lastRefusedFault().empty()) return {};
  if (!shell->lastReloadFault().empty())
    return "the last change of the network description was refused and is still refused: " +
           shell->lastRefusedFault();
  return "a change of the network description was refused, and a later one taken: " + shell->lastRefusedFault();
}

std::optional<DescriptionRefusal> descriptionRefusal(Machine& machine) {
  const auto* shell = dynamic_cast<const EmulatedShell*>(machine.int21.shell());
  if (shell == nullptr || shell->lastReloadFault().empty()) return std::nullopt;
  // The folder is left to the message at the end, so that the name and the fault fit one row of the screen.
  const std::string& fault = shell->lastReloadFault();
  const std::size_t slash = shell->path().rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : visibleText(shell->path().substr(0, slash + 1));
  return DescriptionRefusal{fault.starts_with(folder) ? fault.substr(folder.size()) : fault, shell->refusedSince().hour,
                            shell->refusedSince().minute};
}

std::string loadShellFromEnvironment(Machine& machine) {
  // The process environment, read before the machine starts.
  const char* path = std::getenv("NWSHELL");
  if (path == nullptr || *path == '\0') return {};
  return loadShellFromFile(machine, path);
}

}  // namespace vx
