#pragma once
// Data recording: the day's utilization file mmddyy.CPU and, every fourth call, its volume file mmddyy.VOL.
#include <array>
#include <cstdint>

#include "common/records.h"
#include "common/shared_status.h"
#include "platform/machine.h"

namespace vx {

class Recorder {
 public:
  Recorder(Machine& machine, const ServerTable& servers, const SharedStatus& status)
      : machine_(machine), servers_(servers), status_(status) {}

  // Keeps server slot's volume table and version answer from its latest turn (called by the monitor loop).
  void noteServerTurn(int slot, const VolumeTable& volumes, bool netWare3);
  void recordData();

  std::uint16_t volumeWriteCounter = 0;

 private:
  Machine& machine_;
  const ServerTable& servers_;  // the servers being monitored, whose figures each run records
  const SharedStatus& status_;  // the home directory the files are written in
  std::array<VolumeTable, 9> volumes_{};
  std::array<bool, 9> netWare3_{};
};

}  // namespace vx
