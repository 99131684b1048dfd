// The game a remote test plays, first at one screen on the headless machine:
// by default two humans and a computer player with fog of war, each human
// giving a few orders every turn (a report, a recon ship, an attack), a save
// after some turns, then the quit. The keys are chosen as the game goes from
// its state, one for each wait, and kept, so that the remote program can be
// played the same keys; the machine notes every page it would show with the
// audience the game named for it, and the page and audience at every wait.
// The online end-to-end test plays a game of its own plan the same way.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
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
    Page publicPage;  // what every player but a private screen's owner holds
  };
  // A tone that lasts, and the audience that hears it, after this many waits.
  struct Tone {
    int hz, ms;
    Audience audience;
    size_t waitsBefore;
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
    if (ms > 0) tones.push_back({hz, ms, audience, waits.size()});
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
    waits.push_back({page(), audience, lastPublic});
    return HeadlessBackend::readKey();
  }
  [[noreturn]] void exit(int status) override {
    shown();
    HeadlessBackend::exit(status);
  }

  // At every point where a host shows the page: the page, when what video
  // memory holds was written for every player, or else for that player.
  std::set<Page> publicPages;
  std::map<int, std::set<Page>> privatePages;
  std::vector<Wait> waits;
  std::vector<Tone> tones;

 private:
  void shown() {
    if (drawnFor.privateScreen) {
      privatePages[drawnFor.slot].insert(page());
    } else {
      lastPublic = page();
      publicPages.insert(lastPublic);
    }
  }

  Page lastPublic;

  Audience audience;  // as the game named it last
  Audience drawnFor;  // when video memory was last written
};

inline constexpr long kClock = 1234;  // the seed of the game
inline constexpr int kTurnsBeforeSave = 4;
inline constexpr char kSetup[] = "{Enter}y{Enter}10{Enter}2{Enter}3{Enter}2{Enter}1{Enter}Ann{Enter}Bob{Enter}";

// A key script as its keys, one name each: "a", "{Enter}", "{{".
inline std::vector<std::string> keyNamesOf(const std::string& script) {
  std::vector<std::string> names;
  for (size_t i = 0; i < script.size();) {
    size_t length = 1;
    if (script.compare(i, 2, "{{") == 0) {
      length = 2;
    } else if (script[i] == '{') {
      length = script.find('}', i) + 1 - i;  // without '}', the rest: no key
    }
    names.push_back(script.substr(i, length));
    i += length;
  }
  return names;
}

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

// What is played: the clock, the setup's keys, the orders of a human player
// for one turn (the keys after his hand-over message), and the game turns
// before the save.
struct Plan {
  long clock = kClock;
  std::string setup = kSetup;
  std::function<std::string(int player)> orders = ordersOf;
  int turnsBeforeSave = kTurnsBeforeSave;
};

// The game played at one screen: its keys, one for each wait, with their
// names in the key script notation, and what the machine noted. Played in
// a fresh directory, which it leaves; the game saved on the way is kept.
struct Reference {
  std::vector<uint16_t> keys;
  std::vector<std::string> keyNames;
  std::vector<OneScreen::Wait> waits;
  std::set<Page> publicPages;
  std::map<int, std::set<Page>> privatePages;
  std::vector<OneScreen::Tone> tones;
  std::vector<uint8_t> saved;  // QUELMORD.QMX
  int status = -1;
};

inline Reference playAtOneScreen(const Plan& plan = {}) {
  Reference reference;
  scenario::TempDir folder;
  resetProgramState();
  pc::HeadlessOptions options;
  options.clockSeconds = plan.clock;
  options.environment = {};
  options.commandInterpreter = false;
  auto* machine = static_cast<OneScreen*>(pc::installBackend(std::make_unique<OneScreen>(options)));
  std::deque<std::string> planned;
  auto plans = [&planned](const std::string& script) {
    for (const std::string& name : keyNamesOf(script)) planned.push_back(name);
  };
  plans(plan.setup);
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
        if (gameTurn > plan.turnsBeforeSave && saved) {
          keys = "{Alt-X}y";
        } else if (gameTurn > plan.turnsBeforeSave) {
          keys = "{Enter}ss{Enter}{Enter}t";
          saved = true;
        } else {
          keys += plan.orders(currentPlayer);
        }
      }
      plans(keys);
    }
    const std::vector<uint16_t> key = keysOf(planned.front());
    if (key.size() != 1) throw std::invalid_argument("not one key: " + planned.front());
    reference.keys.push_back(key.front());
    reference.keyNames.push_back(planned.front());
    planned.pop_front();
    return key.front();
  });
  const char* argv[] = {"QUELMORD", nullptr};
  try {
    gameMain(1, argv);
  } catch (const pc::ProgramExit& exit) {
    reference.status = exit.status;
  }
  reference.waits = machine->waits;
  reference.publicPages = machine->publicPages;
  reference.privatePages = machine->privatePages;
  reference.tones = machine->tones;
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
