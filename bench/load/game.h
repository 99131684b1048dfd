// One game of a load run: made through the API, its setup typed by the
// creator's bot, then played at a player's pace by a bot on every human
// seat (the others joining with the invitations the creator is shown),
// with the keys of random play (tools/randomplay.h). The game keeps the
// keys its bots sent, in order, for the ledger.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ledger.h"
#include "randomplay.h"
#include "run.h"

namespace qmx::load {

class Bot;

// A bot's copy of its screen, enough to see the quit question.
struct Page {
  uint8_t cells[2 * 2000] = {};
  uint8_t charAt(int row, int column) const { return cells[2 * (row * 80 + column)]; }
};

class LoadGame : public std::enable_shared_from_this<LoadGame> {
 public:
  LoadGame(Run& run, Lane& lane, uint32_t seed);

  void create();
  const std::string& id() const { return id_; }

  // From its bots.
  uint16_t nextKey(const Page& page);
  size_t sent(uint16_t key);
  void answered(size_t index, Answer answer) { sent_[index].answer = answer; }
  void handedOverAfter(size_t index) { sent_[index].handedOverAfter = true; }
  void live();
  void seatsNamed();
  void seatJoined();
  void over();
  // The setup is typed (a run that plays setups alone).
  bool setupTyped() const { return script_.empty(); }
  void setupDone();
  // A new connection to the creator's seat (a game parked, woken).
  void rejoin();

  const std::vector<SentKey>& keys() const { return sent_; }

 private:
  void invite(const std::string& answer);

  Run& run_;
  Lane& lane_;
  uint32_t seed_;
  std::string id_;
  std::string token_;
  randomplay::KeyDraw draw_;
  std::deque<uint16_t> script_;  // the title box and the setup's answers
  std::vector<SentKey> sent_;
  std::vector<std::shared_ptr<Bot>> bots_;
  bool inPlay_ = false;
  bool invited_ = false;
  int invitedLeft_ = 0;  // invitations whose bots have not joined yet
  bool over_ = false;
  bool setupDone_ = false;
};

}  // namespace qmx::load
