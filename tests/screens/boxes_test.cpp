/*
 * Drives the game's dialogs with scripted keys on a headless machine and checks what they return,
 * what stays on the page and which tones sound. Some scripts finish the dialog, and scriptLeft()
 * then shows whether keys remain. Others run dry: runUntilWait catches the exception, and the
 * unfinished box stays on the page to be looked at. A test starts either the bare window library
 * or the whole screen with its panes. After an abandoned dialog the window state must be reset
 * before another start in the same test.
 */
#include "screens/boxes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "screens/fixture.h"
#include "window/vscreen.h"
#include "window/windows.h"

namespace qmx::test {
namespace {

using Boxes = ScreensTest;

TEST_F(Boxes, NewBoxIsMovedBackOntoTheScreenWithItsSizeKept) {
  struct Case {
    RECT interior;
    RECT outer;  // where the frame ends up
  };
  // The frame adds one cell on each side of the interior, and the page has rows 0 to 24 and
  // columns 0 to 79. In the first case the frame would span columns 59 to 91, so it moves 12 to
  // the left and ends up at 47 to 79. In the third it moves one row up and seven columns left.
  const Case cases[] = {
      {{5, 60, 5, 90}, {4, 47, 6, 79}},      // past the right edge: moved left
      {{20, 10, 26, 20}, {16, 9, 24, 21}},   // past the bottom: moved up
      {{22, 70, 24, 85}, {20, 62, 24, 79}},  // both
      {{5, 0, 5, 90}, {4, 0, 6, 79}},        // at column 0: not moved, cut by the screen
      {{0, 5, 30, 10}, {0, 4, 24, 11}},      // at row 0: not moved, cut by the screen
      {{3, 3, 4, 8}, {2, 2, 5, 9}},          // on the screen: unchanged
  };
  startLibrary();
  for (const Case& c : cases) {
    // Both bounds of the interior are inclusive, hence the + 1: columns 60 to 90 ask for 31.
    const int box = ESnew(c.interior.bottom - c.interior.top + 1, c.interior.right - c.interior.left + 1, c.interior,
                          "", kDialogFrameAttr, kDialogTextAttr);
    RECT outer;
    Wrect(VSwindow(box), &outer, 1);
    EXPECT_EQ(outer.top, c.outer.top) << c.interior.top << "," << c.interior.left;
    EXPECT_EQ(outer.left, c.outer.left) << c.interior.top << "," << c.interior.left;
    EXPECT_EQ(outer.bottom, c.outer.bottom) << c.interior.top << "," << c.interior.left;
    EXPECT_EQ(outer.right, c.outer.right) << c.interior.top << "," << c.interior.left;
    ESclose(box);
  }
}

// Text fields can leave the range at 0 to 0: it limits numeric fields only.
InputField makeField(const char* value, int maxLength, int numeric, int minimum = 0, int maximum = 0) {
  InputField field{};
  std::snprintf(field.title, sizeof field.title, " Test ");
  std::snprintf(field.prompt, sizeof field.prompt, "Value: ");
  std::snprintf(field.value, sizeof field.value, "%s", value);
  field.maxLength = static_cast<int16_t>(maxLength);
  field.numeric = static_cast<int16_t>(numeric);
  field.minimum = static_cast<int16_t>(minimum);
  field.maximum = static_cast<int16_t>(maximum);
  return field;
}

TEST_F(Boxes, InputFieldKeys) {
  const std::string full56(56, 'k');
  struct Case {
    const char* what;
    InputField field;
    std::string keys;
    int result;
    std::string value;
    int buzzes;
  };
  // With a maximum of 50, Enter on "51" buzzes once and keeps the dialog open; the 7 then replaces
  // the refused digits and the second Enter returns 1. Esc returns 0 and leaves the value as it
  // was at the call, whatever was typed. In a number a letter is dropped without a sound, but an
  // arrow buzzes.
  const Case cases[] = {
      {"Enter at once keeps the value", makeField("SAVE1", 56, 0), "{Enter}", 1, "SAVE1", 0},
      {"Enter at once on an empty number", makeField("", 4, 1, 0, 9999), "{Enter}", 1, "", 0},
      {"the first key replaces the value", makeField("OLD", 56, 0), "ab{Enter}", 1, "ab", 0},
      {"Backspace first does nothing", makeField("OLD", 56, 0), "{Backspace}{Enter}", 1, "OLD", 0},
      {"Backspace takes back the last key", makeField("", 56, 0), "abc{Backspace}d{Enter}", 1, "abd", 0},
      {"a number drops letters silently", makeField("", 4, 1, 0, 9999), "1x2{Enter}", 1, "12", 0},
      {"a number buzzes at an arrow", makeField("", 4, 1, 0, 9999), "{Up}5{Enter}", 1, "5", 1},
      {"a refused number starts afresh", makeField("", 4, 1, 0, 50), "51{Enter}7{Enter}", 1, "7", 1},
      {"a number below the range", makeField("", 4, 1, 5, 50), "3{Enter}{Esc}", 0, "", 1},
      {"a full field refuses more", makeField("", 56, 0), full56 + "x{Enter}", 1, full56, 1},
      {"empty text is refused", makeField("OLD", 56, 0), "x{Backspace}{Enter}{Esc}", 0, "OLD", 1},
      {"Esc keeps the value", makeField("OLD", 56, 0), "new{Esc}", 0, "OLD", 0},
      {"Alt-X answered NO goes back", makeField("", 56, 0), "a{Alt-X}n{Enter}b{Enter}", 1, "ab", 0},
  };
  startLibrary();
  for (const Case& c : cases) {
    machine->clearTones();
    machine->pushKeys(c.keys);
    // ESinput writes the answer into the field it is given, so each case works on a copy of its
    // constant table entry.
    InputField field = c.field;
    EXPECT_EQ(ESinput(&field), c.result) << c.what;
    EXPECT_EQ(std::string(field.value), c.value) << c.what;
    EXPECT_EQ(buzzes(), c.buzzes) << c.what;
    // A key left over would mean that the dialog ended too early, and it would also be read by the
    // next case.
    EXPECT_EQ(machine->scriptLeft(), 0u) << c.what;
  }
}

TEST_F(Boxes, InputFieldAfterARefusedNumber) {
  startScreen();
  InputField field = makeField("", 4, 1, 0, 12);
  std::snprintf(field.title, sizeof field.title, " Attack ");
  std::snprintf(field.prompt, sizeof field.prompt, "Number of ships to launch [%d-%d]: ", 0, 12);
  machine->pushKeys("99{Enter}");
  runUntilWait([&] { ESinput(&field); });
  EXPECT_TRUE(matchesGolden(*machine, "input_refused"));
  // The prompt becomes "Number of ships to launch [0-12]: ", 34 characters. It starts in column 2,
  // after the frame and one blank, and fills columns 2 to 35, so the field begins in column 36.
  int row = 0;
  int column = 0;
  machine->cursorPos(&row, &column);
  EXPECT_EQ(row, 23);
  EXPECT_EQ(column, 1 + 35);  // right after the prompt, at the start of the field
}

TEST_F(Boxes, YesNoKeys) {
  struct Case {
    int defaultAnswer;
    const char* keys;
    int result;
  };
  // A letter only sets the answer and Enter gives it, so the last letter wins in "yN{Enter}", and
  // other keys leave the default alone. In the Alt-X case the first n and Enter answer the quit
  // question, then y and Enter answer the one asked here.
  const Case cases[] = {
      {1, "{Enter}", 1},  {0, "{Enter}", 0},   {0, "x{Esc}{Up}{Enter}", 0},
      {0, "y{Enter}", 1}, {0, "Y{Enter}", 1},  {1, "n{Enter}", 0},
      {1, "N{Enter}", 0}, {0, "yN{Enter}", 0}, {0, "{Alt-X}n{Enter}y{Enter}", 1},
  };
  startLibrary();
  for (const Case& c : cases) {
    machine->pushKeys(c.keys);
    EXPECT_EQ(ESyesno(" Save Game ", "Save? ", c.defaultAnswer), c.result) << c.keys;
    EXPECT_EQ(machine->scriptLeft(), 0u) << c.keys;
  }
  // The tones are not cleared between the cases, so this single check covers the whole table: even
  // the ignored keys are silent.
  EXPECT_TRUE(machine->tones().empty());
}

TEST_F(Boxes, YesNoQuestion) {
  startScreen();
  machine->pushKeys("n");
  runUntilWait([] { ESyesno(" Quit Game ", "Are you sure? ", 1); });
  EXPECT_TRUE(matchesGolden(*machine, "yesno"));
}

TEST_F(Boxes, YesNoQuestionFillingTheLineStillAnswers) {
  startLibrary();
  // The question has 20 + 56 + 2 = 78 characters. The line inside the frame is 78 wide and starts
  // with a blank, so 77 characters fit and just the closing blank is lost.
  const std::string question = "Do you want to save " + std::string(56, 'S') + "? ";
  machine->pushKeys("n");
  runUntilWait([&] { ESyesno(" Save Game ", question.c_str(), 1); });
  // Neither answer nor cursor fit: the line shows the question only, cut at
  // the box's edge, and the cursor stays at the start of the line.
  EXPECT_EQ(machine->screenLines()[23], "│ " + question.substr(0, 77) + "│");
  int row = 0;
  int column = 0;
  machine->cursorPos(&row, &column);
  EXPECT_EQ(row, 23);
  EXPECT_EQ(column, 1);
  // The first question was abandoned at its key wait with the box still open, so the library
  // starts afresh before the same question is answered in full.
  resetWindowState();
  startLibrary();
  machine->pushKeys("y{Enter}");
  EXPECT_EQ(ESyesno(" Save Game ", question.c_str(), 0), 1);
}

// The galaxy is built with fog of war on, so Player 1 starts out knowing only the owners of his
// own systems, 0 and 4.
class Picker : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    buildGalaxy(1);
  }
};

