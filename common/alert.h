#pragma once
// The alert of the monitor loop and of the sensor runner: a 700 Hz tone of one clock tick, a rest of two ticks
// and the tone again (55 ms, 110 ms, 55 ms), played as one tune.
#include <array>

#include "platform/machine.h"

namespace vx {

inline void soundAlert(Machine& machine) {
  static constexpr std::array<Tone, 3> kAlertTune{{{700, 1}, {Tone::kRest, 2}, {700, 1}}};
  machine.playTune(kAlertTune);
}

}  // namespace vx
