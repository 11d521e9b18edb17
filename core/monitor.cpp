// Pending implementation (monitor work): bodies below only keep the build linking.
#include "core/monitor.h"
#include "core/program.h"
namespace vx {
double DemoRandom::next() { return 0; }
void Monitor::monitorLoop() { prog_.end(0); }
void Monitor::showClock() {}
void Monitor::drawServerPanel() {}
void Monitor::buildDemoServers(bool) {}
void Monitor::fillDemoVolumes() {}
}  // namespace vx
