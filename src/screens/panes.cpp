#include "screens/panes.h"

#include <algorithm>
#include <cstring>

#include "game/state.h"
#include "screens/boxes.h"
#include "screens/fields.h"
#include "window/screen.h"
#include "window/video.h"
#include "window/vscreen.h"
#include "window/windows.h"

namespace qmx {

int16_t mapPane = -1;
int16_t turnRecordPane = -1;
int16_t reportPane = -1;
int16_t reportRows = 0;

namespace {

constexpr int kPaneFrameStyle = 3;  // double line
constexpr int kTitleFrameAttr = 19;
constexpr int kTitleTextAttr = 27;
constexpr int kLabelAttr = 11;
constexpr int kBlinkBit = 0x80;

constexpr int kTitleLines = 9;
const char* const kTitleBox[kTitleLines] = {
    "",
    "",
    "           Q U E L M O R D A N I X           ",
    "",
    "The Game",
    "",
    "Version 1.0",
    "A game of conquest among the stars",
    "1 July 1990",
};

int textLength(const char* text) { return static_cast<int>(std::strlen(text)); }

void showTitleBox() {
  int w = 0;
  for (const char* line : kTitleBox) w = std::max(w, textLength(line));
  int top = 0;
  int left = 0;
  EScenter(kTitleLines, w, &top, &left);
  const int box = ESnew(kTitleLines, w, makeRect(top, left, top + kTitleLines - 1, left + w - 1), "", kTitleFrameAttr,
                        kTitleTextAttr);
  for (int i = 0; i < kTitleLines; ++i) {
    const int length = textLength(kTitleBox[i]);
    if (length > 0) VSputs(box, i, (w - length) / 2, w, kTitleBox[i], kTitleTextAttr);
  }
  Wrefresh();
  ESgetkey();
  ESclose(box);
}

int16_t openPane(int rows, int columns, RECT interior, const char* title) {
  const int pane = ESnew(rows, columns, interior, "", kPaneAttr, kPaneAttr);
  Wframe(VSwindow(pane), kPaneFrameStyle, kPaneAttr, title);
  return static_cast<int16_t>(pane);
}

void closePane(int16_t* pane) {
  ESclose(*pane);
  *pane = -1;
}

// Stores two characters at map cell (row, column) of the Star Map pane; the
// map is drawn once it is complete.
void storeMapCell(int row, int column, const char* text, int attr) {
  VSstore(mapPane, row + 1, 2 * column + 2, 2, text, attr);
}

}  // namespace

int fleetSymbol(const Fleet& fleet) {
  switch (fleet.kind) {
    case kRecon:
      return 7;
    case kDeployment:
      return 29;
    default:
      return 233;
  }
}

int fleetAttr(const Fleet& fleet) {
  const int colour = players[fleet.player]->colour;
  return fleet.kind == kAttack ? colour | kBlinkBit : colour;
}

bool fleetCell(const Fleet& fleet, int* row, int* column) {
  const int k = fleet.turnsTotal - fleet.turnsLeft;
  // A fleet read from a saved game may claim a step its route does not have.
  if (k < 0 || k >= kRouteCells) return false;
  *row = fleet.pathX[k];
  *column = fleet.pathY[k];
  return true;
}

void ESbegin() {
  Woverscan(0);
  Winit();
  titledFrameStyle = 2;
  showTitleBox();
  mapPane = openPane(20, 42, makeRect(1, 1, 20, 42), " Star Map ");
  turnRecordPane = openPane(2, 34, makeRect(1, 45, 2, 78), " Turn Record ");
  reportPane = openPane(kReportRows, 34, makeRect(5, 45, 20, 78), "");
}

void ESend() {
  closePane(&mapPane);
  closePane(&turnRecordPane);
  closePane(&reportPane);
  Wend();
}

// Built in the pane's store and drawn in one go: the picture and the cells
// marked changed are those of drawing every piece in turn, at a fraction of
// the cost of some hundred small draws.
void ESmap(int p) {
  VSstorefill(mapPane, &fullRect, ' ', kPaneAttr);
  for (const Fleet* fleet = fleetHead; fleet != nullptr; fleet = fleet->next) {
    int row = 0;
    int column = 0;
    if ((fogOfWar != 0 && fleet->player != p) || !fleetCell(*fleet, &row, &column)) continue;
    const char symbol[3] = {static_cast<char>(fleetSymbol(*fleet)), ' ', '\0'};
    storeMapCell(row, column, symbol, fleetAttr(*fleet));
  }
  // Systems last: their letters cover a fleet on the same cell.
  for (int i = 0; i < systemCount; ++i) {
    storeMapCell(systems[i]->x, systems[i]->y, systems[i]->name, players[p]->intel[i].knownColour);
  }
  VSshow(mapPane, &fullRect);
}

void ESstatus() {
  // A game saved between two game turns stands one past the last slot.
  if (currentPlayer < 0 || currentPlayer > playerCount) return;
  const Player* player = players[currentPlayer];
  const int colour = player->colour;
  VSputs(turnRecordPane, 0, 1, kVSAll, "Game Turn :     Player:", kLabelAttr);
  VSputs(turnRecordPane, 1, 1, kVSAll, "Production:     Score :", kLabelAttr);
  // "%-4d", "%-8.8s", "%-3d" and "%-5d", without a general formatter: the
  // status is shown in every player turn.
  char text[16];
  *putNumber(text, gameTurn, 4) = '\0';
  VSputs(turnRecordPane, 0, 13, kVSAll, text, colour);
  *putField(text, player->name, strnlen(player->name, 8), 8) = '\0';
  VSputs(turnRecordPane, 0, 25, kVSAll, text, colour);
  *putNumber(text, player->totalProduction, 3) = '\0';
  VSputs(turnRecordPane, 1, 13, kVSAll, text, colour);
  *putNumber(text, player->score, 5) = '\0';
  VSputs(turnRecordPane, 1, 25, kVSAll, text, colour);
}

void resetPanesState() {
  mapPane = -1;
  turnRecordPane = -1;
  reportPane = -1;
  reportRows = 0;
}

}  // namespace qmx
