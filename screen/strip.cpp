/*
 * Turns a strip state into screen cells and picks the rendition from the environment and the
 * terminal. cellFor maps a look and a state to one character and one attribute, and drawStrip
 * repeats that cell across the width. chooseStrips weighs the strips variable and NO_COLOR against
 * whether the terminal shows colours.
 */
#include "screen/strip.h"

#include <algorithm>
#include <cctype>

#include "platform/visible_text.h"

namespace vx {

namespace {

struct StripCell {
  std::uint8_t character;
  std::uint8_t attribute;
};

constexpr std::uint8_t kThinLine = 196;
constexpr std::uint8_t kShadedBlock = 177;

StripCell cellFor(StripLook look, StripState state) {
  const bool shapes = look == StripLook::kShapes;
  switch (state) {
    case StripState::kNormal: return {shapes ? kThinLine : std::uint8_t{' '}, 0x20};
    case StripState::kWarning: return {shapes ? kShadedBlock : kFullBlock, 0x0E};
    // Alarm breaks out to the return below, as would any value outside the three states.
    case StripState::kAlarm: break;
  }
  // A full block in red fills the cell with the same red the blanks show on.
  return shapes ? StripCell{kFullBlock, 0x44} : StripCell{' ', 0x40};
}

}  // namespace

void drawStrip(Screen& screen, int row, int column, int width, StripState state) {
  if (width < 1) return;
  const StripCell cell = cellFor(screen.stripLook, state);
  screen.printAt(row, column, cell.attribute,
                 std::string(static_cast<std::size_t>(width), static_cast<char>(cell.character)));
}

bool noColourAsked(const std::optional<std::string>& noColour) { return noColour && !noColour->empty(); }

StripChoice chooseStrips(const std::optional<std::string>& strips, const std::optional<std::string>& noColour,
                         bool terminalColours) {
  StripChoice choice;
  std::string value = strips.value_or("");
  // Characters pass through unsigned char, since tolower on a negative char is undefined; SHAPES
  // and Shapes both match.
  std::transform(value.begin(), value.end(), value.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (value == "shapes") {
    choice.look = StripLook::kShapes;
  } else if (!value.empty() && value != "colour" && value != "color") {
    choice.fault = std::string(kStripsVariable) + "=" + visibleText(*strips) + ": must be shapes or colour";
    return choice;
  }
  // Even an explicit colour gives way to shapes here.
  if (!terminalColours || noColourAsked(noColour)) choice.look = StripLook::kShapes;
  return choice;
}

}  // namespace vx
