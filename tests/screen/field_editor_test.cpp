/*
 * Checks the field editor: editField for one line of text, inputBox for a framed field with a
 * title, and choiceBox for a pick between two words. Each test queues keys with feed or keys
 * before the call, and the call takes them in order. m.onWait callbacks look at the screen, cursor
 * and window stack while the editor waits for a key. After each call the tests expect no open
 * window and, where they check it, the page exactly as before.
 */
#include "screen/field_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/menus/dialog_fixture.h"

namespace vx {
namespace {

using namespace dialogtest;  // keys, the fixture and its file helpers

// Empty on purpose: the DialogTest fixture supplies p, m, feed, keys and the page helpers.
class FieldEditorTest : public dialogtest::DialogTest {};

// touched 0 marks the text as untouched, so the first typed key clears the field. wantExitKey is 0
// after Enter and 27 after Esc.
struct EditCase {
  const char* name;
  std::string text;
  int touched;
  bool insert;
  std::vector<PcKey> keys;
  std::string want;
  int wantExitKey;
  int wantBells = 0;  // a typed character that a full field cannot take is heard
};

TEST_F(FieldEditorTest, KeysEditTheFieldAsTheKeyTableSays) {
  const PcKey right = sc(scan::kRight), left = sc(scan::kLeft), home = sc(scan::kHome), end = sc(scan::kEnd),
              del = sc(scan::kDel), bs = ch('\b');
  // The field width is the length of the text and never changes. For example, with insert on, "12
  // " plus Right and '5' gives "152": the trailing blank is pushed out. In a full field the cursor
  // stays on the last position, so Backspace there removes the one before it, turning "abc" into
  // "ac ".
  const std::vector<EditCase> cases{
      {"first key replaces an untouched text", "12 ", 0, false, {ch('5'), kEnter}, "5  ", 0},
      {"after Right the key overwrites", "12 ", 0, false, {right, ch('5'), kEnter}, "15 ", 0},
      {"after Right the key is inserted", "12 ", 0, true, {right, ch('5'), kEnter}, "152", 0},
      {"touched starts after the text", "ab   ", 1, false, {ch('c'), kEnter}, "abc  ", 0},
      {"a full field takes no key in overwrite and rings", "abc", 1, false, {home, ch('x'), kEnter}, "abc", 0, 1},
      {"a full field takes no key in insert and rings once a key", "abc", 1, true, {home, ch('x'), ch('y'), kEnter},
       "abc", 0, 2},
      {"after Del there is room again", "abc", 1, true, {home, del, ch('x'), kEnter}, "xbc", 0},
      {"insert shifts the rest right", "abcd ", 1, true, {home, right, ch('X'), kEnter}, "aXbcd", 0},
      {"overwrite replaces in place", "abcd ", 1, false, {home, right, ch('X'), kEnter}, "aXcd ", 0},
      {"Ctrl+U brings the text back and sits after it", "12 ", 0, false, {ch('9'), ch('8'), ch('\x15'), ch('7'), kEnter},
       "127", 0},
      {"Ctrl+Y clears the field", "abc", 1, false, {ch('\x19'), ch('z'), kEnter}, "z  ", 0},
      {"Backspace removes the character before the cursor", "ab  ", 1, false, {bs, kEnter}, "a   ", 0},
      {"Backspace at the start does nothing", "ab  ", 1, false, {home, bs, kEnter}, "ab  ", 0},
      {"Backspace at the end of a full field takes the one before the last", "abc", 1, false, {bs, kEnter}, "ac ", 0},
      {"Del at the end of a full field takes the last", "abc", 1, false, {del, kEnter}, "ab ", 0},
      {"End moves after the text and marks it touched", "ab  ", 0, false, {end, ch('c'), kEnter}, "abc ", 0},
      {"Left stops at the first position", "ab  ", 0, false, {left, left, ch('x'), kEnter}, "xb  ", 0},
      {"Right stops at the last position", "ab", 0, false, {right, right, right, del, kEnter}, "a ", 0},
      {"Tab is typed like any character", "ab", 0, false, {ch('\t'), kEnter}, "\t ", 0},
      {"Esc leaves the text as it was", "abc", 0, false, {ch('x'), kEsc}, "abc", 27},
      {"zero characters become blanks", std::string("a\0\0", 3), 1, false, {kEnter}, "a  ", 0},
      {"outside an input box F10 is ignored (and touches the full field)", "ab", 0, false,
       {sc(scan::kF10), ch('x'), kEnter}, "ab", 0, 1},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The insert toggle is set for every case, so one case's mode cannot carry into the next.
    setInsert(c.insert);
    for (PcKey k : c.keys) feed(k);
    std::string text = c.text;
    int touched = c.touched;
    // m.bells adds up over all cases, so only the difference made by this call is compared.
    const int bellsBefore = m.bells;
    p.fields.editField(5, 10, 0x70, text, touched);
    EXPECT_EQ(m.bells - bellsBefore, c.wantBells);
    EXPECT_EQ(text, c.want);
    EXPECT_EQ(p.status.lastExitKey, c.wantExitKey);
    EXPECT_EQ(p.windows.windowCount(), 0);
    // Checks that each case used exactly its own keys, so leftover keys cannot feed the next case.
    EXPECT_TRUE(allKeysTaken());
  }
}

TEST_F(FieldEditorTest, TouchedBecomesOneOnTypingOrAnExtendedKey) {
  struct Case {
    std::vector<PcKey> keys;
    int want;
  };
  // Enter alone leaves the text untouched, while either a typed character or an extended key such
  // as Home sets touched to 1.
  for (const Case& c : std::vector<Case>{{{kEnter}, 0}, {{ch('a'), kEnter}, 1}, {{sc(scan::kHome), kEnter}, 1}}) {
    for (PcKey k : c.keys) feed(k);
    std::string text = "ab";
    int touched = 0;
    p.fields.editField(5, 10, 0x70, text, touched);
    EXPECT_EQ(touched, c.want);
  }
}

TEST_F(FieldEditorTest, WidthOutsideOneToEightyShowsNothing) {
  const TextPage before = m.page;
  // Lengths 0 and 81 fall outside the widths of 1 to 80. Both calls must then return at once with
  // exit key -1, the text unchanged and input-box mode off.
  for (std::string text : {std::string(), std::string(81, 'x')}) {
    const std::string original = text;
    int touched = 0;
    p.fields.editField(5, 10, 0x70, text, touched);
    EXPECT_EQ(p.status.lastExitKey, -1);
    EXPECT_EQ(text, original);
    text = original;
    p.fields.inputBox(5, 10, "", text, touched, 0x70, 1, 1, 0);
    EXPECT_EQ(p.status.lastExitKey, -1);
    EXPECT_EQ(text, original);
    EXPECT_FALSE(p.fields.inputBoxMode);
  }
  expectSamePage(before, m.page);
}

// The callback plays the keyboard handler: on the second wait it turns insert on, as the delivered
// Ins key would. The start line is masked to its low five bits, and the BIOS row and column are
// made 1-based.
TEST_F(FieldEditorTest, TheCursorSitsAtTheFieldInTheShapeOfTheInsertMode) {
  struct Seen {
    int row, column, startLine, endLine;
    bool visible;
  };
  std::vector<Seen> seen;
  // The test plays the keyboard: Ins flips the toggle as it is delivered.
  feed(sc(scan::kRight));
  feed(sc(scan::kIns));
  feed(kEnter);
  std::string text = "abc ";
  int touched = 0;
  int waits = 0;
  m.onWait = [&](HeadlessMachine& hm) {
    const BiosData& b = hm.page.bios;
    seen.push_back({b.cursorRow + 1, b.cursorColumn + 1, b.cursorStartLine & 0x1F, b.cursorEndLine, b.cursorVisible()});
    if (++waits == 2) setInsert(true);
  };
  p.fields.editField(7, 20, 0x70, text, touched);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0].row, 7);
  EXPECT_EQ(seen[0].column, 20);
  EXPECT_EQ(seen[0].startLine, 0) << "a block while overwriting";
  EXPECT_EQ(seen[0].endLine, 7);
  EXPECT_TRUE(seen[0].visible);
  EXPECT_EQ(seen[1].column, 21);
  EXPECT_EQ(seen.back().startLine, 6) << "an underline while inserting";
  EXPECT_TRUE(m.page.bios.insertOn()) << "the field never writes the toggle";
}

