// Pending implementation (sensors work): bodies below only keep the build linking.
#include "sensors/sensor_runner.h"
#include "core/program.h"
namespace vx {
void SensorRunner::runSensors(bool) {}
void SensorRunner::armExitCapture() {}
ExitCapture SensorRunner::takeExitCapture() { return {}; }
}  // namespace vx
