/*
 * Checks the reports of a battle, a revolt and a fleet lost in a black hole, drawn over the open
 * panes and the map. Each test calls the report directly on a state set up by hand, without
 * playing a turn. A report either stops at its key wait, so that its page can be compared, or is
 * given a key and must then close what it opened.
 */
#include "screens/events.h"

#include <gtest/gtest.h>

#include "engine/combat.h"
#include "screens/fixture.h"
#include "window/vscreen.h"

namespace qmx::test {
namespace {

class Events : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    buildGalaxy(0);
    startScreen();
    ESmap(0);
  }

  // Player 1's attack fleet of 30 ships arrives at Becrux (Neutral, 5 ships)
  // and wins with 27.
  Fleet* conquestOfBecrux() {
    // No combat is run: the outcome is put straight into the globals that the report reads, so a
    // test can overwrite them afterwards to get another winner.
    Fleet* fleet = FleetAdd();
    fleet->kind = kAttack;
    fleet->player = 1;
    fleet->ships = 30;
    fleet->origin = 4;
    fleet->destination = 3;
    combatAttackers = 27;
    combatDefenders = 0;
    return fleet;
  }

  // Only the panes are left open.
  static int openBoxes() {
    // A closed box leaves a null slot. The panes account for 3, so a report that forgot its box or
    // marker would give a higher count.
    int n = 0;
    for (VSCREEN* screen : vscreens) n += screen != nullptr;
    return n;
  }
};

TEST_F(Events, CombatReport) {
  Fleet* fleet = conquestOfBecrux();
  runUntilWait([&] { CombatReport(fleet, 1); });
  EXPECT_TRUE(matchesGolden(*machine, "combat_report"));
}

TEST_F(Events, CombatReportSoundsThenWaitsAndCloses) {
  Fleet* fleet = conquestOfBecrux();
  combatAttackers = 0;
  combatDefenders = 2;
  machine->pushKeys("x");
  CombatReport(fleet, 0);
  ASSERT_EQ(machine->tones().size(), 1u);
  EXPECT_EQ(machine->tones()[0].hz, 2000);
  EXPECT_EQ(machine->tones()[0].ms, 100);
  EXPECT_EQ(machine->scriptLeft(), 0u);
  EXPECT_EQ(openBoxes(), 3);
  EXPECT_EQ(markerBox, -1);
  // The box stays on the page until the next refresh; the defender wins.
  EXPECT_NE(machine->screenText().find(" Neutral wins combat. "), std::string::npos);
}

TEST_F(Events, RevoltNote) {
  // Alioth starts out neutral, so it is handed to Player 1 before the revolt is reported.
  systems[2]->owner = 1;
  runUntilWait([] { RevoltReport(2); });
  EXPECT_TRUE(matchesGolden(*machine, "revolt_note"));
  ASSERT_EQ(machine->tones().size(), 1u);
  EXPECT_EQ(machine->tones()[0].hz, 100);
}

TEST_F(Events, BlackHoleNoteShowsTheFleetSymbol) {
  const Fleet* attack = fleetHead->next->next;  // Player 1's attack fleet, one cell out
  // This guards the walk along the list, which relies on the two recon ships being ahead of this
  // fleet.
  ASSERT_EQ(attack->kind, kAttack);
  int row = 0;
  int column = 0;
  ASSERT_TRUE(fleetCell(*attack, &row, &column));
  machine->pushKeys("{Enter}");
  BlackHoleReport(attack);
  // Map cell (0, 0) has its symbol at screen row 2, column 3, and each map column is two screen
  // columns wide. The marker's frame is checked one row above and two columns to the left. Bit
  // 0x80 makes the symbol blink.
  EXPECT_EQ(machine->charAt(row + 2, 2 * column + 3), 233);
  EXPECT_EQ(machine->attrAt(row + 2, 2 * column + 3), 14 | 0x80);
  EXPECT_EQ(machine->attrAt(row + 1, 2 * column + 1), 14) << "the marker's frame in the owner's colour";
  EXPECT_NE(machine->screenLines()[row + 3].find("  30 ships lost in a black hole!  "), std::string::npos);
  ASSERT_EQ(machine->tones().size(), 1u);
  EXPECT_EQ(machine->tones()[0].hz, 100);
  EXPECT_EQ(openBoxes(), 3);
}

}  // namespace
}  // namespace qmx::test
