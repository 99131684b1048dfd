#include "screens/orders.h"

#include <cstdio>
#include <cstdlib>

#include "engine/fleets.h"
#include "game/state.h"
#include "screens/boxes.h"
#include "screens/reports.h"
#include "screens/system.h"
#include "window/video.h"

namespace qmx {

// The columns are filled in by MEmakemenu.
MenuItem mainMenu[kMainMenuItems] = {
    {0, " Turn ", 1, ECturn, nullptr},      {0, " Inspect ", 1, ECinspect, nullptr},
    {0, " Recon ", 1, ECrecon, nullptr},    {0, " Deploy ", 1, ECdeploy, nullptr},
    {0, " Attack ", 1, ECattack, nullptr},  {0, " Base ", 1, ECbase, nullptr},
    {0, " System ", 1, ECsysmenu, nullptr},
};

namespace {

// The marker of a target pick: white.
constexpr int kTargetMarkerAttr = 15;
// The input fields take at most four digits.
constexpr int kNumberLength = 4;
constexpr int kMostDeployed = 9999;

Player& me() { return *players[currentPlayer]; }

bool ownSystem(int system) { return system >= 0 && systems[system]->owner == currentPlayer; }

// The second pick, on its own prompt line, starts on the source; -1 for
// empty space or Esc.
int pickTarget(const char* title, const char* text, int source) {
  ESprompt(title, text);
  const int target = ESpick(kTargetMarkerAttr, systems[source]->x, systems[source]->y);
  ESunmark();
  ESendprompt();
  return target;
}

// Asks for a number from 0 to maximum; false after Esc. An empty field
// counts as 0.
bool askNumber(const char* title, const char* prompt, int maximum, int* number) {
  InputField field{};
  std::snprintf(field.title, sizeof field.title, "%s", title);
  std::snprintf(field.prompt, sizeof field.prompt, "%s", prompt);
  field.maxLength = kNumberLength;
  field.numeric = 1;
  field.minimum = 0;
  field.maximum = static_cast<int16_t>(maximum);
  if (!ESinput(&field)) return false;
  *number = std::atoi(field.value);
  return true;
}

void noShips() { ESmessage("No ships available!", kBuzzHz, 1); }

// The first pick of Deploy and Attack: the source stays marked while the
// number is asked. -1, the marker closed, after a pick that is not one of
// the player's systems.
int pickMarkedSource(const char* title, const char* text) {
  ESprompt(title, text);
  const int source = ESpickbase();
  ESendprompt();
  if (!ownSystem(source)) {
    ESbuzz();
    ESunmark();
    return -1;
  }
  return source;
}

}  // namespace

int16_t ECturn() { return 1; }

int16_t ECrecon() {
  ESprompt(" Recon ", "Select system that will launch reconnaissance ship ...");
  const int source = ESpickbase();
  ESunmark();
  ESendprompt();
  if (!ownSystem(source)) {
    ESbuzz();
    return 0;
  }
  if (systems[source]->garrison == 0) {
    noShips();
    return 0;
  }
  const int target = pickTarget(" Recon ", "Select target system for reconnaissance ship ...", source);
  if (target == -1 || target == source) {
    ESbuzz();
    return 0;
  }
  FleetLaunch(kRecon, 1, static_cast<int16_t>(source), static_cast<int16_t>(target));
  return 0;
}

int16_t ECdeploy() {
  const int source = pickMarkedSource(" Deploy Ships ", "Select system that will deploy ships ...");
  if (source < 0) return 0;
  int count = 0;
  if (!askNumber(" Deploy Ships ", "Number of ships to deploy each turn: ", kMostDeployed, &count)) {
    ESunmark();
    return 0;
  }
  ESunmark();
  // No ships, or no destination picked, cancels the standing deployment.
  int target = -1;
  if (count > 0) target = pickTarget(" Deploy Ships ", "Select destination system for deployment ...", source);
  if (target == source) {
    ESbuzz();
    return 0;
  }
  systems[source]->deployTarget = static_cast<int16_t>(target);
  systems[source]->deployCount = static_cast<int16_t>(count);
  return 0;
}

int16_t ECattack() {
  const int source = pickMarkedSource(" Attack ", "Select system that will launch attack fleet ...");
  if (source < 0) return 0;
  const int garrison = systems[source]->garrison;
  if (garrison == 0) {
    noShips();
    ESunmark();
    return 0;
  }
  char prompt[80];
  std::snprintf(prompt, sizeof prompt, "Number of ships to launch [%d-%d]: ", 0, garrison);
  int ships = 0;
  if (!askNumber(" Attack ", prompt, garrison, &ships)) {
    ESunmark();
    return 0;
  }
  ESunmark();
  if (ships <= 0) return 0;
  const int target = pickTarget(" Attack ", "Select system that will be target of attack fleet ...", source);
  if (target == -1 || target == source) {
    ESbuzz();
    return 0;
  }
  FleetLaunch(kAttack, static_cast<int16_t>(ships), static_cast<int16_t>(source), static_cast<int16_t>(target));
  return 0;
}

int16_t ECbase() {
  ESprompt(" Base ", "Select new base system ...");
  const int chosen = ESpickbase();
  ESunmark();
  ESendprompt();
  if (!ownSystem(chosen)) {
    ESbuzz();
    return 0;
  }
  me().baseSystem = static_cast<int16_t>(chosen);
  return 0;
}

}  // namespace qmx
