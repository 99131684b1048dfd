/*
 * Works out who plays which slot, who has the keyboard, which screen a viewer sees and what the
 * status says. setSeats() and setKeyboard() change the state; the questions are answered afresh
 * from it at each call, with slotOf() first turning the creator into the lowest human slot.
 * status() joins the summary(), the same for everyone, with the fields that depend on the viewer.
 */
#include "server/table.h"

#include <algorithm>
#include <boost/json/serialize.hpp>

namespace qmx::server {

// GameFolder::save() stores these words: if one changes, games already saved with it no longer
// load.
const char* stateName(State state) {
  switch (state) {
    case State::Setup:
      return "setup";
    case State::Playing:
      return "playing";
    case State::Over:
      return "over";
  }
  return "over";
}

void Table::setKeyboard(const net::Keyboard& keyboard) {
  keyboard_ = keyboard;
  if (audience() != kPublic) screen(audience()).forget();
}

void Table::setSeats(std::vector<SeatName> seats) {
  // firstHuman() relies on this order, taking the front seat as the lowest slot.
  std::sort(seats.begin(), seats.end(), [](const SeatName& a, const SeatName& b) { return a.slot < b.slot; });
  seats_ = std::move(seats);
  if (state_ == State::Setup) state_ = State::Playing;
}

int Table::firstHuman() const { return seats_.empty() ? 0 : seats_.front().slot; }

const SeatName* Table::seat(int slot) const {
  for (const SeatName& s : seats_) {
    if (s.slot == slot) return &s;
  }
  return nullptr;
}

int Table::slotOf(SeatId seat) const { return seat == kCreator ? firstHuman() : seat; }

bool Table::isOpen(SeatId seat) const {
  if (seat == kCreator || seat == kSpectator) return true;
  if (seat == kReplayViewer) return false;
  // With humans in slots 2 and 5 the creator plays 2, so seat 2 is closed and 5 is open.
  return seat != firstHuman() && this->seat(seat) != nullptr;
}

Audience Table::viewOf(SeatId seat) const {
  // Without the test for 0, a creator with no seats yet would match slot 0.
  if (keyboard_.privateScreen && keyboard_.slot != 0 && slotOf(seat) == keyboard_.slot) return keyboard_.slot;
  return kPublic;
}

bool Table::holdsKeyboard(SeatId seat) const {
  if (seat == kSpectator || seat == kReplayViewer) return false;
  if (keyboard_.slot == 0) return seat == kCreator;
  return slotOf(seat) == keyboard_.slot;
}

std::string Table::text(SeatId you) const {
  if (you == kReplayViewer) return "a replay of the game";
  // The order matters: a game that is over says so whatever its program is doing.
  if (state_ == State::Over) return "the game is over";
  if (program_ == Program::ComingBack) return "the game is coming back";
  if (program_ == Program::Starting) return "the game is starting";
  if (state_ == State::Setup) return "the setup";
  if (holdsKeyboard(you)) return "your turn";
  const SeatName* holder = seat(keyboard_.slot);
  const std::string name = holder ? holder->name : "the creator";
  return keyboard_.privateScreen ? name + " is giving orders" : "waiting for " + name;
}

boost::json::object Table::summary() const {
  boost::json::array seats;
  for (const SeatName& s : seats_) {
    // Connections are kept by seat id, so the creator's must be mapped to a slot before comparing.
    const bool connected =
        std::any_of(connected_.begin(), connected_.end(), [&](SeatId id) { return slotOf(id) == s.slot; });
    seats.push_back(boost::json::object{{"slot", s.slot}, {"name", s.name}, {"connected", connected}});
  }
  return {{"state", stateName(state_)},         {"gameTurn", keyboard_.gameTurn}, {"keyboard", keyboard_.slot},
          {"private", keyboard_.privateScreen}, {"seats", std::move(seats)},      {"watchers", watchers_}};
}

std::string Table::status(SeatId you, const std::string& game) const {
  boost::json::object status{{"protocol", net::kProtocol}, {"game", game}};
  if (you == kSpectator || you == kReplayViewer) {
    status.emplace("you", nullptr);
    status.emplace("watching", true);
  } else {
    status.emplace("you", slotOf(you));
  }
  for (auto& field : summary()) status.emplace(field.key(), field.value());
  status.emplace("text", text(you));
  return boost::json::serialize(status);
}

}  // namespace qmx::server
