/*
 * Opens the game's framed text boxes and runs the keyboard loops behind its messages, input
 * fields, yes/no questions and map picking. Boxes come from ESnew as a handle that must later go
 * to ESclose. The loops redraw, refresh and then wait in ESgetkey, which can itself open the quit
 * question, so another box may come and go inside a key wait. The map cursor and the marker's
 * handle are shared globals: ESmark sets them, ESpick moves the cursor, and ESunmark closes the
 * marker.
 */
#include "screens/boxes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/shutdown.h"
#include "game/state.h"
#include "pc/pc.h"
#include "window/screen.h"
#include "window/video.h"
#include "window/vscreen.h"
#include "window/windows.h"

namespace qmx {

// Handles of the open prompt line and map marker; -1 while there is none.
int16_t promptBox = -1;
int16_t markerBox = -1;
// In map cells, not screen cells: a map column is two screen columns wide. The position outlives
// the marker, so ESnearcursor can still use it after ESunmark.
int16_t mapCursorRow = 0;
int16_t mapCursorCol = 0;

namespace {

// The bottom bar, where every dialog line opens (over the menu bar).
constexpr RECT kBottomBar = {23, 1, 23, 78};
// The frame takes one more cell on each side, so an interior ending here leaves column 79 and row
// 24 for it.
constexpr int kLastInteriorCol = 78;
constexpr int kLastInteriorRow = 23;
// The whole screen after the program has ended: light grey blanks.
constexpr int kClearedAttr = 7;

// 1 while the quit question is open, so that Alt-X there (a held key
// repeats) does not stack question upon question until the library runs out
// of boxes.
bool quitAsked = false;

int16_t to16(int value) { return static_cast<int16_t>(value); }

int textLength(const char* text) { return static_cast<int>(std::strlen(text)); }

// Blanks `count` cells of a one-line box from column `column` on.
void blankCells(int box, int column, int count) { VSputs(box, 0, column, count, "", kDialogTextAttr); }

// Opens a dialog line over the bottom bar.
int dialogLine(const char* title) { return ESnew(1, 78, kBottomBar, title, kDialogFrameAttr, kDialogTextAttr); }

}  // namespace

// Takes the interior rectangle, without the frame, and slides it back onto the screen at the same
// size. Columns 10 to 85 shift by min(7, 10) = 7 and become 3 to 78. The shift never exceeds left
// or top, so neither goes below 0, even if the far edge then stays beyond the limit.
int ESnew(int rows, int columns, RECT rect, const char* title, int frameAttr, int fillAttr) {
  if (rect.right > kLastInteriorCol && rect.left > 0) {
    const int shift = std::min(rect.right - kLastInteriorCol, static_cast<int>(rect.left));
    rect.left = to16(rect.left - shift);
    rect.right = to16(rect.right - shift);
  }
  if (rect.bottom > kLastInteriorRow && rect.top > 0) {
    const int shift = std::min(rect.bottom - kLastInteriorRow, static_cast<int>(rect.top));
    rect.top = to16(rect.top - shift);
    rect.bottom = to16(rect.bottom - shift);
  }
  const int box = VSnew(rows, columns, &rect, title, frameAttr);
  if (box == -1) Werror(kTagESnew);
  VSfill(box, &fullRect, ' ', fillAttr);
  return box;
}

void ESclose(int box) { VSclose(box); }

// Alt-X is returned to the caller even after the player answers NO, so each key loop must expect
// it.
int ESgetkey() {
  const int key = Wgetkey();
  if (key == kKeyAltX && !quitAsked) {
    quitAsked = true;
    const int quit = ESyesno(" Quit Game ", "Are you sure? ", 1);
    quitAsked = false;
    if (quit) ESquit();
  }
  return key;
}

// The screen is cleared and refreshed before the exit, since nothing draws after it.
void ESquit() {
  EMshutdown();
  Wscrfill(&fullRect, ' ', kClearedAttr);
  Wrefresh();
  pc::exitProgram(0);
}

// Gives the top left cell on the 80 x 25 screen, one row above the middle: 5 rows by 40 columns
// give top 9, left 20.
void EScenter(int rows, int columns, int* top, int* left) {
  *top = (25 - rows) / 2 - 1;
  *left = (80 - columns) / 2;
}

// Starts three columns clear of the marker, whose frame ends at column 2 * mapCursorCol + 6.
void ESnearcursor(int* top, int* left) {
  *top = mapCursorRow + 3;
  *left = 2 * mapCursorCol + 10;
}

void ESmessage(const char* text, int tone, int wait) {
  const int box = dialogLine("");
  VSputs(box, 0, 1, kVSAll, text, kDialogTextAttr);
  if (tone != 0) Wbeep(tone, 100);
  Wrefresh();
  if (wait != 0) ESgetkey();
  ESclose(box);
}

// Unlike ESmessage, this never waits for a key; the box is as wide as the text.
void ESnote(const char* title, const char* text, int top, int left, int tone) {
  const int n = textLength(text);
  const int box = ESnew(1, n, makeRect(top, left, top, left + n - 1), title, kDialogFrameAttr, kDialogTextAttr);
  VSputs(box, 0, 0, n, text, kDialogTextAttr);
  if (tone != 0) Wbeep(tone, 100);
  Wrefresh();
  ESclose(box);
}

// The line stays open until ESendprompt. Only one handle is kept, so end one prompt before
// starting the next.
void ESprompt(const char* title, const char* text) {
  promptBox = to16(dialogLine(title));
  VSputs(promptBox, 0, 1, kVSAll, text, kDialogTextAttr);
}

void ESendprompt() {
  ESclose(promptBox);
  promptBox = -1;
}

// Returns 1 when Enter accepts the value and 0 on Esc. field->value is written only on acceptance,
// so Esc leaves it as it was.
int ESinput(InputField* field) {
  const int box = dialogLine(field->title);
  VSputs(box, 0, 1, kVSAll, field->prompt, kDialogTextAttr);
  const int f = textLength(field->prompt) + 1;
  char buffer[sizeof field->value];
  // The working buffer holds at most what the value can take back.
  const int maxLength = std::min(static_cast<int>(field->maxLength), static_cast<int>(sizeof buffer) - 1);
  std::snprintf(buffer, sizeof buffer, "%s", field->value);
  // Count of characters typed, and the cursor's offset. While it is 0 the buffer may still hold
  // the old value, which Enter accepts as it stands.
  int i = 0;
  Wrefresh();
  VSgoto(box, 0, f);
  VScursor(box, 1);

  for (;;) {
    VSputs(box, 0, f, kVSAll, buffer, kDialogTextAttr);
    Wrefresh();
    VSgoto(box, 0, f + i);
    const int key = ESgetkey();

    if (key == kKeyBackspace) {
      if (i >= 1) {
        --i;
        buffer[i] = '\0';
        // The erased character's cell now lies past the end of the buffer, so it is blanked here.
        VSputs(box, 0, f + i, kVSAll, " ", kDialogTextAttr);
      }
    } else if (key == kKeyEnter) {
      i = 0;
      if (field->numeric != 0) {
        // An empty buffer converts to 0.
        const long number = std::strtol(buffer, nullptr, 10);
        if (number < field->minimum || number > field->maximum) {
          buffer[0] = '\0';
          blankCells(box, f, maxLength);
          ESbuzz();
          continue;
        }
      } else if (buffer[0] == '\0') {
        ESbuzz();
        continue;
      }
      std::snprintf(field->value, sizeof field->value, "%s", buffer);
      ESclose(box);
      return 1;
    } else if (key == kKeyEsc) {
      ESclose(box);
      return 0;
    } else if (key == kKeyAltX) {
      // The player answered NO to the quit question: back to the field.
    } else {
      // The first key typed replaces the value shown, even a refused one.
      if (i == 0) {
        buffer[0] = '\0';
        blankCells(box, f, maxLength);
      }
      if (key >= 32 && key <= 126 && i < maxLength) {
        if (field->numeric != 0 && (key < '0' || key > '9')) continue;
        buffer[i] = static_cast<char>(key);
        ++i;
        buffer[i] = '\0';
      } else {
        ESbuzz();
      }
    }
  }
}

// Y and N only change the answer shown; Enter returns it as 1 or 0. Other keys, Esc included, do
// nothing.
int ESyesno(const char* title, const char* question, int defaultAnswer) {
  const int box = dialogLine(title);
  VSputs(box, 0, 1, kVSAll, question, kDialogTextAttr);
  const int a = textLength(question) + 1;
  VSgoto(box, 0, a);
  VScursor(box, 1);
  int answer = defaultAnswer != 0 ? 1 : 0;
  VSputs(box, 0, a, kVSAll, answer ? "YES" : "NO ", kDialogTextAttr);
  for (;;) {
    Wrefresh();
    const int key = ESgetkey();
    if (key == 'Y' || key == 'y') {
      VSputs(box, 0, a, kVSAll, "YES", kDialogTextAttr);
      answer = 1;
    } else if (key == 'N' || key == 'n') {
      // The trailing blank covers the S of YES.
      VSputs(box, 0, a, kVSAll, "NO ", kDialogTextAttr);
      answer = 0;
    } else if (key == kKeyEnter) {
      ESclose(box);
      return answer;
    }
  }
}

void ESbuzz() { Wbeep(kBuzzHz, kBuzzMs); }

int ESpickbase() {
  const Player& player = *players[currentPlayer];
  const StarSystem& base = *systems[player.baseSystem];
  return ESpick(player.colour, base.x, base.y);
}

void ESmark(int attr, int row, int column) {
  mapCursorRow = to16(row);
  mapCursorCol = to16(column);
  markerBox = to16(ESnew(1, 4, makeRect(row + 2, 2 * column + 2, row + 2, 2 * column + 5), "", attr, attr));
}

void ESunmark() {
  ESclose(markerBox);
  markerBox = -1;
}

// Returns the index of the system under the cursor, or -1 both for Esc and for Enter on an empty
// cell. The marker stays open on return, and the caller closes it with ESunmark.
int ESpick(int attr, int row, int column) {
  ESmark(attr, row, column);
  for (;;) {
    int candidate = -1;
    for (int i = 0; i < systemCount; ++i) {
      if (systems[i]->x == mapCursorRow && systems[i]->y == mapCursorCol) {
        candidate = i;
        break;
      }
    }
    if (candidate >= 0) {
      // The colour is what the current player's intel holds for the system.
      VSputs(markerBox, 0, 1, 2, systems[candidate]->name, players[currentPlayer]->intel[candidate].knownColour);
    } else {
      VSputs(markerBox, 0, 1, 2, "  ", attr);
    }
    // The frame's rectangle, one cell outside the interior ESmark opened. Map row 4, column 10 has
    // its interior at row 6, columns 22 to 25, and its frame at rows 5 to 7, columns 21 to 26.
    const RECT outer = makeRect(mapCursorRow + 1, 2 * mapCursorCol + 1, mapCursorRow + 3, 2 * mapCursorCol + 6);
    Wplace(VSwindow(markerBox), &outer);
    Wrefresh();

    switch (ESgetkey()) {
      case kKeyEnter:
        return candidate;
      case kKeyEsc:
        return -1;
      case kKeyUp:
        // The arrow keys wrap round at the map's edges.
        mapCursorRow = to16(mapCursorRow == 0 ? kMapRows - 1 : mapCursorRow - 1);
        break;
      case kKeyDown:
        mapCursorRow = to16(mapCursorRow == kMapRows - 1 ? 0 : mapCursorRow + 1);
        break;
      case kKeyRight:
        mapCursorCol = to16(mapCursorCol == kMapCols - 1 ? 0 : mapCursorCol + 1);
        break;
      case kKeyLeft:
        mapCursorCol = to16(mapCursorCol == 0 ? kMapCols - 1 : mapCursorCol - 1);
        break;
      case kKeyPgUp:
        mapCursorRow = 0;
        break;
      case kKeyPgDn:
        mapCursorRow = kMapRows - 1;
        break;
      case kKeyHome:
        mapCursorCol = 0;
        break;
      case kKeyEnd:
        mapCursorCol = kMapCols - 1;
        break;
      default:
        ESbuzz();
        break;
    }
  }
}

// Forgets the handles without closing their boxes.
void resetBoxesState() {
  promptBox = -1;
  markerBox = -1;
  mapCursorRow = 0;
  mapCursorCol = 0;
  quitAsked = false;
}

}  // namespace qmx
