// The critical-error box as the DOS file layer raises it, once per failure.
#include "game/handlers.h"

#include <gtest/gtest.h>

#include <string>

#include "game/state.h"
#include "pc/pc.h"
#include "screens/fixture.h"

namespace qmx::test {
namespace {

class Handlers : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    pc::setCriticalErrorHandler(EMdiskerror);
  }
};

TEST_F(Handlers, DriveWithoutDiskShowsItsBoxOverTheGame) {
  buildGalaxy(0);
  startScreen();
  machine->clearTones();
  runUntilWait([] { pc::dosOpen("a:\\saves\\war.qmx"); });
  EXPECT_TRUE(matchesGolden(*machine, "handlers_drive_a"));
  ASSERT_EQ(machine->tones().size(), 1u);
  EXPECT_EQ(machine->tones()[0].hz, 100);
  EXPECT_EQ(machine->tones()[0].ms, 100);
}

TEST_F(Handlers, BoxTitleAndTextFollowTheErrorAndItsPlace) {
  struct Case {
    int code;
    uint16_t ax;
    std::string frame;  // the top edge up to the title's end
    std::string text;   // the box's row, frame included
  };
  const Case cases[] = {
      {5, 2, "┌─Error─on─Drive─C─", "│ Bad drive-request structure length │"},
      {0, 1, "┌─Error─on─Drive─B─", "│ Disk is write-protected            │"},
      {2, 0x8000 | 3, "┌─Hardware─Error─", "│ Drive not ready                    │"},
      {13, 0, "┌─Error─on─Drive─A─", "│ Unknown error                      │"},
      {-1, 0, "┌─Error─on─Drive─A─", "│ Unknown error                      │"},
  };
  startLibrary();
  for (const Case& c : cases) {
    diskErrorSeen = 0;
    runUntilWait([&] { EMdiskerror(c.code, c.ax); });
    const std::vector<std::string> lines = machine->screenLines();
    EXPECT_EQ(lines[10].substr(21, c.frame.size()), c.frame) << c.code;
    EXPECT_EQ(lines[11].substr(21, c.text.size()), c.text) << c.code;
    resetWindowState();
    startLibrary();
  }
}

TEST_F(Handlers, OnlyTheFirstOfTwoErrorsShowsItsBoxAndAltXDoesNotAskToQuit) {
  startLibrary();
  machine->pushKeys("{Alt-X}");
  EXPECT_EQ(pc::dosOpen("A:\\ONE.QMX"), -1);
  EXPECT_EQ(machine->scriptLeft(), 0u) << "any key, Alt-X too, closes the box";
  EXPECT_EQ(diskErrorSeen, 1);
  // No key is left: a second box would end the test waiting for one.
  EXPECT_EQ(pc::dosCreate("A:\\TWO.QMX"), -1);
  EXPECT_EQ(machine->tones().size(), 1u);
  EXPECT_EQ(diskErrorSeen, 1);
}

}  // namespace
}  // namespace qmx::test