TEST_F(Picker, Keys) {
  struct Case {
    int row, column;
    const char* keys;
    int result;
    int endRow, endColumn;
    int buzzes;
  };
  // The result is the index of the system under the marker, or -1 for Esc and for Enter on empty
  // space. The map has rows 0 to 17 and columns 0 to 18: Up and Left from (0, 0) lead to (17, 18),
  // and Down and Right from there lead back to (0, 0), where Canopus is system 4.
  const Case cases[] = {
      {2, 3, "{Enter}", 0, 2, 3, 0},          // on Achernor
      {2, 3, "{Right}{Enter}", -1, 2, 4, 0},  // empty space
      {2, 3, "{Esc}", -1, 2, 3, 0},
      {0, 0, "{Up}{Left}{Esc}", -1, 17, 18, 0},      // wrapping
      {17, 18, "{Down}{Right}{Enter}", 4, 0, 0, 0},  // wrapping onto Canopus
      {5, 5, "{PgUp}{Home}{Esc}", -1, 0, 0, 0},
      {5, 5, "{PgDn}{End}{PgDn}{End}{Esc}", -1, 17, 18, 0},  // no wrapping
      {5, 9, "{Right}x{F1}{Enter}", 1, 5, 10, 2},            // Adhara, after two refused keys
      {2, 3, "{Alt-X}n{Enter}{Enter}", 0, 2, 3, 1},          // NO to the quit question: one buzz
  };
  startLibrary();
  for (const Case& c : cases) {
    machine->clearTones();
    machine->pushKeys(c.keys);
    EXPECT_EQ(ESpick(15, c.row, c.column), c.result) << c.keys;
    EXPECT_EQ(mapCursorRow, c.endRow) << c.keys;
    EXPECT_EQ(mapCursorCol, c.endColumn) << c.keys;
    EXPECT_EQ(buzzes(), c.buzzes) << c.keys;
    EXPECT_NE(markerBox, -1) << "the marker stays open";
    // ESpick leaves its marker open on return, so it is closed here before the next case places
    // its own.
    ESunmark();
  }
}

