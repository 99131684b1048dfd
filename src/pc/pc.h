// The machine the game believes it runs on: the PC BIOS, text video memory,
// the speaker and the DOS services, provided by the host through one of
// several backends (pc/backends.h: headless for tests and tools, terminal,
// window and web page for play).
//
// Everything above this layer (window/, game/, engine/, screens/) reaches the
// host only through these functions. They keep the meaning of the PC services
// they stand for; where a host has nothing to do (no retrace to wait for),
// the operation is simply absent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/filerequest.h"

namespace qmx::pc {

// ---------------------------------------------------------------- video
// Display page 0 of text video memory: 2000 cells of (character, attribute),
// 4000 bytes, row after row. Cell i is at byte offset 2 * i.
constexpr int kVideoRows = 25;
constexpr int kVideoCols = 80;
constexpr int kVideoCells = kVideoRows * kVideoCols;

uint8_t* videoMemory();
// Tells the backend that cells first .. first + count - 1 were written, so
// that it shows them (the copy into video memory is done by the caller).
void videoChanged(int first, int count);

// Video BIOS (INT 10h).
void biosSetMode(int mode);                                               // AH = 00h
void biosGetMode(int* mode, int* columns, int* page);                     // AH = 0Fh; null outputs skipped
void biosSetPage(int page);                                               // AH = 05h
void biosSetCursorPos(int row, int column);                               // AH = 02h
void biosGetCursor(int* row, int* column, int* startLine, int* endLine);  // AH = 03h
void biosSetCursorShape(int startLine, int endLine);                      // AH = 01h; (32, 0) hides
void biosSetBorder(int colour);                                           // AH = 0Bh

// What the video BIOS remembers of the adapter (pc/videobios.h), as the
// calls above set it: one for every backend, kept here. A backend shows what
// it says. Reading it is no call into the machine (the journal counts those).
struct VideoBiosState;
const VideoBiosState& videoAdapter();

// Equipment word (INT 11h). Bits 4-5 are 3 for an 80x25 monochrome adapter,
// 2 for 80x25 colour.
uint16_t biosEquipment();

// ---------------------------------------------------------------- keyboard
// Keyboard BIOS (INT 16h). A key is (scan code << 8) | character code.
uint16_t biosReadKey();  // AH = 00h: waits for a key and removes it
bool biosKeyWaiting();   // AH = 01h: true when a key is waiting; removes nothing

// ---------------------------------------------------------------- speaker, time
// Sounds a tone of hz for ms milliseconds, then silences the speaker. Returns
// after the tone has ended. Never spins.
void speakerTone(int hz, int ms);
void delayMs(int ms);
// The clock in whole seconds (DOS time), used to seed the random generator.
long clockSeconds();

// ---------------------------------------------------------------- interrupts
// The Ctrl-C (INT 23h) and Ctrl-Break (INT 1Bh) vectors. A handler runs
// asynchronously and only sets a flag.
using BreakHandler = void (*)();
BreakHandler getCtrlCVector();
void setCtrlCVector(BreakHandler handler);
BreakHandler getCtrlBreakVector();
void setCtrlBreakVector(BreakHandler handler);
// A backend saw the user press Ctrl-C or Ctrl-Break: runs the vector.
// Safe in a signal handler, like the handlers themselves.
void raiseCtrlC();
void raiseCtrlBreak();

// The critical-error handler (INT 24h). The DOS file and program layer calls
// it with the DOS error code (0..12 for the known ones) and the AX value of
// the interrupt: bit 15 set for an error that is not a disk error, otherwise
// the low byte is the drive number (0 = A). When it returns, the request that
// raised it fails.
using CriticalErrorHandler = void (*)(int code, uint16_t ax);
CriticalErrorHandler getCriticalErrorHandler();
void setCriticalErrorHandler(CriticalErrorHandler handler);
// Raises a critical error: runs the installed handler, if any.
void raiseCriticalError(int code, uint16_t ax);
// True while the critical-error handler runs (its box waits for a key, and
// nothing may be asked of the program meanwhile).
bool insideCriticalError();

// DOS error codes of the critical-error handler that the host can raise.
constexpr int kDosWriteProtected = 0;
constexpr int kDosDriveNotReady = 2;
constexpr int kDosWriteFault = 10;
constexpr int kDosReadFault = 11;
constexpr int kDosGeneralFailure = 12;

// ---------------------------------------------------------------- DOS files
// Binary files with DOS name rules: '\' and '/' both separate components,
// names match case-insensitively, "C:" (or no drive) is the current drive and
// directory, any other drive letter is a drive with no disk in it.
// Handles are >= 0; every call returns -1 on failure. Device-type failures
// go through the critical-error handler first. Every request passes the
// layer, when one is installed (see Layer), before the host's files.
int dosOpen(const char* name);  // open an existing file for reading
// Create or truncate for writing; a host's link at the name, or a name that
// shares its file with another, is replaced by a new file, never written
// through.
int dosCreate(const char* name);
int dosRead(int handle, void* buffer, int count);         // bytes read, 0 at end
int dosWrite(int handle, const void* buffer, int count);  // bytes written
int dosClose(int handle);                                 // 0 or -1
// Commit file (function 68h): what was written to the file is on the disk
// when it returns; 0 or -1.
int dosCommit(int handle);
// Renames over an existing file (the last step of a safe save); 0 or -1.
int dosRename(const char* from, const char* to);
// The directory that holds `name` is on the disk when it returns, so that a
// rename into it survives a power cut. DOS writes a directory through at
// once; a host keeps it in its cache until told. 0 or -1.
int dosCommitDirectory(const char* name);
int dosDelete(const char* name);  // 0 or -1

// Get extended error (function 59h): the DOS error code of the last file
// call that failed, 0 when none has. A device failure gives 19 plus its
// critical-error code.
int dosExtendedError();
constexpr int kDosFileNotFound = 2;
constexpr int kDosPathNotFound = 3;
constexpr int kDosTooManyOpenFiles = 4;
constexpr int kDosAccessDenied = 5;
constexpr int kDosInvalidHandle = 6;
constexpr int kDosFirstDeviceError = 19;

// A file as the DOS directory search (INT 21h 4Eh, 4Fh) reports it.
struct DosFileInfo {
  std::string name;  // "NAME.EXT" in upper case
  uint32_t size;
  uint16_t date;  // (year - 1980) << 9 | month << 5 | day
  uint16_t time;  // hours << 11 | minutes << 5 | seconds / 2

