// The game in progress kept through a hang-up: when the host ends the
// program from outside (SIGHUP, SIGTERM, a window closed by force), the
// game is written as the Save command writes it to HANGUP.QMX in the
// current directory, before the host is given back.
//
// The host ends the program at any wait or screen update, and many of those
// come in the middle of something: an event box of the turn engine, a
// computer's turn, the end-of-game fanfare. So the game is remembered as it
// stood at the last point where it was whole, and that is what a hang-up
// saves; only during a human player's orders, where every wait lies between
// two commands, is the game as it stands saved, exactly what Save would
// write then. Nothing is saved before a game exists or once it is released.
#pragma once

namespace qmx {

constexpr char kHangupFile[] = "HANGUP.QMX";

// Registers the hang-up save with the machine. From then on the game is
// remembered at every whole point (only then: the self-play tool, which
// never registers it, pays nothing). The save never waits for a key and
// shows nothing; it answers the machine "quelmordanix: the game was saved
// as HANGUP.QMX", or why it could not be, for the standard error stream.
void startHangupSave();
// The game is being released (the program ends): nothing is left to save.
void stopHangupSave();

// The game is whole now: a game just made or loaded, a player turn's
// bookkeeping done, its orders given, its turn engine run. A hang-up until
// the next such point saves it as it is now.
void gameIsWhole();
// A human player's orders begin, after his bookkeeping: until the next
// gameIsWhole, a hang-up saves the game as it stands. On a host that may
// end without warning, HANGUP.QMX is written now, quietly.
void humanOrdersBegin();

void resetHangupState();

}  // namespace qmx
