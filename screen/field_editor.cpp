// Pending implementation (dialogs work): bodies below only keep the build linking.
#include "screen/field_editor.h"
#include "core/program.h"
namespace vx {
void FieldEditor::editField(int, int, int, std::string&, int&) { prog_.lastExitKey = 27; }
void FieldEditor::inputBox(int, int, std::string_view, std::string&, int&, int, int, int, int) { prog_.lastExitKey = 27; }
int FieldEditor::choiceBox(int, int, int, std::string_view, int, int, int, int, int) { prog_.lastExitKey = 27; return 257; }
void FieldEditor::hideCursor() { prog_.machine.console.hideCursor(); }
}  // namespace vx
