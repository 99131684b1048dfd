// The setup dialog answered by key scripts: defaults, ranges, the two
// corrections and the name questions.
#include "game/setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/state.h"
#include "screens/fixture.h"

namespace qmx::test {
namespace {

// Drives EMsetup with scripted keys and checks what it leaves behind. One test plays whole dialogs
// and compares the settings globals and playerNames; the other stops at each question in turn and
// reads its text from the screen. Both reset the game state before each run, because the answers
// land in globals that would otherwise carry over into the next one.
class Setup : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    startLibrary();
  }
};

TEST_F(Setup, AnswersCorrectionsAndNames) {
  struct Case {
    const char* what;
    const char* keys;
    // The values after any correction, with players counting humans and computers together: asking
    // for 2 systems with 2 humans and 2 computers must end as 4 systems.
    int fog, systems, holes, speed, humans, players;
    std::vector<std::string> names;  // playerNames 1..6 afterwards
  };
  const std::vector<std::string> shipped = {"Player 1", "Player 2", "Player 3", "Player 4", "Player 5", "Player 6"};
  const Case cases[] = {
      {"Enter everywhere", "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}", 0, 8, 4, 2, 1, 2, shipped},
      {"Esc everywhere (the yes/no ignores it)", "{Esc}{Enter}{Esc}{Esc}{Esc}{Esc}{Esc}{Esc}", 0, 8, 4, 2, 1, 2,
       shipped},
      {"no players: one human against the computer",
       "{Enter}{Enter}{Enter}{Enter}0{Enter}0{Enter}Ann{Enter}",
       0,
       8,
       4,
       2,
       1,
       2,
       {"Ann", "Player 2", "Player 3", "Player 4", "Player 5", "Player 6"}},
      {"computers only, no name asked", "y{Enter}12{Enter}8{Enter}1{Enter}0{Enter}3{Enter}", 1, 12, 8, 1, 0, 3,
       shipped},
      {"six humans leave room for no computer",
       "{Enter}{Enter}{Enter}{Enter}6{Enter}1{Enter}0{Enter}"
       "A{Enter}{Enter}C{Enter}D{Enter}E{Enter}F{Enter}",
       0,
       8,
       4,
       2,
       6,
       6,
       {"A", "Player 2", "C", "D", "E", "F"}},
      {"more players than systems",
       "n{Enter}2{Enter}0{Enter}4{Enter}2{Enter}2{Enter}{Enter}Bob{Enter}",
       0,
       4,
       0,
       4,
       2,
       4,
       {"Player 1", "Bob", "Player 3", "Player 4", "Player 5", "Player 6"}},
      {"out of range numbers are asked again",
       "{Enter}1{Enter}33{Enter}5{Enter}9{Enter}0{Enter}0{Enter}5{Enter}3{Enter}7{Enter}{Enter}{Enter}{Enter}", 0, 5, 0,
       3, 1, 2, shipped},
  };
  for (const Case& c : cases) {
    resetGameState();
    machine->pushKeys(c.keys);
    EMsetup();
    // No key may be left over, so the dialog must have asked as often as the script expects. A
    // refused entry such as 33 systems uses up its keys and the question comes again.
    EXPECT_EQ(machine->scriptLeft(), 0u) << c.what;
    EXPECT_EQ(fogOfWar, c.fog) << c.what;
    EXPECT_EQ(systemCount, c.systems) << c.what;
    EXPECT_EQ(blackHoleCount, c.holes) << c.what;
    EXPECT_EQ(shipSpeed, c.speed) << c.what;
    EXPECT_EQ(humanCount, c.humans) << c.what;
    EXPECT_EQ(playerCount, c.players) << c.what;
    // Slots count from 1 but the expected names from 0; slot 0 is Neutral, which no answer may
    // rename.
    for (int slot = 1; slot <= 6; ++slot) EXPECT_EQ(playerNames[slot], c.names[slot - 1]) << c.what << " " << slot;
    EXPECT_STREQ(playerNames[0], "Neutral");
  }
}

TEST_F(Setup, EachQuestionShowsItsRangeAndDefault) {
  // Two humans, so the computer question offers 0 to 4 with 0 proposed.
  const std::vector<std::string> answers = {"y{Enter}", "{Enter}", "{Enter}", "{Enter}",
                                            "2{Enter}", "{Enter}", "{Enter}"};
  const std::vector<std::string> lines = {
      "│ Do you want to use hidden player movement (\"fog of war\")? NO ",
      "│ Number of star systems [2-32]: 8 ",
      "│ Number of black holes [0-8]: 4 ",
      "│ Speed of starships [1-4]: 2 ",
      "│ Number of human players [0-6]: 1 ",
      "│ Number of computer players [0-4]: 0 ",
      "│ Name for Player 1 [Maximum 8 characters]: Player 1 ",
      "│ Name for Player 2 [Maximum 8 characters]: Player 2 ",
  };
  std::string keys;
  // Each pass runs the dialog from the start with one more answer scripted, so the keys run out at
  // the question under test. Pass 5 has already typed 2 humans, which leaves 6 - 2 = 4 as the top
  // of the range.
  for (size_t question = 0; question < lines.size(); ++question) {
    resetGameState();
    // The pass before was stopped inside the dialog, so the windows need a fresh start as well as
    // the game.
    resetWindowState();
    startLibrary();
    machine->pushKeys(keys);
    runUntilWait([] { EMsetup(); });
    const std::string shown = machine->screenLines()[23];
    EXPECT_EQ(shown.substr(0, lines[question].size()), lines[question]) << question;
    EXPECT_NE(machine->screenLines()[22].find("Game─Setup"), std::string::npos) << question;
    // The last question has no entry in answers, since no later pass needs to get beyond it.
    if (question < answers.size()) keys += answers[question];
  }
}

}  // namespace
}  // namespace qmx::test