  bool operator==(const DosFileInfo&) const = default;
};
// The files of the current directory that match `pattern` (a DOS name with
// the wildcards ? and *, after an optional "C:"), sorted by name. A host
// file whose name is no DOS name is not seen, nor a directory. The number
// of files found, or -1 when the pattern is no name of this directory.
int dosFindFiles(const char* pattern, std::vector<DosFileInfo>* found);

// ---------------------------------------------------------------- programs
// An environment variable, or null. COMSPEC falls back to the host's SHELL,
// then to /bin/sh; on a host with no command interpreter of its own it is
// the built-in one, kBuiltInShell.
const char* dosGetEnv(const char* name);
// Runs a child program with argument 0 = its own path and waits for it. The
// terminal is handed to the child and taken back. Returns the child's exit
// code, or -1 when it cannot be started. On a host with no command
// interpreter, the built-in one runs inside the program, on the video page,
// and no other program can be started.
int dosExec(const char* program);
constexpr const char* kBuiltInShell = "C:\\COMMAND.COM";

// ---------------------------------------------------------------- hang-up
// The program is about to be ended from outside: a hang-up (SIGHUP), a
// kill (SIGTERM), a window or page closed by force. The game registers what
// must happen first (saving the game in progress); the backend runs it at a
// point where it has control, never inside a signal handler, and before it
// gives the host back. The handler answers a line for the standard error
// stream, its newline included ("" for nothing), which the backend passes
// to writeStderr so that it appears once the host is whole again. A second
// call does nothing and answers "".
using HangupHandler = std::string (*)();
void setHangupHandler(HangupHandler handler);
// The exit status of a program ended by a hang-up, as a shell reports one
// ended by SIGHUP.
constexpr int kHangupStatus = 129;
std::string runHangupHandler();
// True when the host may end the program without warning (a browser tab
// being closed): the game then keeps its hang-up save up to date as it goes,
// instead of writing it at the end.
bool hostEndsWithoutWarning();

// ---------------------------------------------------------------- game turn
// The game's turn counter, for messages that say where in a game something
// happened ("the replay differs at key 123, game turn 17").
using TurnCounter = int (*)();
void setTurnCounter(TurnCounter counter);
int currentGameTurn();  // 0 while no counter is set

// ---------------------------------------------------------------- players at the keyboard
// The game says who plays at the keyboard, for a host that seats its
// players apart (online play, where each human player has a screen of his
// own); on one PC everybody shares the one keyboard and screen, and these
// say nothing.
struct Seat {
  int slot;          // 1 to 6, the player's slot in the game
  std::string name;  // the player's name, code page 437, at most 8 bytes
};
// The human players of the game in play: after a new game's setup and after
// a game is loaded.
void seatsAre(const std::vector<Seat>& humans);
// From here on the keyboard is `slot`'s (0: whoever started the program),
// and what the screen shows is for that player alone (privateScreen) or for
// every player.
void keyboardTo(int slot, bool privateScreen);

// ---------------------------------------------------------------- streams, exit
// On a host with no command interpreter, the standard output is the screen:
// it goes onto the video page at the cursor, as DOS writes it.
void writeStdout(const std::string& text);
void writeStderr(const std::string& text);
// Ends the program with this status. The headless backend turns this into a
// ProgramExit exception for the harness; the terminal backend restores the
// terminal and exits the process.
[[noreturn]] void exitProgram(int status);

struct ProgramExit {
  int status;
};

// ---------------------------------------------------------------- backends
// What a video BIOS call changed in videoAdapter().
enum class AdapterChange { Mode, Cursor, Border };

// One backend is active at a time. The functions above forward to it, except
// the interrupt-vector slots, the adapter's state and the DOS name rules,
// which are common.
class Backend {
 public:
  virtual ~Backend() = default;