TEST_F(Picker, OnASystemAndOnEmptySpace) {
  startScreen();
  ESmap(1);
  runUntilWait([] { ESpick(15, 2, 3); });
  EXPECT_TRUE(matchesGolden(*machine, "pick_system"));

  // The first pick never returned and its windows are still open; both states are cleared before
  // the screen is built again on the same machine.
  resetBoxesState();
  resetWindowState();
  startScreen();
  ESmap(1);
  // This moves from Achernor at (2, 3) to (3, 4), where there is no system.
  machine->pushKeys("{Down}{Right}");
  runUntilWait([] { ESpick(15, 2, 3); });
  EXPECT_TRUE(matchesGolden(*machine, "pick_empty"));
}

TEST_F(Boxes, MessageAndNoteStayUntilTheNextRefresh) {
  startLibrary();
  ESmessage("Player 1 is thinking ...", 2000, 0);
  EXPECT_EQ(machine->screenLines()[23].substr(0, 28), "│ Player 1 is thinking ...");
  ESnote("", "  hello  ", 10, 20, 100);
  // substr counts bytes, and a frame character takes three of them in UTF-8: 19 blanks, 3, the 9
  // characters of the text and 3 again make 34.
  EXPECT_EQ(machine->screenLines()[10].substr(0, 34), std::string(19, ' ') + "│  hello  │");
  ASSERT_EQ(machine->tones().size(), 2u);
  EXPECT_EQ(machine->tones()[0].hz, 2000);
  EXPECT_EQ(machine->tones()[1].hz, 100);
  // Closing a box empties its slot but does not repaint the page, so the text can still be read
  // until Wrefresh.
  for (VSCREEN* screen : vscreens) EXPECT_EQ(screen, nullptr) << "both boxes are closed";
  Wrefresh();
  EXPECT_EQ(machine->screenLines()[10], std::string(80, ' '));
  EXPECT_EQ(machine->screenLines()[23], std::string(80, ' '));
}

