#pragma once
// INT 21h: one dispatcher taking a register image and the program's data segment, which holds the buffers
// addressed by DS:SI and ES:DI. The NetWare shell, when one is loaded, hangs off it.
#include <array>
#include <cstdint>
#include <memory>

namespace vx {

struct RegisterSet {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, flags = 0, ds = 0, es = 0;
  std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
  std::uint8_t al() const { return static_cast<std::uint8_t>(ax & 0xFF); }
  void setAl(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
  void setAh(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
  std::uint8_t dl() const { return static_cast<std::uint8_t>(dx & 0xFF); }
  friend bool operator==(const RegisterSet&, const RegisterSet&) = default;
};

// The program's data segment: 64 KiB addressed by 16-bit offsets.
struct DataSegment {
  static constexpr std::uint16_t kSegment = 0x1000;  // the value DS and ES hold when they address it
  std::array<std::uint8_t, 0x10000> bytes{};
};

// Services answered by a loaded NetWare shell. Implemented by the emulated shell.
class NetWareShellService {
 public:
  virtual ~NetWareShellService() = default;
  // Handles one INT 21h call if it is a shell service; returns false to let DOS handle it.
  virtual bool handle(RegisterSet& regs, DataSegment& data) = 0;
};

class Int21 {
 public:
  // One INT 21h call. Without a shell, the shell's functions leave the registers as they were
  // (Get Connection Number leaves AX at DC00h), exactly as on a PC without one.
  void call(RegisterSet& regs, DataSegment& data);

  void loadShell(std::unique_ptr<NetWareShellService> shell) { shell_ = std::move(shell); }
  NetWareShellService* shell() const { return shell_.get(); }

 private:
  std::unique_ptr<NetWareShellService> shell_;
};

}  // namespace vx
