// The computer player. It keeps a base, gathers its surplus ships there,
// sends reconnaissance ships out from the base under fog of war, and strikes
// from the base at the most attractive target its intel shows. It knows only
// its own Player and SystemIntel fields and gives orders only through
// FleetLaunch; it never sets up standing deployments.
#pragma once

#include <cstdint>

namespace qmx {

// Plays the whole turn of `currentPlayer`, a computer player whose intel has
// just been refreshed.
void ComputerTurn();

// lo + (draw modulo (hi - lo)) when hi > lo, else lo without a draw: a value
// from lo up to hi - 1.
int16_t RandomBetween(int lo, int hi);

// The steps of a turn, in the order ComputerTurn takes them.
void ComputerChooseBase();
void ComputerGather();
void ComputerScout();
// The system to strike next, or -1 when no system qualifies.
int16_t ComputerPickTarget();
// 1 when an attack fleet was launched at target, else 0.
int16_t ComputerStrike(int16_t target);

}  // namespace qmx
