/*
 * Tests the key scripts that feed the headless keyboard. A script is parsed whole when pushed, and
 * its events are then taken in order by the BIOS key calls. Break events give no key but run a
 * vector when they are reached, and reading past the end throws with a picture of the screen,
 * where a real machine would wait.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "pc/headless.h"

namespace qmx::pc {
namespace {

struct NamedKey {
  const char* script;
  // Scan code in the high byte, character in the low one, which is 0 for keys without a character:
  // {Enter} is scan code 1C with character 0D.
  uint16_t key;
};

TEST(KeyScript, NamesGiveTheKeyboardBiosPairs) {
  // A, Ctrl-A and Alt-A share scan code 1E and differ in the low byte: 61 for a, 01 and 00. An
  // opening brace is doubled to stand for itself; a closing one is not.
  const NamedKey cases[] = {
      {"{Enter}", 0x1C0D},
      {"{Esc}", 0x011B},
      {"{Tab}", 0x0F09},
      {"{Shift-Tab}", 0x0F00},
      {"{Backspace}", 0x0E08},
      {"{Space}", 0x3920},
      {"{Up}", 0x4800},
      {"{Down}", 0x5000},
      {"{Left}", 0x4B00},
      {"{Right}", 0x4D00},
      {"{Home}", 0x4700},
      {"{End}", 0x4F00},
      {"{PgUp}", 0x4900},
      {"{PgDn}", 0x5100},
      {"{Ins}", 0x5200},
      {"{Del}", 0x5300},
      {"{F1}", 0x3B00},
      {"{F10}", 0x4400},
      {"{Shift-F1}", 0x5400},
      {"{Shift-F10}", 0x5D00},
      {"{Ctrl-F1}", 0x5E00},
      {"{Ctrl-F10}", 0x6700},
      {"{Alt-F1}", 0x6800},
      {"{Alt-F10}", 0x7100},
      {"{Alt-A}", 0x1E00},
      {"{Alt-Q}", 0x1000},
      {"{Alt-X}", 0x2D00},
      {"{Alt-M}", 0x3200},
      {"{Alt-1}", 0x7800},
      {"{Alt-9}", 0x8000},
      {"{Alt-0}", 0x8100},
      {"{Ctrl-A}", 0x1E01},
      {"{Ctrl-Z}", 0x2C1A},
      {"{Ctrl-Left}", 0x7300},
      {"{Ctrl-Right}", 0x7400},
      {"{Ctrl-Home}", 0x7700},
      {"{Ctrl-End}", 0x7500},
      {"{Ctrl-PgUp}", 0x8400},
      {"{Ctrl-PgDn}", 0x7600},
      {"{Keypad-Plus}", 0x4E2B},
      {"{Keypad-Minus}", 0x4A2D},
      {"{Keypad-Star}", 0x372A},
      {"{Keypad-5}", 0x4C00},
      {"{alt-x}", 0x2D00},
      {"a", 0x1E61},
      {"Z", 0x2C5A},
      {"5", 0x0635},
      {"0", 0x0B30},
      {" ", 0x3920},
      {"?", 0x353F},
      {"-", 0x0C2D},
      {"{{", 0x1A7B},
      {"}", 0x1B7D},
      {"\\", 0x2B5C},
      {":", 0x273A},
      {".", 0x342E},
  };
  HeadlessBackend* machine = installHeadless();
  for (const NamedKey& c : cases) {
    machine->pushKeys(c.script);
    // Each script must give exactly one event; the read below takes it, so the next case starts
    // with an empty queue.
    ASSERT_EQ(machine->scriptLeft(), 1u) << c.script;
    EXPECT_EQ(biosReadKey(), c.key) << c.script;
  }
}

TEST(KeyScript, BadScriptsAreRefusedWhole) {
  HeadlessBackend* machine = installHeadless();
  // Some of these begin with good keys, such as the a and b before {Enterr}; not even those may be
  // queued.
  for (const char* bad : {"ab{Enterr}", "{F11}", "{F0}", "{Alt-}", "{Ctrl-1}", "x{Enter", "tab\there"}) {
    EXPECT_THROW(machine->pushKeys(bad), std::invalid_argument) << bad;
    EXPECT_EQ(machine->scriptLeft(), 0u) << bad;
  }
}

TEST(KeyScript, RunningOutShowsTheScreenInsteadOfWaiting) {
  HeadlessBackend* machine = installHeadless();
  uint8_t* page = videoMemory();
  for (char c : std::string("READY?")) {
    // The index stays the same while page moves on by one cell, so the text runs to the right from
    // row 3, column 10.
    page[2 * (3 * kVideoCols + 10)] = static_cast<uint8_t>(c);
    page += 2;
  }
  machine->pushKeys("y");
  EXPECT_TRUE(biosKeyWaiting());
  EXPECT_TRUE(biosKeyWaiting());  // looking takes nothing
  EXPECT_EQ(biosReadKey(), 0x1579);
  EXPECT_FALSE(biosKeyWaiting());
  try {
    biosReadKey();
    FAIL() << "no exception";
  } catch (const KeyScriptExhausted& e) {
    std::string message = e.what();
    EXPECT_NE(message.find("ran out"), std::string::npos);
    // The full row as shown: 10 blanks, the 6 characters and 64 blanks make 80.
    EXPECT_NE(message.find("\n          READY?" + std::string(64, ' ') + "\n"), std::string::npos);
  }
}

// Global because the vector lambdas capture nothing; the test resets both before use.
int ctrlCCount = 0;
int ctrlBreakCount = 0;

TEST(KeyScript, BreakEventsRunTheVectorsWhenReached) {
  HeadlessBackend* machine = installHeadless();
  ctrlCCount = ctrlBreakCount = 0;
  setCtrlCVector([] { ++ctrlCCount; });
  setCtrlBreakVector([] { ++ctrlBreakCount; });
  machine->pushKeys("x{Ctrl-Break}y{Ctrl-C}");
  EXPECT_EQ(biosReadKey(), 0x2D78);
  // Reading x stops short of the break behind it, so the vector has not run yet.
  EXPECT_EQ(ctrlBreakCount, 0);
  EXPECT_TRUE(biosKeyWaiting());  // reaches the break on the way to y
  EXPECT_EQ(ctrlBreakCount, 1);
  EXPECT_EQ(biosReadKey(), 0x1579);
  // No key follows the Ctrl-C, so this read runs its vector and then finds the script at its end.
  EXPECT_THROW(biosReadKey(), KeyScriptExhausted);
  EXPECT_EQ(ctrlCCount, 1);
  EXPECT_EQ(ctrlBreakCount, 1);

  // A new machine starts with empty vector slots; an event then does nothing.
  machine = installHeadless();
  EXPECT_EQ(getCtrlCVector(), nullptr);
  EXPECT_EQ(getCtrlBreakVector(), nullptr);
  machine->pushKeys("{Ctrl-Break}");
  // The event is used up without a vector to run, and no key is left behind it.
  EXPECT_FALSE(biosKeyWaiting());
  EXPECT_EQ(ctrlBreakCount, 1);
}

}  // namespace
}  // namespace qmx::pc
