// Who is who in one game, and what each of them may see and type. No I/O:
// the game (game.h) hands it the frames of its program and asks it, for
// every frame, whose screen it belongs to and which seats are shown that
// screen.
//
// A seat is the token a connection joined with: 0 the creator's, 1 to 6
// the invitation of that slot, or the spectators' (kSpectator). Once the
// game names its human players, the creator's seat is the first human's
// slot and the other human slots are open to their invitations; before, the
// creator is slot 0 and alone. A spectator is no player: it sees the public
// screen, never holds the keyboard and is not one of the seats.
#pragma once

#include <array>
#include <boost/json/object.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "net/frames.h"
#include "server/screen.h"

namespace qmx::server {

using SeatId = int;
inline constexpr SeatId kCreator = 0;
inline constexpr SeatId kSpectator = -1;
// Who watches the replay of a game that is over: its status only.
inline constexpr SeatId kReplayViewer = -2;

// Whose screen: 0 the public one, 1 to 6 that slot's private one.
using Audience = int;
inline constexpr Audience kPublic = 0;

enum class State { Setup, Playing, Over };
const char* stateName(State state);

struct SeatName {
  int slot = 0;
  std::string name;  // UTF-8

  bool operator==(const SeatName&) const = default;
};

class Table {
 public:
  // What the program says.
  // A private screen is drawn whole after the keyboard comes to it.
  void setKeyboard(const net::Keyboard& keyboard);
  void setSeats(std::vector<SeatName> seats);
  void setOver() { state_ = State::Over; }
  // Where the game's program is: starting (keys do not count yet), or
  // replaying its journal to come back, or live.
  enum class Program { Starting, ComingBack, Live };
  void setProgram(Program program) { program_ = program; }

  // Who is connected.
  void connect(SeatId seat) { connected_.insert(seat); }
  void disconnect(SeatId seat) { connected_.erase(seat); }
  void setWatchers(int watchers) { watchers_ = watchers; }

  // The screen that the program's video, cursor, mode and tone frames
  // belong to now.
  Audience audience() const { return keyboard_.privateScreen ? keyboard_.slot : kPublic; }
  // The screen a seat is shown: its own private one while the keyboard is
  // its in private, else the public one.
  Audience viewOf(SeatId seat) const;
  Screen& screen(Audience audience) { return screens_.at(static_cast<size_t>(audience)); }

  // The seat's slot in the game (the creator's is 0 before the seats are
  // known, then the first human's).
  int slotOf(SeatId seat) const;
  // Whether the seat's token lets a connection in now.
  bool isOpen(SeatId seat) const;
  bool holdsKeyboard(SeatId seat) const;

  State state() const { return state_; }
  const net::Keyboard& keyboard() const { return keyboard_; }
  const std::vector<SeatName>& seats() const { return seats_; }

  // The status JSON for one seat (docs/PROTOCOL.md): "you", "text" and the
  // game as it stands.
  std::string status(SeatId you, const std::string& game) const;
  // The fields that the status and the HTTP API share: state, gameTurn,
  // keyboard, private, the seats with slot, name and connected, and how
  // many watch.
  boost::json::object summary() const;
  std::string text(SeatId you) const;

 private:
  int firstHuman() const;
  const SeatName* seat(int slot) const;

  State state_ = State::Setup;
  Program program_ = Program::Starting;
  net::Keyboard keyboard_;
  std::vector<SeatName> seats_;
  std::set<SeatId> connected_;
  int watchers_ = 0;
  std::array<Screen, 1 + net::kMaxSlot> screens_;
};

}  // namespace qmx::server
