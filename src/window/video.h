// Video and keyboard access: the lowest layer of the text-window library.
// The only code that talks to the video BIOS, the equipment word and the
// keyboard BIOS; it also owns the speaker tone, the fixed screen size and the
// fatal-error routine.
#pragma once

#include <cstdint>

namespace qmx {

// The video mode of a monochrome adapter (80x25 text).
constexpr int kBiosMonoMode = 7;

// Key codes for scan codes 15..119 (index = scan code - 15); 0 = no code.
constexpr int kKeyTableFirstScan = 15;
constexpr int kKeyTableSize = 105;
extern const int16_t keyTable[kKeyTableSize];

// The scan code of an extended key whose first half (character 0) has been
// read but not yet returned; 0 when none.
extern int16_t pendingScan;
// The start-up cursor shape, read on the first change of the shape;
// cursorDefaultStart is -1 until then.
extern int16_t cursorDefaultStart;
extern int16_t cursorDefaultEnd;

// Video BIOS wrappers. Null outputs are skipped.
void Wsetmode(int mode);
void Wgetmode(int* mode, int* columns, int* page);
void Wsetpage(int page);
void Wsetcursor(int row, int column);
void Wgetcursor(int* row, int* column, int* startLine, int* endLine);
// (32, 0) hides the cursor; (-1, 0) restores the start-up shape.
void Wcurshape(int startLine, int endLine);
void Woverscan(int colour);
int Wismono();
void Wvideoinit();

// Keyboard.
int Wrawkey();
int Wkeywaiting();
int Wgetkey();

void Wbeep(int hz, int ms);

int Wrows();  // 25
int Wcols();  // 80

// The game registers its shutdown routine here at start; Werror calls it
// before printing the message. With none registered nothing is called. The
// registration is program wiring, so resetWindowState keeps it.
void WsetShutdown(void (*routine)());

// pendingScan 0, cursorDefaultStart -1, cursorDefaultEnd 0.
void resetVideoState();

// Fatal error: shutdown routine, "ERROR: <message>\n" on the standard error
// stream, exit status 1.
[[noreturn]] void Werror(const char* message);

}  // namespace qmx
