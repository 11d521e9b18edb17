// Pending implementation (help work): bodies below only keep the build linking.
#include "screen/help_viewer.h"
#include "core/program.h"
namespace vx {
int HelpViewer::showHelp(int, const HelpSource&) { prog_.lastExitKey = -2; return -1; }
}  // namespace vx