TEST_F(Boxes, PromptLineStaysUnderTheMarkerUntilEnded) {
  startLibrary();
  ESprompt(" Game Setup ", "Working ... please wait");
  ESmark(15, 17, 0);  // the marker's frame reaches row 20 only; the prompt keeps row 23
  Wrefresh();
  // Blanks in a title are drawn as frame line, which is why " Game Setup " is expected with
  // dashes.
  EXPECT_EQ(machine->screenLines()[22].substr(0, 18), "┌─Game─Setup");
  EXPECT_EQ(machine->screenLines()[23].substr(0, 27), "│ Working ... please wait");
  ESunmark();
  ESendprompt();
  Wrefresh();
  EXPECT_EQ(machine->screenLines()[23], std::string(80, ' '));
  EXPECT_EQ(promptBox, -1);
}

TEST_F(Boxes, MessageWithWaitTakesOneKey) {
  startLibrary();
  machine->pushKeys("{Esc}x");
  ESmessage("No ships available!", 100, 1);
  // Any key will do, even Esc, and just one is taken: the x is still in the script.
  EXPECT_EQ(machine->scriptLeft(), 1u);
  EXPECT_EQ(buzzes(), 1);
}

TEST_F(Boxes, AltXAnsweredNoHandsTheKeyOn) {
  startLibrary();
  // A second Alt-X while the question is open does not ask again.
  machine->pushKeys("{Alt-X}{Alt-X}n{Enter}");
  EXPECT_EQ(ESgetkey(), kKeyAltX);
  EXPECT_EQ(machine->scriptLeft(), 0u);
  for (VSCREEN* screen : vscreens) EXPECT_EQ(screen, nullptr);
}

TEST_F(Boxes, AltXAnsweredYesAtTheTitleBoxEndsTheProgram) {
  // Without a game in place the check for a null systems[0] at the end would prove nothing.
  buildGalaxy(0);
  machine->pushKeys("{Alt-X}y{Enter}");
  // On the headless machine the end of the program arrives as a ProgramExit exception, so the page
  // and the globals can still be examined afterwards.
  try {
    ESbegin();
    FAIL() << "the program did not end";
  } catch (const pc::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 0);
  }
  for (const std::string& line : machine->screenLines()) EXPECT_EQ(line, std::string(80, ' '));
  EXPECT_EQ(systems[0], nullptr) << "the game is released";
}

}  // namespace
}  // namespace qmx::test
