/*
 * Takes a game from its creation over HTTP to its end and hands its bots their keys. create()
 * makes the game and the creator's bot; that bot's statuses then call live() and seatsNamed(),
 * which fetches the invitations and starts a bot for each. The flags make these steps happen once
 * however often a status repeats them. They also keep the run's counters balanced: a game is
 * counted in `starting` until it is live or fails, then in `inPlay` until over().
 */
#include "game.h"

#include <boost/json/parse.hpp>
#include <mutex>

#include "bot.h"
#include "http_client.h"

namespace qmx::load {

namespace json = boost::json;

namespace {

// The key draw reads its key names with a scratch headless machine: one
// game at a time, whatever thread its bots are on.
std::mutex drawing;

// Returns the draw by value, so the lock is held only while it is built.
randomplay::KeyDraw drawFor(uint32_t seed) {
  std::lock_guard lock(drawing);
  return randomplay::KeyDraw(seed);
}

// A setup with two or three human players, so that every game has seats
// that must not see one another's orders, and now and then a computer
// player or two between them.
std::deque<uint16_t> setupScript(uint32_t seed) {
  // The seed alone decides the setup, so a run can be repeated. The remainders give 4 to 23
  // systems, 0 to 4 holes, speed 1 to 4, 2 or 3 humans and 0 to 2 computers.
  std::mt19937 random(seed ^ 0x10adu);
  randomplay::Setup setup;
  setup.fog = random() % 2;
  setup.systems = 4 + static_cast<int>(random() % 20);
  setup.holes = static_cast<int>(random() % 5);
  setup.speed = 1 + static_cast<int>(random() % 4);
  setup.humans = 2 + static_cast<int>(random() % 2);
  setup.computers = static_cast<int>(random() % 3);
  std::lock_guard lock(drawing);
  const std::vector<uint16_t> keys = randomplay::KeyDraw::keysOf(("{Enter}" + randomplay::setupKeys(setup)).c_str());
  return {keys.begin(), keys.end()};
}

}  // namespace

LoadGame::LoadGame(Run& run, Lane& lane, uint32_t seed)
    : run_(run), lane_(lane), seed_(seed), draw_(drawFor(seed)), script_(setupScript(seed)) {}

void startGame(Run& run, Lane& lane, uint32_t seed) {
  auto game = std::make_shared<LoadGame>(run, lane, seed);
  lane.games.push_back(game);
  ++run.starting;
  game->create();
}

void LoadGame::create() {
  request(lane_.io, run_.settings.server, "POST", "/api/games", "", [self = shared_from_this()](HttpAnswer answer) {
    if (answer.status != 201) {
      self->lane_.tally.fail(answer.status ? "POST /api/games answered " + std::to_string(answer.status)
                                           : "POST /api/games: " + answer.body);
      --self->run_.starting;
      // Marks the failed game as over, so that a later over() or rejoin() does nothing and
      // `starting` is not lowered twice.
      self->over_ = true;
      return;
    }
    ++self->lane_.tally.gamesMade;
    const json::object made = json::parse(answer.body).as_object();
    self->id_ = made.at("game").as_string().c_str();
    self->token_ = made.at("token").as_string().c_str();
    auto creator = std::make_shared<Bot>(self->run_, self->lane_, self, self->token_, 0, self->seed_);
    self->bots_.push_back(creator);
    creator->start();
  });
}

// Empties the setup script first and draws random keys after it. The draw is told whether the page
// shows the quit question.
uint16_t LoadGame::nextKey(const Page& page) {
  if (!script_.empty()) {
    const uint16_t key = script_.front();
    script_.pop_front();
    return key;
  }
  return draw_.next(randomplay::quitAsked(page));
}

// The index stays good for answered() and handedOverAfter(), because entries are only ever
// appended.
size_t LoadGame::sent(uint16_t key) {
  sent_.push_back({key, Answer::Pending});
  return sent_.size() - 1;
}

void LoadGame::live() {
  if (inPlay_ || over_) return;
  inPlay_ = true;
  --run_.starting;
  ++run_.inPlay;
}

// The setup has named the human players: the creator is shown their
// invitations, and a bot takes each.
void LoadGame::seatsNamed() {
  if (invited_ || over_) return;
  invited_ = true;
  request(lane_.io, run_.settings.server, "GET", "/api/games/" + id_, token_,
          [self = shared_from_this()](HttpAnswer answer) {
            if (answer.status != 200) {
              self->lane_.tally.fail("GET /api/games/ID answered " + std::to_string(answer.status));
              return;
            }
            self->invite(answer.body);
          });
}

void LoadGame::invite(const std::string& answer) {
  // The game may have ended while the request was under way.
  if (over_) return;
  const json::object game = json::parse(answer).as_object();
  bool first = true;
  for (const json::value& seat : game.at("seats").as_array()) {
    // The first human's seat is the creator's own.
    if (std::exchange(first, false)) continue;
    const json::value& link = seat.at("invitation");
    if (!link.is_string()) {
      lane_.tally.fail("a seat without its invitation");
      continue;
    }
    const std::string text = link.as_string().c_str();
    const int slot = static_cast<int>(seat.at("slot").as_int64());
    ++invitedLeft_;
    // The token is what follows the '#': "x#abc" gives "abc". Without a '#', npos + 1 wraps to 0
    // and the whole text is taken. The slot in the seed gives each bot its own think times.
    auto bot = std::make_shared<Bot>(run_, lane_, shared_from_this(), text.substr(text.find('#') + 1), slot,
                                     seed_ * 7 + static_cast<uint32_t>(slot));
    bots_.push_back(bot);
    bot->start();
  }
}

void LoadGame::setupDone() {
  if (std::exchange(setupDone_, true)) return;
  ++run_.setupsDone;
}

void LoadGame::rejoin() {
  if (id_.empty() || over_) return;
  auto bot = std::make_shared<Bot>(run_, lane_, shared_from_this(), token_, 0, seed_ + 1);
  bots_.push_back(bot);
  bot->start();
}

void LoadGame::seatJoined() {
  // With two invitations the count goes 2, 1, 0, and the game counts as seated at the second join.
  if (--invitedLeft_ == 0) ++run_.seated;
}

void LoadGame::over() {
  if (over_) return;
  // Set before the bots leave, so that further calls from them return at once.
  over_ = true;
  if (inPlay_) {
    --run_.inPlay;
  } else {
    --run_.starting;
  }
  ++lane_.tally.gamesOver;
  for (const auto& bot : bots_) bot->leave();
  // The seed moves by a fixed step, wrapping at 32 bits, so the game that follows gets another
  // setup and other keys.
  if (run_.settings.replace && run_.typing()) startGame(run_, lane_, seed_ + 0x9e3779b9u);
}

}  // namespace qmx::load
