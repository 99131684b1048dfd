// The common part of the machine layer: the video page, the adapter's BIOS
// state, the interrupt-vector slots, and the forwarding of every service to
// the layer, when one is installed, or else to the backend.
#include "pc/pc.h"

#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "pc/dosfile.h"
#include "pc/shell/shell.h"
#include "pc/teletype.h"
#include "pc/videobios.h"

namespace qmx::pc {

namespace {

uint8_t video[2 * kVideoCells];
std::unique_ptr<Backend> installed;
// Over `installed`, so declared after it: destroyed first.
std::unique_ptr<Layer> layered;
VideoBiosState adapter;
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

// A DOS file request, to the layer when there is one.
int fileRequest(const FileCall& call) { return layered ? layered->fileRequest(call) : hostFileRequest(call); }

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
  adapter.setMode(mode);
  machine().adapterChanged(AdapterChange::Mode);
  machine().videoChanged(0, kVideoCells);
}

void biosGetMode(int* mode, int* columns, int* page) {
  if (mode) *mode = adapter.mode;
  if (columns) *columns = (adapter.mode == 0 || adapter.mode == 1) ? 40 : 80;
  if (page) *page = adapter.page;
}

// The page is remembered, not shown: the program draws on page 0 only.
void biosSetPage(int page) { adapter.page = page; }

void biosSetCursorPos(int row, int column) {
  adapter.cursorRow = row;
  adapter.cursorColumn = column;
  machine().adapterChanged(AdapterChange::Cursor);
}

void biosGetCursor(int* row, int* column, int* startLine, int* endLine) {
  if (row) *row = adapter.cursorRow;
  if (column) *column = adapter.cursorColumn;
  if (startLine) *startLine = adapter.cursorStart;
  if (endLine) *endLine = adapter.cursorEnd;
}

void biosSetCursorShape(int startLine, int endLine) {
  adapter.cursorStart = startLine;
  adapter.cursorEnd = endLine;
  machine().adapterChanged(AdapterChange::Cursor);
}

void biosSetBorder(int colour) {
  adapter.border = colour;
  machine().adapterChanged(AdapterChange::Border);
}

const VideoBiosState& videoAdapter() { return adapter; }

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

int hostFileRequest(const FileCall& call) {
  switch (call.request) {
    case FileRequest::Open:
      return hostOpen(call.name);
    case FileRequest::Create:
      return hostCreate(call.name);
    case FileRequest::Read:
      return hostRead(call.handle, call.readInto, call.count);
    case FileRequest::Write:
      return hostWrite(call.handle, call.writeFrom, call.count);
    case FileRequest::Close:
      return hostClose(call.handle);
    case FileRequest::Rename:
      return hostRename(call.name, call.target);
    case FileRequest::Delete:
      return hostDelete(call.name);
    case FileRequest::Commit:
      return hostCommit(call.handle);
    case FileRequest::CommitDirectory:
      return hostCommitDirectory(call.name);
    case FileRequest::ExtendedError:
      return hostExtendedError();
    case FileRequest::FindFiles:
      return hostFindFiles(call.name, call.found);
  }
  return -1;
}

int dosOpen(const char* name) { return fileRequest({.request = FileRequest::Open, .name = name}); }
int dosCreate(const char* name) { return fileRequest({.request = FileRequest::Create, .name = name}); }
int dosRead(int handle, void* buffer, int count) {
  return fileRequest({.request = FileRequest::Read, .handle = handle, .count = count, .readInto = buffer});
}
int dosWrite(int handle, const void* buffer, int count) {
  return fileRequest({.request = FileRequest::Write, .handle = handle, .count = count, .writeFrom = buffer});
}
int dosCommit(int handle) { return fileRequest({.request = FileRequest::Commit, .handle = handle}); }
int dosClose(int handle) { return fileRequest({.request = FileRequest::Close, .handle = handle}); }
int dosRename(const char* from, const char* to) {
  return fileRequest({.request = FileRequest::Rename, .name = from, .target = to});
}
int dosCommitDirectory(const char* name) {
  return fileRequest({.request = FileRequest::CommitDirectory, .name = name});
}
int dosDelete(const char* name) { return fileRequest({.request = FileRequest::Delete, .name = name}); }
int dosExtendedError() { return fileRequest({.request = FileRequest::ExtendedError}); }
int dosFindFiles(const char* pattern, std::vector<DosFileInfo>* found) {
  return fileRequest({.request = FileRequest::FindFiles, .name = pattern, .found = found});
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
  ctrlCVector = nullptr;
  ctrlBreakVector = nullptr;
  criticalErrorHandler = nullptr;
  inCriticalError = false;
  hangupHandler = nullptr;
  installed = std::move(backend);
  adapter = VideoBiosState(installed && installed->monochrome() ? kMonoMode : kColourMode);
  if (installed) installed->videoChanged(0, kVideoCells);
  return installed.get();
}

Backend* backend() { return installed.get(); }

void installLayer(std::unique_ptr<Layer> layer) {
  layered = std::move(layer);
  if (layered && installed && layered->monochrome() != installed->monochrome()) {
    adapter.setMode(layered->monochrome() ? kMonoMode : kColourMode);
    installed->adapterChanged(AdapterChange::Mode);
  }
}

}  // namespace qmx::pc
