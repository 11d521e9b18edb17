#pragma once
// The program object: owns every table allocated at start-up and the machine it runs on. A test builds a
// fresh one on a headless machine.
#include <cstdint>
#include <string>

#include "common/alert.h"
#include "common/records.h"
#include "common/settings_store.h"
#include "common/shared_status.h"
#include "core/monitor.h"
#include "menus/dispatcher.h"
#include "menus/menu_bar.h"
#include "menus/menu_table.h"
#include "netware/nw.h"
#include "platform/machine.h"
#include "platform/program_exit.h"
#include "screen/field_editor.h"
#include "screen/help_viewer.h"
#include "screen/screen.h"
#include "screen/window_stack.h"
#include "sensors/recorder.h"
#include "sensors/sensor_runner.h"

namespace vx {

struct Program {
  // The windows (and the shell under them) keep the monitor's watch going while they wait for keys.
  explicit Program(Machine& m) : machine(m) {
    windows.setTimedWork([this] { return monitor.watchStep(); });
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  static constexpr const char* kProgramVersion = "92.2 Rev. C";

  Machine& machine;

  SharedStatus status;
  ServerTable servers;

  // Each component is built from the collaborators it uses; a collaborator is always declared, and so built,
  // before the components handed it.
  Screen screen{machine.page};
  SettingsStore store{status};
  WindowStack windows{machine, screen};
  HelpViewer help{machine, screen, windows, status};
  FieldEditor fields{machine, screen, windows, help, status};
  NetWare nw{machine, status};
  MenuTable menu{status};
  MenuBar menuBar{machine, screen, windows, help, menu, status};
  Recorder recorder{machine, servers, status};
  Alert alert{machine};
  SensorRunner sensors{machine, screen, store, recorder, status, alert};
  Dispatcher dispatcher{machine, windows, fields, menu, menuBar, store, sensors, status};
  Monitor monitor{*this};

  // Ends the program: unwinds to main with the exit status.
  [[noreturn]] void end(int exitStatus, bool keepScreen = false) { endProgram(exitStatus, keepScreen); }
};

}  // namespace vx
