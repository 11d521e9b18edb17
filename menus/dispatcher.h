#pragma once
// The command dispatcher behind the menu bar, the rate boxes, the sensor editor and the thresholds dialog.
#include <cstdint>
#include <string_view>

namespace vx {

struct Program;

class Dispatcher {
 public:
  explicit Dispatcher(Program& program) : prog_(program) {}

  // Shows the menu from position and acts on each choice until Esc.
  void runMenu(std::int16_t position);
  void editSensor(int n);
  void editThresholds();

 private:
  // The sample-rate and refresh-rate boxes: one setting edited as a three-character number.
  void editRate(float& setting, std::string_view title, int helpIndex);
  void switchRecording();

  Program& prog_;
};

}  // namespace vx