  virtual void videoChanged(int first, int count) = 0;
  // The BIOS changed the adapter (videoAdapter()), once for every call that
  // sets it; a mode set then tells of its blank page as videoChanged. A
  // backend that shows the adapter at its next wait, or only when asked,
  // has nothing to do.
  virtual void adapterChanged(AdapterChange what) { (void)what; }
  // The host's adapter: monochrome (mode 7) or colour (mode 3). The adapter
  // starts in its mode.
  virtual bool monochrome() const = 0;

  virtual uint16_t readKey() = 0;
  virtual bool keyWaiting() = 0;

  virtual void tone(int hz, int ms) = 0;
  virtual void delay(int ms) = 0;
  virtual long clockSeconds() = 0;

  // The environment as the program sees it, and a child program run with
  // argument 0 = its path and waited for, the terminal handed to it and taken
  // back; the child's status, or -1 when it cannot be started.
  virtual const char* getEnv(const char* name) = 0;
  virtual int runProgram(const char* program) = 0;

  virtual void writeStdout(const std::string& text) = 0;
  virtual void writeStderr(const std::string& text) = 0;
  [[noreturn]] virtual void exit(int status) = 0;

  // A line of the machine's own for the player, now, while the program
  // plays on without knowing of it ("the journal war.qmj stops here: ...").
  // A host that shows the program's screen shows the line with it for a
  // while; by default it goes to the standard error stream.
  virtual void notice(const std::string& line) { writeStderr("quelmordanix: " + line + "\n"); }

