// Pending implementation (windows work): bodies below only keep the build linking.
#include "screen/window_stack.h"
#include "core/program.h"
namespace vx {
EncodedCells compressCells(std::span<const TextCell>) { return {}; }
std::size_t expandCells(std::span<const std::uint8_t>, int, int, std::span<TextCell>) { return 0; }
void WindowStack::openWindow(int, int, int, int, int, int, int, int) {}
void WindowStack::closeWindow() {}
void WindowStack::frameLabel(int, std::string_view) {}
void WindowStack::printInWindow(int, int, int, std::string_view) {}
void WindowStack::writeInWindow(int, int, std::string_view) {}
void WindowStack::centreInWindow(int, int, std::string_view) {}
void WindowStack::drawWindow(int, int, int, int, int, int, int, int) {}
void WindowStack::drawFrame(int, int, int, int, int, int) {}
void WindowStack::drawShadow(int, int, int, int, int) {}
}  // namespace vx
