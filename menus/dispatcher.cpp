// Pending implementation (menu bar work): bodies below only keep the build linking.
#include "menus/dispatcher.h"
#include "core/program.h"
namespace vx {
void Dispatcher::runMenu(std::int16_t) {}
void Dispatcher::editSensor(int) {}
void Dispatcher::editThresholds() {}
}  // namespace vx
