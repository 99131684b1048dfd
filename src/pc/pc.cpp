// The common part of the machine layer: the video page, the BIOS state that
// does not belong to a display, the interrupt-vector slots, and the
// forwarding of every service to the layer, when one is installed, or else
// to the backend.
#include "pc/pc.h"

#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "pc/dosfile.h"
#include "pc/shell/shell.h"
#include "pc/teletype.h"

namespace qmx::pc {

namespace {

uint8_t video[2 * kVideoCells];
std::unique_ptr<Backend> installed;
// Over `installed`, so declared after it: destroyed first.
std::unique_ptr<Layer> layered;
int activePage = 0;
BreakHandler ctrlCVector = nullptr;
BreakHandler ctrlBreakVector = nullptr;
CriticalErrorHandler criticalErrorHandler = nullptr;
bool inCriticalError = false;
HangupHandler hangupHandler = nullptr;
TurnCounter turnCounter = nullptr;

Backend& machine() {
  if (!installed) throw std::logic_error("no machine backend installed");
  if (layered) return *layered;
  return *installed;
}

// Whether the host has a command interpreter, as the layer answers it when
// there is one (a replay answers what the recorded host had).
bool hostHasInterpreter() {
  machine();  // there is a host
  return layered ? layered->hostHasCommandInterpreter() : installed->hasCommandInterpreter();
}

// What a mode set leaves in video memory: blanks in light grey on black.
void blankVideoPage() {
  for (int i = 0; i < kVideoCells; ++i) {
    video[2 * i] = ' ';
    video[2 * i + 1] = 7;
  }
}

}  // namespace

uint8_t* videoMemory() { return video; }

void videoChanged(int first, int count) { machine().videoChanged(first, count); }

void biosSetMode(int mode) {
  blankVideoPage();
  activePage = 0;
  machine().setMode(mode);
  machine().videoChanged(0, kVideoCells);
}

void biosGetMode(int* mode, int* columns, int* page) {
  int current = machine().mode();
  if (mode) *mode = current;
  if (columns) *columns = (current == 0 || current == 1) ? 40 : 80;
  if (page) *page = activePage;
}

void biosSetPage(int page) { activePage = page; }

void biosSetCursorPos(int row, int column) { machine().setCursorPos(row, column); }

void biosGetCursor(int* row, int* column, int* startLine, int* endLine) {
  int r = 0, c = 0, start = 0, end = 0;
  machine().cursorPos(&r, &c);
  machine().cursorShape(&start, &end);
  if (row) *row = r;
  if (column) *column = c;
  if (startLine) *startLine = start;
  if (endLine) *endLine = end;
}

void biosSetCursorShape(int startLine, int endLine) { machine().setCursorShape(startLine, endLine); }

void biosSetBorder(int colour) { machine().setBorder(colour); }

uint16_t biosEquipment() {
  // One diskette drive (bit 0: drive A exists, though it never holds a
  // disk) and the start-up video mode in bits 4-5.
  return static_cast<uint16_t>(0x0001 | (machine().monochrome() ? 0x0030 : 0x0020));
}

uint16_t biosReadKey() { return machine().readKey(); }
bool biosKeyWaiting() { return machine().keyWaiting(); }

void speakerTone(int hz, int ms) { machine().tone(hz, ms); }
void delayMs(int ms) { machine().delay(ms); }
long clockSeconds() { return machine().clockSeconds(); }

BreakHandler getCtrlCVector() { return ctrlCVector; }
void setCtrlCVector(BreakHandler handler) { ctrlCVector = handler; }
BreakHandler getCtrlBreakVector() { return ctrlBreakVector; }
void setCtrlBreakVector(BreakHandler handler) { ctrlBreakVector = handler; }

void raiseCtrlC() {
  if (layered && layered->holdBreak(false)) return;
  if (BreakHandler handler = ctrlCVector) handler();
}

void raiseCtrlBreak() {
  if (layered && layered->holdBreak(true)) return;
  if (BreakHandler handler = ctrlBreakVector) handler();
}

CriticalErrorHandler getCriticalErrorHandler() { return criticalErrorHandler; }
void setCriticalErrorHandler(CriticalErrorHandler handler) { criticalErrorHandler = handler; }

void raiseCriticalError(int code, uint16_t ax) {
  CriticalErrorHandler handler = criticalErrorHandler;
  if (!handler || inCriticalError) return;
  if (layered) layered->noteCriticalError(code, ax);
  inCriticalError = true;
  try {
    handler(code, ax);
  } catch (...) {
    inCriticalError = false;
    throw;
  }
  inCriticalError = false;
}

bool insideCriticalError() { return inCriticalError; }

void setHangupHandler(HangupHandler handler) { hangupHandler = handler; }

bool hostEndsWithoutWarning() {
  if (!installed) return false;
  return layered ? layered->hostEndsWithoutWarning() : installed->endsWithoutWarning();
}

std::string runHangupHandler() {
  HangupHandler handler = hangupHandler;
  hangupHandler = nullptr;
  if (!handler) return std::string();
  if (layered) layered->noteHangup();
  return handler();
}

int dosOpen(const char* name) { return layered ? layered->fileOpen(name) : hostOpen(name); }
int dosCreate(const char* name) { return layered ? layered->fileCreate(name) : hostCreate(name); }
int dosRead(int handle, void* buffer, int count) {
  return layered ? layered->fileRead(handle, buffer, count) : hostRead(handle, buffer, count);
}
int dosWrite(int handle, const void* buffer, int count) {
  return layered ? layered->fileWrite(handle, buffer, count) : hostWrite(handle, buffer, count);
}
int dosCommit(int handle) { return layered ? layered->fileCommit(handle) : hostCommit(handle); }
int dosClose(int handle) { return layered ? layered->fileClose(handle) : hostClose(handle); }
int dosRename(const char* from, const char* to) {
  return layered ? layered->fileRename(from, to) : hostRename(from, to);
}
int dosCommitDirectory(const char* name) {
  return layered ? layered->fileCommitDirectory(name) : hostCommitDirectory(name);
}
int dosDelete(const char* name) { return layered ? layered->fileDelete(name) : hostDelete(name); }
int dosExtendedError() { return layered ? layered->fileExtendedError() : hostExtendedError(); }
int dosFindFiles(const char* pattern, std::vector<DosFileInfo>* found) {
  return layered ? layered->fileFindFiles(pattern, found) : hostFindFiles(pattern, found);
}

const char* dosGetEnv(const char* name) {
  if (!name) return nullptr;
  const bool comspec = std::string_view(name) == "COMSPEC";
  if (comspec && !hostHasInterpreter()) return kBuiltInShell;
  const char* value = machine().getEnv(name);
  if (value || !comspec) return value;
  // A POSIX host names its command interpreter SHELL, when it names one.
  value = machine().getEnv("SHELL");
  return value ? value : "/bin/sh";
}

// Straight to the backend, past the layer (see Backend::keyboardTo).
void seatsAre(const std::vector<Seat>& humans) {
  if (installed) installed->seatsAre(humans);
}
void keyboardTo(int slot, bool privateScreen) {
  if (installed) installed->keyboardTo(slot, privateScreen);
}

void setTurnCounter(TurnCounter counter) { turnCounter = counter; }
int currentGameTurn() { return turnCounter ? turnCounter() : 0; }

int dosExec(const char* program) {
  if (!program) return -1;
  if (hostHasInterpreter()) return machine().runProgram(program);
  // Without a host to hand the screen to, only the built-in interpreter runs.
  return std::string_view(program) == kBuiltInShell ? runBuiltInShell() : -1;
}

void writeStdout(const std::string& text) {
  if (hostHasInterpreter()) {
    machine().writeStdout(text);
  } else {
    teletypeWrite(text);
  }
}
void writeStderr(const std::string& text) { machine().writeStderr(text); }

void exitProgram(int status) {
  machine().exit(status);
  std::abort();  // a backend's exit never comes back
}

Backend* installBackend(std::unique_ptr<Backend> backend) {
  layered.reset();
  resetDosFileState();
  blankVideoPage();
  activePage = 0;
  ctrlCVector = nullptr;
  ctrlBreakVector = nullptr;
  criticalErrorHandler = nullptr;
  inCriticalError = false;
  hangupHandler = nullptr;
  installed = std::move(backend);
  if (installed) installed->videoChanged(0, kVideoCells);
  return installed.get();
}

Backend* backend() { return installed.get(); }

void installLayer(std::unique_ptr<Layer> layer) { layered = std::move(layer); }

}  // namespace qmx::pc
