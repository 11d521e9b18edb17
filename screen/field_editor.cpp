// FIELDED: a one-line editor over a field of fixed width, and the input box around it. VALIDATE: the
// two-choice box.
#include "screen/field_editor.h"

#include <algorithm>
#include <array>

#include "platform/keys.h"

namespace vx {
namespace {

constexpr int kMaxFieldWidth = 80;
constexpr std::size_t kBufferSize = 132;
// Zero characters of the text become blanks in this many leading buffer positions.
constexpr std::size_t kZeroScrubLength = 81;

// The edit buffer: the field's text followed by blanks.
using EditBuffer = std::array<char, kBufferSize>;

void fillBuffer(EditBuffer& buffer, std::string_view text) {
  buffer.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), kBufferSize), buffer.begin());
  for (std::size_t i = 0; i < kZeroScrubLength; ++i)
    if (buffer[i] == '\0') buffer[i] = ' ';
}

// Length of the buffer without trailing blanks.
int usedLength(const EditBuffer& buffer) {
  int n = static_cast<int>(kBufferSize);
  while (n > 0 && buffer[static_cast<std::size_t>(n - 1)] == ' ') --n;
  return n;
}

// Removes the character at p (1-based) of a field of width L: the rest moves left, a blank enters at L.
void deleteAt(EditBuffer& buffer, int p, int L) {
  for (int i = p; i < L; ++i) buffer[static_cast<std::size_t>(i - 1)] = buffer[static_cast<std::size_t>(i)];
  buffer[static_cast<std::size_t>(L - 1)] = ' ';
}

// Extended keys that move or edit inside the field and never end it, even in an input box.
bool isEditingScan(std::uint8_t scanCode) {
  switch (scanCode) {
    case scan::kHome:
    case scan::kLeft:
    case scan::kRight:
    case scan::kEnd:
    case scan::kIns:
    case scan::kDel:
      return true;
    default:
      return false;
  }
}

std::uint8_t upperCase(std::uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 32) : c; }

}  // namespace

// One field being edited: its buffer, the cursor, and the text and touched flag of the caller.
struct FieldEditor::Edit {
  EditBuffer buffer{};
  int L = 0;
  int p = 1;
  std::string& text;
  int& touched;

  char& at(int position) { return buffer[static_cast<std::size_t>(position - 1)]; }
  // Fills the buffer from the text passed in and puts the cursor where editing starts.
  void restart() {
    fillBuffer(buffer, text);
    p = touched == 0 ? 1 : usedLength(buffer) + 1;
  }
  void takeBuffer() { text.assign(buffer.data(), static_cast<std::size_t>(L)); }
};

void FieldEditor::editField(int row, int column, int attribute, std::string& text, int& touched) {
  const int L = static_cast<int>(text.size());
  if (L < 1 || L > kMaxFieldWidth) {
    status_.lastExitKey = -1;
    return;
  }
  WindowStack& windows = windows_;
  Console& console = machine_.console;
  // The field is a window of its own: closing it gives back what it covered.
  windows.openWindow(row, column, 1, L, attribute, 0, 0, 0);

  Edit edit{{}, L, 1, text, touched};
  edit.restart();
  for (;;) {
    const WindowRecord& field = windows.top();
    screen_.printAt(field.row, field.column, field.attribute,
                         std::string_view(edit.buffer.data(), static_cast<std::size_t>(L)));
    if (edit.p > L) edit.p = L;
    const bool insert = machine_.page.bios.insertOn();
    console.locate(row, column + edit.p - 1);
    // An underline while inserting, a full block while overwriting.
    console.showCursor(insert ? 6 : 0, 7);

    const PcKey key = windows_.waitKey();
    status_.lastExitKey = 0;
    const bool ended = key.extended ? extendedKey(edit, key.code) : plainKey(edit, key.code);
    if (ended) return;
  }
}

// An extended key: help, moving and deleting go on editing; in an input box any other ends the field.
bool FieldEditor::extendedKey(Edit& edit, std::uint8_t scanCode) {
  status_.lastExitKey = scanCode;
  edit.touched = 1;
  switch (scanCode) {
    case scan::kF1:
      help_.showHelp(fieldHelpIndex, status_.helpSource);
      break;
    case scan::kDel:
      deleteAt(edit.buffer, edit.p, edit.L);
      break;
    case scan::kHome:
      edit.p = 1;
      break;
    case scan::kLeft:
      if (edit.p > 1) --edit.p;
      break;
    case scan::kRight:
      if (edit.p < edit.L) ++edit.p;
      break;
    case scan::kEnd:
      edit.p = usedLength(edit.buffer) + 1;
      break;
    case scan::kIns:
      // The keyboard flips its own insert toggle; the next display shows the new cursor shape.
      break;
    default:
      if (inputBoxMode && !isEditingScan(scanCode)) {
        // The key that ended the field stays in lastExitKey for the caller to act on.
        edit.takeBuffer();
        windows_.closeWindow();
        return true;
      }
      break;
  }
  return false;
}

