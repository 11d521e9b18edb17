#pragma once
// Status strips: the halves under each server and volume block, the sensor bars and the dialog's threshold bars.
// Each state is drawn by its colours, or also by its characters (the shapes rendition) where colour alone cannot
// tell the states apart: a terminal without colours, NO_COLOR, an operator who asks for shapes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "screen/screen.h"

namespace vx {

// The PC's full block: the warning strip of the colour rendition, the alarm strip of the shapes rendition.
inline constexpr std::uint8_t kFullBlock = 219;

enum class StripState { kNormal, kWarning, kAlarm };

// Writes width cells of a strip in state from (row, column) in the screen's strip rendition.
// Colours: blanks in black on green, full blocks in yellow on black, blanks in black on red.
// Shapes: a thin line (196) in black on green, a shaded block (177) in yellow on black, full blocks (219) in red
// on red: the same colours, and three characters that read apart in monochrome.
void drawStrip(Screen& screen, int row, int column, int width, StripState state);

// The variable that asks for a strip rendition, and the one that asks for no colour at all.
inline constexpr const char* kStripsVariable = "VANTORIX_STRIPS";
inline constexpr const char* kNoColourVariable = "NO_COLOR";

// NO_COLOR set and not empty: no colour reaches the terminal.
bool noColourAsked(const std::optional<std::string>& noColour);

struct StripChoice {
  StripLook look = StripLook::kColours;
  std::string fault;  // a value of VANTORIX_STRIPS that does not read; empty when it was taken
};
// VANTORIX_STRIPS (shapes, colour or color, in any case; unset or empty: colour) for a terminal that shows
// colours or not, with NO_COLOR as set. Shapes are drawn wherever colours do not show.
StripChoice chooseStrips(const std::optional<std::string>& strips, const std::optional<std::string>& noColour,
                         bool terminalColours);

}  // namespace vx
