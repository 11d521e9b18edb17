#pragma once
// FIELDED and VALIDATE: the one-line field editor, the input box, and the two-choice box.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/shared_status.h"
#include "platform/machine.h"
#include "screen/help_viewer.h"
#include "screen/screen.h"
#include "screen/window_stack.h"

namespace vx {

// Fourteen pairs of five-character words; pair p is the ten characters from 10p: its first word (choice 0),
// then its second word (choice 1).
inline constexpr std::string_view kChoiceWords =
    "No   Yes  FalseTrue Off  On   Bad  Good Down Up   Out  In   Low  High UnderOver RightLeft Back Front"
    "SmallLargeCloseOpen Col  Row  ResetSet  ";
static_assert(kChoiceWords.size() == 140);

class FieldEditor {
 public:
  FieldEditor(Machine& machine, Screen& screen, WindowStack& windows, HelpViewer& help, SharedStatus& status)
      : machine_(machine), screen_(screen), windows_(windows), help_(help), status_(status) {}

  // The help screen F1 shows inside a field; callers set it around inputBox.
  int fieldHelpIndex = 0;
  // Set while inputBox runs: extended keys other than the editing keys end the field.
  bool inputBoxMode = false;

  void editField(int row, int column, int attribute, std::string& text, int& touched);
  void inputBox(int row, int column, std::string_view title, std::string& text, int& touched, int attribute,
                int frameStyle, int shadowStyle, int effect);
  // Returns 1 for the pair's second word, 0 for its first, 257 when cancelled.
  int choiceBox(int row, int column, int pair, std::string_view question, int choice, int attribute,
                int selectedAttribute, int frameStyle, int shadowStyle);
  // Hides the hardware text cursor.
  void hideCursor();

 private:
  struct Edit;
  // One key of editField; true when it ended the field.
  bool extendedKey(Edit& edit, std::uint8_t scanCode);
  bool plainKey(Edit& edit, std::uint8_t code);

  Machine& machine_;
  Screen& screen_;
  WindowStack& windows_;
  HelpViewer& help_;
  SharedStatus& status_;
};

}  // namespace vx
