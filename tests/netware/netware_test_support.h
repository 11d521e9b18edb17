#pragma once
// Test fixtures for the NetWare tests: a temporary directory, and a stand-in shell answering with replies
// made by hand, byte for byte, so the system's decoding is checked against known bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/int21.h"
#include "platform/machine.h"

namespace vx::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantorix-nw-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  std::string write(const std::string& name, const std::string& text) const {
    const std::string p = file(name);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
    return p;
  }

 private:
  std::string path_;
};

struct Reply {
  std::uint8_t code = 0;
  std::vector<std::uint8_t> bytes;  // written at the start of the reply area
};

// Answers E3h by subfunction and F2h by NCP function and volume number; DCh with the given AX. Records every
// register image it receives and the request bytes at DS:SI.
class HandMadeShell : public NetWareShellService {
 public:
  std::uint16_t connectionNumberAx = 0xDC01;  // AX after Get Connection Number
  std::uint8_t preferred = 0;
  std::map<std::uint8_t, Reply> e3;                              // by subfunction
  std::map<std::pair<std::uint8_t, std::uint8_t>, Reply> ncp;   // by (function, volume); missing: refused
  std::vector<RegisterSet> calls;
  std::vector<std::vector<std::uint8_t>> requests;

  bool handle(RegisterSet& regs, DataSegment& data) override {
    calls.push_back(regs);
    switch (regs.ah()) {
      case 0xDC:
        regs.ax = connectionNumberAx;
        return true;
      case 0xF0:
        if (regs.al() == 0) preferred = regs.dl();
        else regs.setAl(preferred);
        return true;
      case 0xE3: {
        requests.emplace_back(data.bytes.begin() + regs.si, data.bytes.begin() + regs.si + 3);
        auto it = e3.find(data.bytes[regs.si + 2u]);
        const Reply r = it == e3.end() ? Reply{0xFF, {}} : it->second;
        std::copy(r.bytes.begin(), r.bytes.end(), data.bytes.begin() + regs.di + 2);
        regs.setAl(r.code);
        return true;
      }
      case 0xF2: {
        requests.emplace_back(data.bytes.begin() + regs.si, data.bytes.begin() + regs.si + regs.cx);
        auto it = ncp.find({regs.al(), data.bytes[regs.si + 3u]});
        const Reply r = it == ncp.end() ? Reply{0x98, {}} : it->second;
        std::copy(r.bytes.begin(), r.bytes.end(), data.bytes.begin() + regs.di);
        regs.setAl(r.code);
        return true;
      }
      default:
        return false;
    }
  }
};

inline HandMadeShell& installHandMadeShell(Machine& m) {
  auto shell = std::make_unique<HandMadeShell>();
  HandMadeShell& ref = *shell;
  m.int21.loadShell(std::move(shell));
  return ref;
}

// Bytes at given offsets of a zeroed reply of the given size.
inline std::vector<std::uint8_t> bytesAt(std::size_t size,
                                         std::initializer_list<std::pair<std::size_t, std::vector<std::uint8_t>>> parts) {
  std::vector<std::uint8_t> out(size, 0);
  for (const auto& [offset, bytes] : parts) std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
  return out;
}

inline std::vector<std::uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace vx::testing
