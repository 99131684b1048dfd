/*
 * Shows a combat, a black hole loss or a revolt to the player and waits for a key before the
 * caller goes on. A report first opens the marker on the map cell concerned, because ESnearcursor
 * places the text beside that cell. The two single-line reports share one helper for note, wait
 * and closing the marker, while combat builds its own three-line box. Game state is only read
 * here, so callers must report before they change owners or counts.
 */
#include "screens/events.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/combat.h"
#include "screens/boxes.h"
#include "screens/panes.h"
#include "window/screen.h"
#include "window/video.h"
#include "window/vscreen.h"

namespace qmx {

namespace {

constexpr int kCombatMarkerAttr = 12;  // light red
constexpr int kCombatToneHz = 2000;
constexpr int kLossToneHz = 100;
constexpr int kToneMs = 100;

// Marks a map cell and shows two characters of its own in the marker.
void markCell(int markerAttr, int row, int column, const char* text, int textAttr) {
  ESmark(markerAttr, row, column);
  // A system's whole name may be passed, since the count of 2 cuts it to its first two characters.
  VSputs(markerBox, 0, 1, 2, text, textAttr);
}

// A note beside the marker; the player reads it until he presses a key.
void noteBesideMarker(const char* text) {
  int top = 0;
  int left = 0;
  ESnearcursor(&top, &left);
  ESnote("", text, top, left, kLossToneHz);
  // ESnote has already closed its box without a refresh, so the text stays readable during this
  // wait.
  ESgetkey();
  ESunmark();
}

}  // namespace

void CombatReport(const Fleet* fleet, int attackerWon) {
  const StarSystem* system = systems[fleet->destination];
  const Player* attacker = players[fleet->player];
  // The system still belongs to the defender.
  const Player* defender = players[system->owner];
  markCell(kCombatMarkerAttr, system->x, system->y, system->name, defender->colour);

  char title[40];
  std::snprintf(title, sizeof title, " Combat on %.8s ", system->name);
  char lines[3][80];
  // Losses are the count before the fight minus the survivors: 12 ships with combatAttackers at 5
  // give "losing 7 of 12".
  std::snprintf(lines[0], sizeof lines[0], " %.8s attacks, losing %d of %d ships. ", attacker->name,
                fleet->ships - combatAttackers, fleet->ships);
  std::snprintf(lines[1], sizeof lines[1], " %.8s defends, losing %d of %d ships. ", defender->name,
                system->garrison - combatDefenders, system->garrison);
  std::snprintf(lines[2], sizeof lines[2], " %.8s wins combat. ", attackerWon == 1 ? attacker->name : defender->name);
  int width = 0;
  for (const char* line : lines) width = std::max(width, static_cast<int>(std::strlen(line)));

  Wbeep(kCombatToneHz, kToneMs);
  int top = 0;
  int left = 0;
  ESnearcursor(&top, &left);
  // Both edges belong to the interior, hence the -1: width 40 at left 10 covers columns 10 to 49.
  const int box =
      ESnew(3, width, makeRect(top, left, top + 2, left + width - 1), title, kDialogFrameAttr, kDialogTextAttr);
  for (int row = 0; row < 3; ++row) VSputs(box, row, 0, kVSAll, lines[row], kDialogTextAttr);
  // The marker and the box appear together, after the tone.
  Wrefresh();
  ESgetkey();
  ESclose(box);
  ESunmark();
}

void BlackHoleReport(const Fleet* fleet) {
  int row = 0;
  int column = 0;
  // Leaves before the marker is opened, so there is nothing to close.
  if (!fleetCell(*fleet, &row, &column)) return;
  const char symbol[3] = {static_cast<char>(fleetSymbol(*fleet)), ' ', '\0'};
  markCell(players[fleet->player]->colour, row, column, symbol, fleetAttr(*fleet));
  char text[48];
  std::snprintf(text, sizeof text, "  %d ships lost in a black hole!  ", fleet->ships);
  noteBesideMarker(text);
}

void RevoltReport(int system) {
  const StarSystem* revolting = systems[system];
  const Player* owner = players[revolting->owner];
  markCell(owner->colour, revolting->x, revolting->y, revolting->name, owner->colour);
  char text[48];
  std::snprintf(text, sizeof text, "  %.8s revolts against %.8s!  ", revolting->name, owner->name);
  noteBesideMarker(text);
}

}  // namespace qmx
