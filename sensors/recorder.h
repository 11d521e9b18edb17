#pragma once
// Data recording: the day's utilization file mmddyy.CPU and, every fourth call, its volume file mmddyy.VOL.
#include <array>
#include <cstdint>

#include "common/records.h"

namespace vx {

struct Program;

class Recorder {
 public:
  explicit Recorder(Program& program) : prog_(program) {}

  // Keeps server slot's volume table and version answer from its latest turn (called by the monitor loop).
  void noteServerTurn(int slot, const VolumeTable& volumes, bool netWare3);
  void recordData();

  std::uint16_t volumeWriteCounter = 0;

 private:
  Program& prog_;
  std::array<VolumeTable, 9> volumes_{};
  std::array<bool, 9> netWare3_{};
};

}  // namespace vx
