#include "game/setup.h"

#include <cstdio>
#include <cstdlib>

#include "game/state.h"
#include "screens/boxes.h"

namespace qmx {

namespace {

constexpr char kSetupTitle[] = " Game Setup ";

// A number question; the prompt format shows the range. The answer is
// whatever the field holds afterwards: after Esc, the default.
int16_t askNumber(const char* promptFormat, const char* defaultValue, int maxLength, int minimum, int maximum) {
  InputField field{};
  std::snprintf(field.title, sizeof field.title, "%s", kSetupTitle);
  std::snprintf(field.prompt, sizeof field.prompt, promptFormat, minimum, maximum);
  std::snprintf(field.value, sizeof field.value, "%s", defaultValue);
  field.maxLength = static_cast<int16_t>(maxLength);
  field.numeric = 1;
  field.minimum = static_cast<int16_t>(minimum);
  field.maximum = static_cast<int16_t>(maximum);
  ESinput(&field);
  return static_cast<int16_t>(std::atoi(field.value));
}

void askName(int slot) {
  InputField field{};
  std::snprintf(field.title, sizeof field.title, "%s", kSetupTitle);
  std::snprintf(field.prompt, sizeof field.prompt, "Name for %s [Maximum 8 characters]: ", playerNames[slot]);
  std::snprintf(field.value, sizeof field.value, "%s", playerNames[slot]);
  field.maxLength = kNameSize - 1;
  ESinput(&field);
  // Like a string copy: the bytes after the new NUL stay as they were.
  std::snprintf(playerNames[slot], sizeof playerNames[slot], "%.8s", field.value);
}

}  // namespace

void EMsetup() {
  fogOfWar =
      static_cast<int16_t>(ESyesno(kSetupTitle, "Do you want to use hidden player movement (\"fog of war\")? ", 0));
  systemCount = askNumber("Number of star systems [%d-%d]: ", "8", 2, 2, kMaxSystems);
  blackHoleCount = askNumber("Number of black holes [%d-%d]: ", "4", 1, 0, kMaxBlackHoles);
  shipSpeed = askNumber("Speed of starships [%d-%d]: ", "2", 1, 1, 4);
  humanCount = askNumber("Number of human players [%d-%d]: ", "1", 1, 0, kMaxPlayers);
  const int16_t computers =
      askNumber("Number of computer players [%d-%d]: ", humanCount == 1 ? "1" : "0", 1, 0, kMaxPlayers - humanCount);
  playerCount = static_cast<int16_t>(humanCount + computers);

  // A game needs two players; one alone plays against the computer.
  if (playerCount <= 1) {
    playerCount = 2;
    humanCount = 1;
  }
  if (systemCount < playerCount) systemCount = playerCount;

  for (int slot = 1; slot <= humanCount; ++slot) askName(slot);
}

}  // namespace qmx
