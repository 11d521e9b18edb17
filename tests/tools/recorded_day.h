#pragma once
// Recording files made by the monitor's own recorder for the vxplot tests: four servers recorded eight times,
// five minutes apart from 10:00:00, so the day has eight utilization lines and, on the 4th and 8th record,
// four volume lines each.
//   FS1   averages 20, 21, ... 27; connections 5 to 12; volumes SYS (1234 entries, 12.29 MB) and
//         DATA (500 entries, 2457.6 MB).
//   OLD3  a NetWare 3 server: utilization 0, 12 connections, volume SYS (800 entries, 409.6 MB).
//   GONE  averages 40; did not answer at the 4th and 5th record (connections -1); its volume request always
//         fails.
//   (a server that never answered, so its name was never read: recorded with an empty name, utilization 0,
//   connections -1 and no volumes)
#include <string>

#include "sensors/record_lines.h"
#include "tests/sensors/sensor_fixture.h"
#include "tests/sensors/test_volume.h"

namespace vx::testing {

class RecordedDay : public SensorProgram {
 public:
  void recordDay(int year, int month, int day) {
    p->servers.count = 0;
    ServerSlot& fs1 = addServer("FS1");
    ServerSlot& old3 = addServer("OLD3");
    ServerSlot& gone = addServer("GONE");
    addServer("").connectionsInUse = -1;
    VolumeTable fs1Volumes{}, old3Volumes{};
    fs1Volumes[0] = volume("SYS", 1234, 3000);
    fs1Volumes[1] = volume("DATA", 500, 600000);
    old3Volumes[0] = volume("SYS", 800, 100000);
    for (int i = 0; i < 8; ++i) {
      m.setTime(year, month, day, 10, 5 * i, 0);
      fs1.utilizationSum = (20 + i) * (i + 1);
      fs1.sampleCount = static_cast<std::int16_t>(i + 1);
      fs1.connectionsInUse = static_cast<float>(5 + i);
      old3.connectionsInUse = 12;
      gone.utilizationSum = 40.0 * (i + 1);
      gone.sampleCount = static_cast<std::int16_t>(i + 1);
      gone.connectionsInUse = i == 3 || i == 4 ? -1 : 7;
      p->recorder.noteServerTurn(1, fs1Volumes, false);
      p->recorder.noteServerTurn(2, old3Volumes, true);
      p->recorder.noteServerTurn(3, VolumeTable{}, false);
      p->recorder.noteServerTurn(4, VolumeTable{}, false);
      p->recorder.recordData();
    }
  }

  void writeFile(const std::string& name, const std::string& contents) const {
    std::ofstream(home + "/" + name, std::ios::binary) << contents;
  }

 private:
  ServerSlot& addServer(std::string_view name) {
    ServerSlot& slot = p->servers.slots[static_cast<std::size_t>(++p->servers.count)];
    slot = ServerSlot{};
    slot.name = padRight(name, 8);
    return slot;
  }
};

}  // namespace vx::testing
