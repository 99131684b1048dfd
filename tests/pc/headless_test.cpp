/*
 * Checks the headless machine itself, on which the other tests rely. Each test installs its own,
 * drives it through the global BIOS and DOS-style calls, and reads the outcome back through the
 * backend pointer: screen text, attributes, tones, programs run, output and exit status. Time is
 * virtual and advances only by the tones and delays asked for in the test that measures it.
 */
#include "pc/headless.h"

#include <gtest/gtest.h>

#include "pc/videobios.h"

namespace qmx::pc {
namespace {

TEST(Headless, PageReadsBackAsCodePage437TextAndHexAttributes) {
  HeadlessBackend* machine = installHeadless();
  EXPECT_EQ(machine->screenLines(), std::vector<std::string>(25, std::string(80, ' ')));
  std::string grey;
  // Two hex digits for each of 80 cells: grey on black, 160 characters a line.
  for (int i = 0; i < 80; ++i) grey += "07";
  EXPECT_EQ(machine->attributeLines(), std::vector<std::string>(25, grey));
  uint8_t* page = videoMemory();
  page[0] = 0xC9;  // double top-left corner
  page[1] = 0x1F;
  // A cell is two bytes, character then attribute, at 2 * (row * 80 + column); the last one starts
  // at byte 3998.
  page[2 * (24 * 80 + 79)] = 'Z';
  page[2 * (24 * 80 + 79) + 1] = 0xCE;
  std::vector<std::string> lines = machine->screenLines();
  EXPECT_EQ(lines[0], "\u2554" + std::string(79, ' '));
  EXPECT_EQ(lines[24], std::string(79, ' ') + "Z");
  EXPECT_EQ(machine->attributeLines()[0].substr(0, 6), "1F0707");
  // At two digits a cell, offset 156 is where column 78 begins, so this takes the last two cells.
  EXPECT_EQ(machine->attributeLines()[24].substr(156), "07CE");
  EXPECT_EQ(machine->charAt(24, 79), 'Z');
  EXPECT_EQ(machine->attrAt(0, 0), 0x1F);
  // The whole screen is the lines joined by newlines, with none after the last.
  EXPECT_EQ(machine->screenText(), [&] {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    text.pop_back();
    return text;
  }());

  // A mode set blanks the page, homes the cursor and gives it the mode's shape.
  biosSetCursorPos(5, 6);
  // These settings all differ from what the mode set has to leave behind, so the check below
  // cannot pass by leftovers.
  biosSetCursorShape(32, 0);
  biosSetPage(1);
  biosSetMode(3);
  EXPECT_EQ(machine->charAt(0, 0), ' ');
  EXPECT_EQ(machine->attrAt(0, 0), 7);
  int mode, columns, pageNo, row, col, start, end;
  biosGetMode(&mode, &columns, &pageNo);
  biosGetCursor(&row, &col, &start, &end);
  EXPECT_EQ((std::vector<int>{mode, columns, pageNo, row, col, start, end}), (std::vector<int>{3, 80, 0, 0, 0, 6, 7}));
}

TEST(Headless, AdapterFollowsTheOptions) {
  installHeadless();
  // Bits 4 and 5 of the equipment word give the initial video mode: 0x20 is 80-column colour, 0x30
  // monochrome.
  EXPECT_EQ(biosEquipment() & 0x30, 0x20);
  HeadlessBackend* machine = installHeadless({.monochrome = true});
  EXPECT_EQ(biosEquipment() & 0x30, 0x30);
  int mode = 0, start = 0, end = 0;
  biosGetMode(&mode, nullptr, nullptr);
  biosGetCursor(nullptr, nullptr, &start, &end);
  EXPECT_EQ(mode, 7);
  EXPECT_EQ(start, 11);
  EXPECT_EQ(end, 12);
  biosSetBorder(4);
  EXPECT_EQ(machine->border(), 4);
}

// The adapter is the machine's: every BIOS call that sets it tells the
// backend once what changed, so that a backend that keeps a picture (the
// window, the page) draws it again.
TEST(Headless, BackendHearsOfEveryAdapterChange) {
  struct Watcher : HeadlessBackend {
    void adapterChanged(AdapterChange what) override { heard.push_back(what); }
    std::vector<AdapterChange> heard;
  };
  auto* machine = static_cast<Watcher*>(installBackend(std::make_unique<Watcher>()));
  biosSetCursorPos(3, 4);
  biosSetCursorShape(32, 0);
  // Page 0 is already the one shown, so this call reports nothing: five calls give four changes.
  biosSetPage(0);
  biosSetBorder(1);
  biosSetMode(7);
  EXPECT_EQ(machine->heard, (std::vector<AdapterChange>{AdapterChange::Cursor, AdapterChange::Cursor,
                                                        AdapterChange::Border, AdapterChange::Mode}));
  EXPECT_EQ(videoAdapter().mode, 7);
  EXPECT_EQ(videoAdapter().cursorStart, 11);
  // The border set before the mode change is still there after it.
  EXPECT_EQ(videoAdapter().border, 1);
}

TEST(Headless, TonesAndDelaysRunOnAVirtualClock) {
  HeadlessBackend* machine = installHeadless({.clockSeconds = 86399});
  EXPECT_EQ(clockSeconds(), 86399);
  machine->setClock(12);
  EXPECT_EQ(clockSeconds(), 12);
  speakerTone(2000, 100);
  delayMs(50);
  speakerTone(100, 100);
  ASSERT_EQ(machine->tones().size(), 2u);
  EXPECT_EQ(machine->tones()[0].hz, 2000);
  EXPECT_EQ(machine->tones()[1].hz, 100);
  EXPECT_EQ(machine->tones()[1].ms, 100);
  // 100 + 50 + 100: the delay moves the clock as the tones do but is not recorded as a tone.
  EXPECT_EQ(machine->elapsedMs(), 250);
  machine->clearTones();
  EXPECT_TRUE(machine->tones().empty());
  // Clearing the tones does not turn the clock back.
  EXPECT_EQ(machine->elapsedMs(), 250);
}

TEST(Headless, EnvironmentAndChildProgramsAreTheBackendsOwn) {
  HeadlessBackend* machine = installHeadless();
  EXPECT_STREQ(dosGetEnv("COMSPEC"), "/bin/sh");
  EXPECT_EQ(dosGetEnv("PATH"), nullptr);  // never the host's
  machine->setEnv("COMSPEC", "/usr/bin/zsh");
  EXPECT_STREQ(dosGetEnv("COMSPEC"), "/usr/bin/zsh");
  machine->unsetEnv("COMSPEC");
  EXPECT_STREQ(dosGetEnv("COMSPEC"), "/bin/sh");
  machine->setEnv("SHELL", "/bin/bash");
  // With COMSPEC unset, SHELL is used in its place, and /bin/sh only when neither is set.
  EXPECT_STREQ(dosGetEnv("COMSPEC"), "/bin/bash");

  EXPECT_EQ(dosExec("/bin/sh"), 0);
  machine->setProgramResult(-1);
  EXPECT_EQ(dosExec("/no/shell"), -1);
  // A program is recorded even when its run is set to fail.
  EXPECT_EQ(machine->programsRun(), (std::vector<std::string>{"/bin/sh", "/no/shell"}));
}

TEST(Headless, ExitIsRecordedAndEndsTheRunWithProgramExit) {
  HeadlessBackend* machine = installHeadless();
  // -1 means that the program has not exited yet.
  EXPECT_EQ(machine->exitStatus(), -1);
  writeStdout("Type EXIT");
  writeStderr("ERROR: EFsystem\n");
  // exitProgram leaves by an exception and does not end the process, so the test can go on to look
  // at the machine; FAIL catches a plain return.
  try {
    exitProgram(1);
    FAIL() << "exitProgram returned";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_EQ(machine->exitStatus(), 1);
  EXPECT_EQ(machine->stdoutText(), "Type EXIT");
  EXPECT_EQ(machine->stderrText(), "ERROR: EFsystem\n");
}

// The file layer never asks for a fault in these requests: one injected
// there would wait for ever instead of failing the request a test means.
TEST(Headless, FaultsOnlyWhereTheFileLayerAsksForThem) {
  HeadlessBackend* machine = installHeadless();
  for (FileRequest request : {FileRequest::Delete, FileRequest::ExtendedError, FileRequest::FindFiles}) {
    EXPECT_THROW(machine->injectFault(request, kDosWriteFault), std::invalid_argument);
  }
}

}  // namespace
}  // namespace qmx::pc