// A zero byte counts as a blank, and touched 1 puts the cursor after "ab". The typed 'x' therefore
// shows as "abx " in the field's attribute before Esc.
TEST_F(FieldEditorTest, TheFieldShowsItsTextInItsAttributeAndGivesTheCellsBack) {
  patternPage();
  const TextPage before = m.page;
  std::string shown;
  int attr = 0;
  m.onWait = [&](HeadlessMachine&) {
    shown = textAt(3, 30, 4);
    attr = attrAt(3, 31);
  };
  keys({ch('x'), kEsc});
  std::string text = std::string("ab\0 ", 4);
  int touched = 1;
  p.fields.editField(3, 30, 0x4E, text, touched);
  EXPECT_EQ(shown, "abx ");
  EXPECT_EQ(attr, 0x4E);
  expectSamePage(before, m.page);
}

TEST_F(FieldEditorTest, ExtendedKeysEndAnInputBoxExceptTheEditingKeys) {
  struct Case {
    std::uint8_t scanCode;
    bool ends;
  };
  // Editing keys keep the box open, so those cases need an extra Enter to end it. Any other
  // extended key ends it, and its scan code becomes the exit key.
  const std::vector<Case> cases{{scan::kUp, true},    {scan::kDown, true},  {scan::kF9, true},   {scan::kF10, true},
                                {scan::kPgDn, true},  {scan::kF2, true},    {scan::kHome, false}, {scan::kLeft, false},
                                {scan::kRight, false}, {scan::kEnd, false}, {scan::kIns, false}, {scan::kDel, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.scanCode));
    keys({ch('7'), sc(c.scanCode)});
    if (!c.ends) feed(kEnter);
    std::string text = "1234";
    int touched = 0;
    bool modeDuring = false;
    m.onWait = [&](HeadlessMachine&) { modeDuring = p.fields.inputBoxMode; };
    p.fields.inputBox(12, 48, "", text, touched, 112, 0, 0, 0);
    EXPECT_TRUE(modeDuring);
    EXPECT_FALSE(p.fields.inputBoxMode);
    // Ending on an extended key still keeps the typed '7'. Only Esc restores the text, as the edit
    // cases show.
    EXPECT_EQ(p.status.lastExitKey, c.ends ? c.scanCode : 0);
    EXPECT_EQ(text.substr(0, 1), "7") << "the edited text is kept";
    EXPECT_EQ(p.windows.windowCount(), 0);
  }
}

