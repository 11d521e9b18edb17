#pragma once
// A whole sample of the sensor runner, waited for as the monitor's waits would: the runner's work and its drawing
// at every wake of the machine's wait, Ctrl-C or Ctrl-Break typed meanwhile handed to it, other keys left queued.
// Keys queued before the sample stay for the monitor and do not cut the waits short.
#include "platform/machine.h"
#include "sensors/sensor_runner.h"

namespace vx::testing {

inline void runWholeSample(SensorRunner& sensors, Machine& m, bool force) {
  sensors.work(force);
  sensors.draw();
  while (sensors.running()) {
    KeyQueue held;
    std::swap(held, m.keys);
    const std::optional<std::int64_t> due = sensors.msUntilDue();
    m.waitForInput(due ? *due : -1);
    m.pumpInput();
    bool interrupt = false;
    while (std::optional<PcKey> key = m.keys.pop()) {
      if (*key == PcKey::character(3) || *key == PcKey::scanCode(0)) {
        interrupt = true;
      } else {
        held.push(*key);
      }
    }
    std::swap(held, m.keys);
    if (interrupt) sensors.interrupt();
    sensors.work();
    sensors.draw();
  }
}

}  // namespace vx::testing