  // File-layer fault injection point: a backend may answer a DOS error code
  // (>= 0) to make the next request of this kind fail as a device error,
  // or -1 to let it go to the host. Only the faultable requests of
  // kFileRequestTable ask. A close that fails has still closed the file; a
  // directory commit that fails comes after the rename it was to make safe.
  using FileOp = FileRequest;
  virtual int injectedFault(FileOp op) {
    (void)op;
    return -1;
  }

  // See hostEndsWithoutWarning().
  virtual bool endsWithoutWarning() const { return false; }

  // Whether the host has a command interpreter to hand the screen to (a
  // terminal has one); without one, the built-in interpreter runs instead.
  virtual bool hasCommandInterpreter() const { return true; }

  // The DOS file layer changed the disk: a file written and closed, renamed
  // or deleted. A host that keeps files in memory stores them now.
  virtual void diskChanged() {}

  // See seatsAre() and keyboardTo(). They reach the installed backend past
  // any layer: they are the game's word to the host, not a service the
  // program observes, so a journal neither counts nor keeps them.
  virtual void seatsAre(const std::vector<Seat>& humans) { (void)humans; }
  virtual void keyboardTo(int slot, bool privateScreen) {
    (void)slot;
    (void)privateScreen;
  }

  // What a client of a game server (src/client/) asks of the host besides
  // the machine: the game runs elsewhere, its screen and tones come from
  // the network, and the client waits for the network or a key. Nothing of
  // it reaches the game or its journal; the backends that run a client
  // (all but the layer) override them.
  //
  // Sleeps, showing what changed as a wait for a key does, until a key is
  // waiting or wake() has been called since the last return.
  virtual void waitForInput() {}
  // Ends the wait of waitForInput, or the next one at once. Safe from any
  // thread, and in a signal handler.
  virtual void wake() {}
  // A line about the game, shown outside the 80 x 25 picture: whose turn
  // it is, who is there, the connection.
  virtual void showStatus(const std::string& text) { (void)text; }
};

// Installs a backend (taking ownership) and resets the video page, the BIOS
// state (the adapter in the backend's start mode) and the vector slots; a
// layer installed over the previous backend goes with it. Returns the
// backend, still owned by pc/.
Backend* installBackend(std::unique_ptr<Backend> backend);
// The installed backend, never the layer over it.
Backend* backend();

// A layer between the program and the installed backend: the session journal
// (pc/journal/), which writes down what the program observes from outside,
// or plays it back instead of asking the host. While a layer is installed
// every service of this file goes to it, and it passes on to backend() what
// it does not answer itself. Besides the backend's services it serves the
// DOS file requests, passing on to hostFileRequest what it does not answer
// itself, and is told of the interrupts, so that it can note them or hold
// them back.
class Layer : public Backend {
 public:
  virtual int fileRequest(const FileCall& call) = 0;

  // What the program asks of the host as it goes, not once for the whole
  // session: Backend::endsWithoutWarning and hasCommandInterpreter of the
  // installed backend, or the layer's answers.
  virtual bool hostEndsWithoutWarning() = 0;
  virtual bool hostHasCommandInterpreter() = 0;

  // A backend raised Ctrl-C (false) or Ctrl-Break (true), perhaps inside a
  // signal handler, where only a flag may be set: true when the layer takes
  // it over (to run the vector at a point of its choosing, or never), false
  // to run the vector now.
  virtual bool holdBreak(bool ctrlBreak) = 0;
  // The critical-error handler is about to run with these values.
  virtual void noteCriticalError(int code, uint16_t ax) = 0;
  // The hang-up handler is about to run.
  virtual void noteHangup() = 0;
};

// A DOS file request served by the host's file layer (pc/dosfile.h), as it
// is without a layer.
int hostFileRequest(const FileCall& call);

// Installs a layer over the installed backend, taking ownership; null takes
// the layer away. A layer that stands for another adapter than the host's
// (monochrome(): a replay's is the recorded one) starts the adapter in its
// mode.
void installLayer(std::unique_ptr<Layer> layer);

}  // namespace qmx::pc
