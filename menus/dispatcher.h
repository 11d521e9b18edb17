#pragma once
// The command dispatcher behind the menu bar, the rate boxes, the sensor editor and the thresholds dialog.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/settings_store.h"
#include "common/shared_status.h"
#include "menus/menu_bar.h"
#include "menus/menu_table.h"
#include "platform/machine.h"
#include "screen/field_editor.h"
#include "screen/window_stack.h"
#include "sensors/sensor_runner.h"

namespace vx {

class Dispatcher {
 public:
  Dispatcher(Machine& machine, WindowStack& windows, FieldEditor& fields, MenuTable& menu, MenuBar& menuBar,
             SettingsStore& store, SensorRunner& sensors, SharedStatus& status)
      : machine_(machine),
        windows_(windows),
        fields_(fields),
        menu_(menu),
        menuBar_(menuBar),
        store_(store),
        sensors_(sensors),
        status_(status) {}

  // Shows the menu from position and acts on each choice until Esc.
  void runMenu(std::int16_t position);
  void editSensor(int n);
  void editThresholds();

 private:
  // The sample-rate and refresh-rate boxes: one setting edited as a number.
  void editRate(float& setting, std::string_view title, int helpIndex);
  void switchRecording();
  // After a save: when it failed, a notice names the file and the reason until a key is pressed. The change
  // itself stays in force in memory. The notice shows over the menu once it is open again where it was.
  void reportFailedSave(const files::FileStatus& saved, std::string_view file);
  void showFailedSave();

  Machine& machine_;
  WindowStack& windows_;
  FieldEditor& fields_;
  MenuTable& menu_;
  MenuBar& menuBar_;
  SettingsStore& store_;
  SensorRunner& sensors_;
  SharedStatus& status_;
  // The lines of a failed save's notice still to be shown; empty when there is none.
  std::vector<std::string> failedSave_;
};

}  // namespace vx