// A plain key: the editing controls, Esc and Enter, or a typed character.
bool FieldEditor::plainKey(Edit& edit, std::uint8_t code) {
  switch (code) {
    case keychar::kCtrlU:
      edit.restart();
      break;
    case keychar::kCtrlY:
      edit.buffer.fill(' ');
      edit.p = 1;
      break;
    case keychar::kEsc:
      windows_.closeWindow();
      status_.lastExitKey = keychar::kEsc;
      return true;
    case keychar::kEnter:
      edit.takeBuffer();
      windows_.closeWindow();
      status_.lastExitKey = 0;
      return true;
    case keychar::kBackspace:
      if (edit.p > 1) {
        --edit.p;
        deleteAt(edit.buffer, edit.p, edit.L);
      }
      break;
    default: {
      // A typed character, control characters such as Tab included.
      if (edit.touched == 0 && edit.p == 1) edit.buffer.fill(' ');
      if (usedLength(edit.buffer) >= edit.L) {
        // The field is full until something is deleted: the character is not taken, and the bell says so.
        machine_.bell();
        break;
      }
      if (machine_.page.bios.insertOn())
        for (int i = edit.L; i > edit.p; --i) edit.at(i) = edit.at(i - 1);
      edit.at(edit.p) = static_cast<char>(code);
      edit.touched = 1;
      if (edit.p < edit.L) ++edit.p;
      break;
    }
  }
  return false;
}

void FieldEditor::inputBox(int row, int column, std::string_view title, std::string& text, int& touched,
                           int attribute, int frameStyle, int shadowStyle, int effect) {
  inputBoxMode = true;
  struct ModeReset {
    bool& flag;
    ~ModeReset() { flag = false; }
  } reset{inputBoxMode};

  const std::size_t w = std::max(title.size(), text.size());
  if (w < 1 || w > static_cast<std::size_t>(kMaxFieldWidth)) {
    status_.lastExitKey = -1;
    return;
  }
  text.resize(w, ' ');
  if (frameStyle == 0) {
    editField(row, column, attribute, text, touched);
    return;
  }
  WindowStack& windows = windows_;
  windows.openWindow(row, column, 3, static_cast<int>(w) + 2, attribute, frameStyle, shadowStyle, effect);
  windows.frameLabel(2, title);
  const WindowRecord box = windows.top();
  editField(box.row + 1, box.column + 1, attribute, text, touched);
  windows.closeWindow();
}

int FieldEditor::choiceBox(int row, int column, int pair, std::string_view question, int choice, int attribute,
                           int selectedAttribute, int frameStyle, int shadowStyle) {
  WindowStack& windows = windows_;
  const std::size_t start = static_cast<std::size_t>(std::clamp(pair, 0, 13)) * 10;
  const std::string_view firstWord = kChoiceWords.substr(start, 5);
  const std::string_view secondWord = kChoiceWords.substr(start + 5, 5);
  // Selection 0 is the left word (the pair's second word), 1 the right word (its first word).
  auto word = [&](int s) { return s == 0 ? secondWord : firstWord; };

  int width = static_cast<int>(question.size()) + 4;
  if (width < 20) width = 25;
  windows.openWindow(row, column, 4, width, attribute, frameStyle, shadowStyle, 0);
  windows.writeInWindow(1, 2, question);
  windows.writeInWindow(2, 2, secondWord);
  windows.writeInWindow(2, 9, firstWord);

  int s = 1 - (((choice % 2) + 2) % 2);
  auto finish = [&](int result, std::int16_t exitKey) {
    windows.closeWindow();
    status_.lastExitKey = exitKey;
    return result;
  };
  for (;;) {
    windows.printInWindow(2, 2 + 7 * s, selectedAttribute, word(s));
    const PcKey key = windows_.waitKey();
    windows.printInWindow(2, 2 + 7 * s, attribute, word(s));
    if (key.extended) {
      switch (key.code) {
        case scan::kLeft:
        case scan::kHome:
          s = 0;
          break;
        case scan::kRight:
        case scan::kEnd:
          s = 1;
          break;
        default:
          break;
      }
      continue;
    }
    const std::uint8_t c = upperCase(key.code);
    switch (c) {
      case '4':
      case '7':
        s = 0;
        continue;
      case '6':
      case '1':
        s = 1;
        continue;
      case ' ':
        s = 1 - s;
        continue;
      case keychar::kEnter:
        return finish(1 - s, 0);
      case keychar::kEsc:
        return finish(257, keychar::kEsc);
      default:
        break;
    }
    for (int candidate : {0, 1}) {
      if (c == upperCase(static_cast<std::uint8_t>(word(candidate)[0]))) {
        s = candidate;
        windows.printInWindow(2, 2 + 7 * s, selectedAttribute, word(s));
        return finish(1 - s, 0);
      }
    }
  }
}

void FieldEditor::hideCursor() { machine_.console.hideCursor(); }

}  // namespace vx
