/*
 * Checks the lowest layer of the window library: key codes, cursor shapes, video modes and the
 * fatal error exit. Keys go from a script into the machine's queue; Wrawkey hands them out in raw
 * halves, and Wgetkey gives finished codes. The cursor tests depend on call order, because the
 * first shape change records the shape to return to later.
 */
#include "fixture.h"

namespace qmx::test {
namespace {

class VideoTest : public WindowTest {
 protected:
  // No Winit, so the tests themselves make the first cursor change and set the video mode.
  void SetUp() override { start({}, false); }

  // Returns the first key of the script that has a code; those before it are dropped with a beep.
  int keyFrom(const char* script) {
    machine->pushKeys(script);
    return Wgetkey();
  }
};

TEST_F(VideoTest, KeysGiveTheirCodes) {
  const struct {
    const char* script;
    // Alt letters run on alphabetically from 371, so Alt-Q, 16 places after A, is 387. Function
    // keys come in tens: plain from 331, shifted from 341, and Alt from 361, right after Ctrl-F10.
    int code;
  } cases[] = {
      {"{Enter}", 13},      {"{Esc}", 27},           {"{Backspace}", 8},
      {"{Tab}", 9},         {"{Ctrl-A}", 1},         {"a", 'a'},
      {"Z", 'Z'},           {"{Shift-Tab}", 315},    {"{Alt-Q}", 387},
      {"{Alt-P}", 386},     {"{Alt-A}", 371},        {"{Alt-L}", 382},
      {"{Alt-Z}", 396},     {"{Alt-X}", 394},        {"{Alt-M}", 383},
      {"{F1}", 331},        {"{F10}", 340},          {"{Shift-F1}", 341},
      {"{Ctrl-F10}", 360},  {"{Alt-F1}", 361},       {"{Alt-F10}", 370},
      {"{Up}", 301},        {"{Down}", 302},         {"{Right}", 303},
      {"{Left}", 304},      {"{PgUp}", 305},         {"{PgDn}", 306},
      {"{Home}", 307},      {"{End}", 308},          {"{Ins}", 312},
      {"{Del}", 127},       {"{Keypad-Minus}", 325}, {"{Keypad-Plus}", 326},
      {"{Ctrl-Left}", 313}, {"{Ctrl-Right}", 314},   {"{Ctrl-End}", 310},
      {"{Ctrl-Home}", 309},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keyFrom(c.script), c.code) << c.script;
    // Both halves of an extended key must be used up, or the rest would be taken for part of the
    // next key.
    EXPECT_EQ(pendingScan, 0) << c.script;
  }
  EXPECT_TRUE(machine->tones().empty());
}

TEST_F(VideoTest, KeysWithoutCodeBeepAndAreDropped) {
  // Keypad * counts as extended whatever Num Lock says; the others have no
  // code in the table, or a scan code beyond it.
  EXPECT_EQ(keyFrom("{Keypad-Star}{Keypad-5}{Ctrl-PgDn}{Alt-1}{Ctrl-PgUp}x"), 'x');
  // One beep for each of the five dropped keys and none for the x. The ASSERT stops here if the
  // count is wrong.
  ASSERT_EQ(machine->tones().size(), 5u);
  for (const auto& tone : machine->tones()) {
    EXPECT_EQ(tone.hz, 2000);
    EXPECT_EQ(tone.ms, 100);
  }
}

TEST_F(VideoTest, ExtendedKeyWaitsHalfReadInPendingScan) {
  machine->pushKeys("{Up}");
  // An extended key reads as 0 first; its scan code, 48h for Up, follows on the next call.
  EXPECT_EQ(Wrawkey(), 0);
  EXPECT_EQ(pendingScan, 0x48);
  EXPECT_EQ(Wkeywaiting(), 1);  // only the pending half is left
  EXPECT_EQ(Wrawkey(), 0x48);
  EXPECT_EQ(pendingScan, 0);
  EXPECT_EQ(Wkeywaiting(), 0);
}

TEST_F(VideoTest, FirstCursorShapeChangeRecordsTheStartUpShape) {
  // A start line of -1 asks for the recorded shape. As the first change it also does the
  // recording, so the cursor stays at 6 to 7.
  Wcurshape(-1, 0);
  EXPECT_EQ(cursorDefaultStart, 6);
  EXPECT_EQ(cursorDefaultEnd, 7);
  int start = 0, end = 0;
  pc::biosGetCursor(nullptr, nullptr, &start, &end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 7);

  Wcurshape(32, 0);
  Wcurshape(1, 2);
  EXPECT_EQ(cursorDefaultStart, 6);  // recorded once only
  Wcurshape(-1, 0);
  pc::biosGetCursor(nullptr, nullptr, &start, &end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 7);
}

TEST_F(VideoTest, MonochromeAdapterReportingColourShapeMeansMonoShape) {
  start({.monochrome = true}, false);
  // Set before any Wcurshape call, so this is the shape the first change finds. It records 11 to
  // 12 in its place.
  pc::biosSetCursorShape(6, 7);
  Wcurshape(32, 0);
  EXPECT_EQ(cursorDefaultStart, 11);
  EXPECT_EQ(cursorDefaultEnd, 12);
  EXPECT_EQ(Wismono(), 1);
}

TEST_F(VideoTest, VideoInitPutsColourAdaptersInMode3AndHidesTheCursor) {
  pc::biosSetMode(1);  // 40 columns
  Wvideoinit();
  int mode = 0, startLine = 0, endLine = 0;
  Wgetmode(&mode, nullptr, nullptr);
  EXPECT_EQ(mode, 3);
  pc::biosGetCursor(nullptr, nullptr, &startLine, &endLine);
  EXPECT_EQ(startLine, 32);
  EXPECT_EQ(endLine, 0);
  // The default was recorded before the cursor was hidden; otherwise it would be 32.
  EXPECT_EQ(cursorDefaultStart, 6);
  EXPECT_EQ(Wismono(), 0);

  start({.monochrome = true}, false);
  Wvideoinit();
  Wgetmode(&mode, nullptr, nullptr);
  // A monochrome adapter stays in mode 7 and is not put into mode 3.
  EXPECT_EQ(mode, 7);
}

// Kept outside the fixture because the handler is a plain function and has no object to count in.
int shutdownCalls = 0;
void countShutdown() { ++shutdownCalls; }

TEST_F(VideoTest, ErrorShutsDownPrintsAndExitsWithStatus1) {
  shutdownCalls = 0;
  WsetShutdown(countShutdown);
  // Caught by hand, not with EXPECT_THROW, so that the exit status can be checked.
  try {
    Werror("too many windows");
    FAIL() << "Werror returned";
  } catch (const pc::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 1);
  }
  // Takes the handler out again, so the second Werror below exits without calling it and the count
  // stays at 1.
  WsetShutdown(nullptr);
  EXPECT_EQ(shutdownCalls, 1);
  EXPECT_EQ(machine->stderrText(), "ERROR: too many windows\n");

  EXPECT_THROW(Werror("x"), pc::ProgramExit);  // nothing registered: nothing called
  EXPECT_EQ(shutdownCalls, 1);
}

}  // namespace
}  // namespace qmx::test