TEST_F(FieldEditorTest, AnInputBoxIsAsWideAsItsTitlePlusTheFrame) {
  struct Case {
    const char* title;
    int fieldWidth;
  };
  // The titles are 30 and 23 characters long, and the field is exactly that wide. It sits one row
  // and one column inside the frame drawn at row 11, column 25.
  for (const Case& c : std::vector<Case>{{"[ Data Recording Sample Rate ]", 30}, {"[ Screen Refresh Rate ]", 23}}) {
    patternPage();
    const TextPage before = m.page;
    WindowRecord field;
    std::string topRow;
    m.onWait = [&](HeadlessMachine&) {
      ASSERT_EQ(p.windows.windowCount(), 2);
      field = p.windows.top();
      topRow = m.page.rowText(11);
    };
    keys({ch('4'), kEnter});
    std::string text = "  3";
    int touched = 0;
    p.fields.inputBox(11, 25, c.title, text, touched, 0x70, 1, 1, 1);
    EXPECT_EQ(field.width, c.fieldWidth);
    EXPECT_EQ(field.row, 12);
    EXPECT_EQ(field.column, 26);
    EXPECT_NE(topRow.find(c.title), std::string::npos);
    // The text was untouched, so '4' replaces it, and the result is padded with blanks to the
    // field width.
    EXPECT_EQ(text, "4" + std::string(static_cast<std::size_t>(c.fieldWidth) - 1, ' '));
    EXPECT_EQ(p.windows.windowCount(), 0);
    expectSamePage(before, m.page);
  }
}

// writeHelpScreen puts help screen 5 under home, and fieldHelpIndex picks it. rows[1] is from the
// wait while help is shown and waiting for Esc.
TEST_F(FieldEditorTest, F1ShowsTheFieldHelpScreenAndEditingGoesOn) {
  dialogtest::writeHelpScreen(home, 5);
  p.fields.fieldHelpIndex = 5;
  std::vector<std::string> rows;
  m.onWait = [&](HeadlessMachine&) { rows.push_back(textAt(10, 10, 5)); };
  keys({sc(scan::kF1), kEsc, ch('9'), kEnter});
  std::string text = "12 ";
  int touched = 0;
  p.fields.inputBox(3, 3, "", text, touched, 0x70, 0, 0, 0);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[1], "HELP5") << "help is on the screen while it waits for Esc";
  EXPECT_EQ(p.status.lastExitKey, 0);
  EXPECT_EQ(text, "92 ") << "F1 marks the field touched: the typed key overwrites instead of clearing the field";
}

// pair picks a word pair from kChoiceWords, choice is the starting highlight, and want is the
// value returned.
struct ChoiceCase {
  const char* name;
  int pair;
  int choice;
  std::vector<PcKey> keys;
  int want;
  int wantExitKey;
};

