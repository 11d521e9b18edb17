// Data recording: each sensor run appends one utilization line to the day's mmddyy.CPU and, every fourth
// time, one line per server to the day's mmddyy.VOL. Each line goes out in a single append, so a failing
// file loses whole records, never half a line; a failure is silent and monitoring goes on.
#include "sensors/recorder.h"

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "sensors/record_lines.h"

namespace vx {

void Recorder::noteServerTurn(int slot, const VolumeTable& volumes, bool netWare3) {
  if (slot < 1 || slot >= static_cast<int>(volumes_.size())) return;
  volumes_[static_cast<std::size_t>(slot)] = volumes;
  netWare3_[static_cast<std::size_t>(slot)] = netWare3;
}

void Recorder::recordData() {
  Machine& machine = machine_;
  const int count = std::min(servers_.count, static_cast<int>(servers_.slots.size()) - 1);

  std::vector<RecordedServer> servers;
  for (int i = 1; i <= count; ++i) {
    const ServerSlot& slot = servers_.slots[static_cast<std::size_t>(i)];
    servers.push_back(RecordedServer{slot.name, netWare3_[static_cast<std::size_t>(i)], slot.utilizationSum,
                                     slot.sampleCount, slot.connectionsInUse});
  }

  const LocalTime now = machine.localTime();
  (void)files::appendBytes(status_.homeDir + recordFileName(now, "CPU"), utilizationLine(now, servers));

  ++volumeWriteCounter;
  if (volumeWriteCounter < 4) return;
  volumeWriteCounter = 0;
  const std::string volumeFile = status_.homeDir + recordFileName(machine.localTime(), "VOL");
  for (std::size_t i = 0; i < servers.size(); ++i)
    (void)files::appendBytes(volumeFile, volumeLine(machine.localTime(), servers[i], volumes_[i + 1]));
}

}  // namespace vx
