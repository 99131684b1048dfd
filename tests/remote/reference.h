// The game a remote test plays, first at one screen on the headless machine:
// two humans and a computer player with fog of war, each human giving a few
// orders every turn (a report, a recon ship, an attack), a save after some
// turns, then the quit. The keys are chosen as the game goes from its state,
// one for each wait, and kept, so that the remote program can be played the
// same keys; the machine notes every page it would show with the audience
// the game named for it, and the page and audience at every wait.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "game/program.h"
#include "game/state.h"
#include "pc/headless.h"
#include "pc/journal/session.h"
#include "scenarios/harness.h"

namespace qmx::remotetest {

// The screen as a player sees it: the cells, the cursor and the mode.
struct Page {
  std::string cells;  // 4000 bytes, as video memory holds them
  int row = 0, column = 0, startLine = 0, endLine = 0;
  int mode = 0;

  bool operator==(const Page&) const = default;
  auto operator<=>(const Page&) const = default;
};

// Who holds the keyboard, and whether the screen is for him alone.
struct Audience {
  int slot = 0;
  bool privateScreen = false;

  bool operator==(const Audience&) const = default;
};

inline void PrintTo(const Audience& audience, std::ostream* out) {
  *out << (audience.privateScreen ? "seat " : "every seat, the keyboard seat ") << audience.slot;
}
inline void PrintTo(const Page& page, std::ostream* out) {
  *out << "a page in mode " << page.mode << ", the cursor at " << page.row << "," << page.column;
}

// The keys of a headless key script, as the keyboard BIOS gives them.
inline std::vector<uint16_t> keysOf(const std::string& script) {
  pc::HeadlessBackend scratch;
  scratch.pushKeys(script);
  std::vector<uint16_t> keys;
  while (scratch.scriptLeft() > 0) keys.push_back(scratch.readKey());
  return keys;
}

// The headless machine at one screen, noting what each audience is shown.
class OneScreen : public pc::HeadlessBackend {
 public:
  struct Wait {
    Page page;
    Audience audience;
  };

  using HeadlessBackend::HeadlessBackend;

  Page page() const {
    Page now;
    now.cells.assign(reinterpret_cast<const char*>(pc::videoMemory()), 2 * pc::kVideoCells);
    cursorPos(&now.row, &now.column);
    cursorShape(&now.startLine, &now.endLine);
    now.mode = pc::videoAdapter().mode;
    return now;
  }

  void keyboardTo(int slot, bool privateScreen) override {
    shown();
    audience = {slot, privateScreen};
  }
  void videoChanged(int first, int count) override {
    drawnFor = audience;
    HeadlessBackend::videoChanged(first, count);
  }
  void tone(int hz, int ms) override {
    shown();
    HeadlessBackend::tone(hz, ms);
  }
  void delay(int ms) override {
    shown();
    HeadlessBackend::delay(ms);
  }
  bool keyWaiting() override {
    shown();
    return HeadlessBackend::keyWaiting();
  }
  uint16_t readKey() override {
    shown();
    waits.push_back({page(), audience});
    return HeadlessBackend::readKey();
  }
  [[noreturn]] void exit(int status) override {
    shown();
    HeadlessBackend::exit(status);
  }

  // At every point where a host shows the page: the page, when what video
  // memory holds was written for every player.
  std::set<Page> publicPages;
  std::vector<Wait> waits;

 private:
  void shown() {
    if (!drawnFor.privateScreen) publicPages.insert(page());
  }

