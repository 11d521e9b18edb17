#pragma once
// What the parts of the program share at run time: set at start-up, or by every interactive operation.
// The program owns one and hands it to the components that read or set it.
#include <cstdint>
#include <string>

#include "common/records.h"

namespace vx {

struct SharedStatus {
  // Set at start-up.
  std::string homeDir = "./";     // the operator's files: settings, sensors, recordings
  std::string programDir = "./";  // the program's own files: the menu file and the help file
  bool demoMode = false;
  bool recordingOn = false;
  int maxServers = 4;
  int sensorRow = 23;

  // The status word of every interactive operation and both file loaders: 0 accepted, 27 Esc, a scan code,
  // -1, or a negated DOS error.
  std::int16_t lastExitKey = 0;
  HelpSource helpSource;
};

}  // namespace vx
