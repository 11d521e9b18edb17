// Pending implementation (sensors work): bodies below only keep the build linking.
#include "sensors/recorder.h"
#include "core/program.h"
namespace vx {
void Recorder::noteServerTurn(int, const VolumeTable&, bool) {}
void Recorder::recordData() {}
}  // namespace vx