  Audience audience;  // as the game named it last
  Audience drawnFor;  // when video memory was last written
};

inline constexpr long kClock = 1234;  // the seed of the game
inline constexpr int kTurnsBeforeSave = 4;
inline constexpr char kSetup[] = "{Enter}y{Enter}10{Enter}2{Enter}3{Enter}2{Enter}1{Enter}Ann{Enter}Bob{Enter}";

// A human's orders for one turn, from the game's state: a look at the
// production rates, a recon ship and an attack on the nearest systems that
// are not his, then the end of his turn.
inline std::string ordersOf(int player) {
  const StarSystem& base = *systems[players[player]->baseSystem];
  std::vector<const StarSystem*> others;
  for (int i = 0; i < systemCount; ++i) {
    if (systems[i]->owner != player) others.push_back(systems[i]);
  }
  auto distance = [&](const StarSystem* s) { return std::abs(s->x - base.x) + std::abs(s->y - base.y); };
  std::stable_sort(others.begin(), others.end(), [&](auto* a, auto* b) { return distance(a) < distance(b); });
  std::string keys = "ip";
  if (!others.empty()) {
    keys += "r{Enter}" + scenario::markerMoves(base.x, base.y, others[0]->x, others[0]->y) + "{Enter}";
  }
  if (others.size() > 1 && base.garrison > 2) {
    keys += "a{Enter}" + std::to_string(base.garrison / 2) + "{Enter}" +
            scenario::markerMoves(base.x, base.y, others[1]->x, others[1]->y) + "{Enter}";
  }
  return keys + "t";
}

// The game played at one screen: its keys, one for each wait, and what the
// machine noted. Played in a fresh directory, which it leaves; the game
// saved on the way is kept.
struct Reference {
  std::vector<uint16_t> keys;
  std::vector<OneScreen::Wait> waits;
  std::set<Page> publicPages;
  std::vector<uint8_t> saved;  // QUELMORD.QMX
  int status = -1;
};

inline Reference playAtOneScreen() {
  Reference reference;
  scenario::TempDir folder;
  resetProgramState();
  pc::HeadlessOptions options;
  options.clockSeconds = kClock;
  options.environment = {};
  options.commandInterpreter = false;
  auto* machine = static_cast<OneScreen*>(pc::installBackend(std::make_unique<OneScreen>(options)));
  std::deque<uint16_t> planned;
  for (uint16_t key : keysOf(kSetup)) planned.push_back(key);
  bool saved = false;
  // Every key comes from here, none is typed ahead: each wait gets one, as
  // a remote player sends one when the game waits for it.
  machine->setKeySource([&]() -> uint16_t {
    if (planned.empty()) {
      const std::string bottom = machine->screenLines()[23];
      std::string keys = "{Enter}";  // any box
      if (bottom.find("Turn  Inspect") != std::string::npos) {
        keys = "t";
      } else if (bottom.find("press a key to go ahead") != std::string::npos) {
        if (gameTurn > kTurnsBeforeSave && saved) {
          keys = "{Alt-X}y";
        } else if (gameTurn > kTurnsBeforeSave) {
          keys = "{Enter}ss{Enter}{Enter}t";
          saved = true;
        } else {
          keys += ordersOf(currentPlayer);
        }
      }
      for (uint16_t key : keysOf(keys)) planned.push_back(key);
    }
    const uint16_t key = planned.front();
    planned.pop_front();
    reference.keys.push_back(key);
    return key;
  });
  const char* argv[] = {"QUELMORD", nullptr};
  try {
    gameMain(1, argv);
  } catch (const pc::ProgramExit& exit) {
    reference.status = exit.status;
  }
  reference.waits = machine->waits;
  reference.publicPages = machine->publicPages;
  reference.saved = scenario::readFile(folder.path() / "QUELMORD.QMX");
  resetProgramState();
  pc::installHeadless();
  return reference;
}

// A journal that holds nothing but the clock the game is seeded from, for
// the remote program to replay first: its game is then the reference's.
inline void writeSeedJournal(const std::filesystem::path& path) {
  resetProgramState();
  pc::HeadlessOptions options;
  options.clockSeconds = kClock;
  pc::installHeadless(options);
  pc::journal::Plan plan;
  plan.record = path.string();
  auto prepared = pc::journal::prepare(plan);
  pc::journal::start(std::move(std::get<pc::journal::Prepared>(prepared)), {"QUELMORD"});
  const char* argv[] = {"QUELMORD", nullptr};
  try {
    gameMain(1, argv);  // stops at the title, its first key wait
  } catch (const pc::KeyScriptExhausted&) {
  }
  resetProgramState();
  pc::installHeadless();  // the journal goes with the layer
}

}  // namespace qmx::remotetest
