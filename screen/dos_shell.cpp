// Pending implementation (windows work): bodies below only keep the build linking.
#include "screen/dos_shell.h"
#include "core/program.h"
namespace vx {
void runDosShell(Program&) {}
}  // namespace vx