TEST_F(FieldEditorTest, ChoiceBoxAnswers) {
  const PcKey left = sc(scan::kLeft), right = sc(scan::kRight);
  // In pair 0 the left word is Yes and returns 1, while the right word No returns 0. Starting with
  // choice 1 highlights Yes. Esc returns 257 with exit key 27.
  const std::vector<ChoiceCase> cases{
      {"Enter takes the highlighted second word", 0, 1, {kEnter}, 1, 0},
      {"Right then Enter takes the first word", 0, 1, {right, kEnter}, 0, 0},
      {"Esc cancels", 0, 1, {kEsc}, 257, 27},
      {"choice 0 starts on the right word", 0, 0, {kEnter}, 0, 0},
      {"Y chooses Yes at once", 0, 0, {ch('y')}, 1, 0},
      {"N chooses No at once", 0, 1, {ch('N')}, 0, 0},
      {"space switches", 0, 1, {ch(' '), kEnter}, 0, 0},
      {"space switches back", 0, 1, {ch(' '), ch(' '), kEnter}, 1, 0},
      {"4 and 7 select the left word", 0, 0, {ch('4'), kEnter}, 1, 0},
      {"7 selects the left word", 0, 0, {ch('7'), kEnter}, 1, 0},
      {"6 selects the right word", 0, 1, {ch('6'), kEnter}, 0, 0},
      {"1 selects the right word", 0, 1, {ch('1'), kEnter}, 0, 0},
      {"Home and Left select the left word", 0, 0, {sc(scan::kHome), kEnter}, 1, 0},
      {"End selects the right word", 0, 1, {sc(scan::kEnd), kEnter}, 0, 0},
      {"Left selects the left word", 0, 0, {left, kEnter}, 1, 0},
      {"other keys change nothing", 0, 1, {ch('q'), sc(scan::kF5), kEnter}, 1, 0},
      {"O always chooses On", 2, 0, {ch('o')}, 1, 0},
      {"the last pair: R chooses Reset", 13, 1, {ch('r')}, 0, 0},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (PcKey k : c.keys) feed(k);
    // Preset to 99, so every case proves that choiceBox writes the exit key itself.
    p.status.lastExitKey = 99;
    const int got = p.fields.choiceBox(17, 32, c.pair, "Delete Sensor D?", c.choice, 112, 7, 2, 1);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(p.status.lastExitKey, c.wantExitKey);
    EXPECT_EQ(p.windows.windowCount(), 0);
  }
}

TEST_F(FieldEditorTest, ChoiceBoxLayoutAndWidths) {
  struct Case {
    std::string question;
    int width;
  };
  // Expected widths: 15 q's give 25, 16 q's and the real question give 20, and 30 q's give 34. The
  // height is always 4.
  for (const Case& c : std::vector<Case>{{std::string(15, 'q'), 25}, {std::string(16, 'q'), 20}, {"Delete Sensor D?", 20},
                                         {std::string(30, 'q'), 34}}) {
    patternPage();
    const TextPage before = m.page;
    WindowRecord box;
    std::string row2;
    int yesAttr = 0, noAttr = 0;
    m.onWait = [&](HeadlessMachine&) {
      box = p.windows.top();
      // rowText is 0-based, so the substring starting at box.column + 1 begins at the box's second
      // column. The attribute checks at +2 and +9 fall on "Yes" and "No".
      row2 = m.page.rowText(box.row + 2).substr(static_cast<std::size_t>(box.column + 1), 12);
      yesAttr = attrAt(box.row + 2, box.column + 2);
      noAttr = attrAt(box.row + 2, box.column + 9);
    };
    feed(kEsc);
    p.fields.choiceBox(17, 32, 0, c.question, 1, 0x70, 0x07, 2, 1);
    EXPECT_EQ(box.width, c.width);
    EXPECT_EQ(box.height, 4);
    EXPECT_EQ(row2, "Yes    No   ");
    // With choice 1, Yes is highlighted in 0x07 and No keeps the box attribute 0x70.
    EXPECT_EQ(yesAttr, 0x07);
    EXPECT_EQ(noAttr, 0x70);
    expectSamePage(before, m.page);
  }
}

// Each pair takes ten characters, two words of five, so pair n starts at 10n. Pair 11 begins at
// 110 and pair 13, the last, at 130, making 140 characters in all.
TEST(ChoiceWords, FourteenPairsOfFiveCharacters) {
  EXPECT_EQ(kChoiceWords.substr(0, 10), "No   Yes  ");
  EXPECT_EQ(kChoiceWords.substr(110, 10), "CloseOpen ");
  EXPECT_EQ(kChoiceWords.substr(130, 10), "ResetSet  ");
}

}  // namespace
}  // namespace vx
