#pragma once
// Runs the monitor on a headless machine until the program ends or would wait forever.
#include <optional>

#include "core/program.h"
#include "platform/headless/headless_machine.h"

namespace vx::testing {

inline SettingsRecord defaultSettings() { return SettingsRecord{0.25F, 0.25F, 0.12F, 0.12F, 60, 85, 3, 300}; }

struct RunResult {
  std::optional<ProgramExit> exit;
  bool idle = false;  // the program waited for a key that never came
};

template <typename Body>
RunResult runUntilEnd(Body&& body) {
  RunResult result;
  try {
    body();
  } catch (const ProgramExit& e) {
    result.exit = e;
  } catch (const HeadlessIdle&) {
    result.idle = true;
  }
  return result;
}

inline constexpr PcKey kAltX = PcKey{45, true};

}  // namespace vx::testing
