// Recording a session and replaying it: the whole program on the headless
// machine, as the terminal, the window and the browser run it. A replay
// gives the program what the journal holds (keys, clock, files, the shell,
// interrupts) and proves at every key that it sees the same screen; the first
// difference ends it, and at its end the player plays on.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "game/savefile_format.h"
#include "game/state.h"
#include "journals.h"

namespace qmx::journaltest {
namespace {

namespace fs = std::filesystem;
using journal::Contents;
using journal::Record;
using scenario::Outcome;
using scenario::Scenario;

// The terminal's end-to-end game (tests/e2e): fog of war, 12 systems, one
// human against one computer player; every report, every order, a combat,
// a revolt, the quit question answered NO, a save, the OS shell, a load of
// the save, and Alt-X.
constexpr long kClock = 978307200;  // 2001-01-01 00:00:00 UTC
const std::string kGame =
    "{Enter}y{Enter}12{Enter}2{Enter}3{Enter}1{Enter}1{Enter}Ann{Enter}{Enter}is{Enter}{Enter}ipigifid{Down}{Down}"
    "{Left}{Enter}ia{Right}{Right}{Left}{F5}r{Enter}{Down}{Left}{Left}{Left}{Enter}d{Enter}3{Enter}{Down}{Down}"
    "{Left}{Enter}ica{Enter}2x0{Enter}{Down}{Down}{Left}{Enter}ifb{Enter}{Alt-X}n{Enter}ss{Enter}{Enter}sot{Enter}"
    "t{Enter}{Enter}{Enter}ig{Down}{PgDn}{End}{Up}{Home}t{Enter}t{Enter}{Enter}sl{Enter}{Enter}{Alt-X}y{Enter}";

std::vector<uint8_t> bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

size_t keysIn(const Contents& contents) { return recordsOf<journal::Key>(contents).size(); }

// The index in the records of the n-th key (1 = the first).
size_t keyRecord(const Contents& contents, size_t n) {
  for (size_t i = 0; i < contents.records.size(); ++i) {
    if (std::holds_alternative<journal::Key>(contents.records[i]) && --n == 0) return i;
  }
  ADD_FAILURE() << "no such key";
  return 0;
}

class Replays : public ::testing::Test {
 protected:
  void TearDown() override { resetProgramState(); }

  std::string journalPath(const std::string& name) const { return (store_.path() / name).string(); }

  // Plays the scenario in a directory of its own, removed afterwards with
  // every file the game wrote there, and records it into the journal `name`.
  Outcome record(const Scenario& played, const std::string& name) {
    scenario::TempDir playDir;
    return recordScenario(played, journalPath(name));
  }

  scenario::TempDir store_;  // the current directory while no game plays
};

TEST_F(Replays, AWholeGameReplaysWithoutItsFiles) {
  const Outcome recorded = record({.keys = kGame, .clock = kClock}, "game.qmj");
  ASSERT_EQ(recorded.status, 0) << recorded.stopMessage;
  const std::string lastScreen = recorded.machine->screenText();

  const Contents contents = contentsOf(journalPath("game.qmj"));
  EXPECT_TRUE(contents.finished);
  EXPECT_EQ(recordsOf<journal::Clock>(contents).size(), 1u);
  EXPECT_EQ(recordsOf<journal::Program>(contents).size(), 1u);
  EXPECT_EQ(recordsOf<journal::Exit>(contents).size(), 1u);
  size_t bytesRead = 0;
  for (const journal::File& file : recordsOf<journal::File>(contents)) bytesRead += file.bytes.size();
  EXPECT_GT(bytesRead, size_t{kGameHeaderBytes});

  const replay::Outcome replayed = replay::replayFile(journalPath("game.qmj"));
  EXPECT_TRUE(replay::sameToTheEnd(replayed)) << replayed.stderrText << replayed.crash;
  EXPECT_EQ(replayed.status, 0);
  EXPECT_EQ(replayed.stderrText,
            "quelmordanix: replay: " + std::to_string(keysIn(contents)) + " keys, all screens the same\n");
  EXPECT_EQ(replayed.screen, lastScreen);
  // Nothing was read or written but the journal: the saved game is gone,
  // and no file came back.
  EXPECT_EQ(std::distance(fs::directory_iterator(store_.path()), fs::directory_iterator()), 1);
}

// Recording a replay writes the journal that was replayed, byte for byte.
TEST_F(Replays, ARecordedReplayIsTheSameJournal) {
  ASSERT_EQ(record({.keys = kGame, .clock = kClock}, "game.qmj").status, 0);
  const replay::Outcome replayed = replay::replayFile(journalPath("game.qmj"), journalPath("again.qmj"));
  ASSERT_TRUE(replay::sameToTheEnd(replayed)) << replayed.stderrText;
  EXPECT_EQ(bytesOf(journalPath("again.qmj")), bytesOf(journalPath("game.qmj")));
}

TEST_F(Replays, AGameLoadedFromTheCommandLineReplaysWithoutTheFile) {
  const std::string turn = "t" + scenario::repeat("{Enter}", 4);
  {
    scenario::TempDir playDir;
    ASSERT_TRUE(scenario::play({.keys = scenario::kToFirstMenu + "t{Enter}ssWAR{Enter}{Enter}"}).atMenu());
    ASSERT_EQ(recordScenario({.keys = "{Enter}" + turn + turn + "{Alt-X}y{Enter}", .args = {"war"}},
                             journalPath("loaded.qmj"))
                  .status,
              0);
  }
  const Contents contents = contentsOf(journalPath("loaded.qmj"));
  EXPECT_EQ(contents.header.args, std::vector<std::string>{"war"});
  const replay::Outcome replayed = replay::replayFile(journalPath("loaded.qmj"));
  EXPECT_TRUE(replay::sameToTheEnd(replayed)) << replayed.stderrText << replayed.screen;
  EXPECT_EQ(replayed.status, 0);
}

// The first difference stops the replay where it is, with what differed;
// the program ends with status 3.
TEST_F(Replays, ADifferenceStopsTheReplayWhereItIs) {
  const Outcome recorded = record({.keys = kGame, .clock = kClock}, "game.qmj");
  ASSERT_EQ(recorded.status, 0);
  const int lastTurn = gameTurn;
  const Contents original = contentsOf(journalPath("game.qmj"));
  const size_t keys = keysIn(original);

  auto recordIndex = [&](auto wanted) {
    for (size_t i = 0; i < original.records.size(); ++i) {
      if (wanted(original.records[i])) return i;
    }
    ADD_FAILURE() << "no such record";
    return size_t{0};
  };
  const size_t shell = recordIndex([](const Record& r) { return std::holds_alternative<journal::Program>(r); });
  const size_t gameRead = recordIndex([](const Record& r) {
    const auto* file = std::get_if<journal::File>(&r);
    return file && file->op == journal::FileRequest::Read && file->result > 40;
  });

  const struct {
    const char* what;
    std::function<void(Contents&)> change;
    std::string first;   // the first line said
    std::string second;  // the second line, or "" when any will do
  } cases[] = {
      {"the screen of the fifth key",
       [&](Contents& c) { std::get<journal::Key>(c.records[keyRecord(c, 5)]).screen ^= 1; },
       "the replay differs at key 5, game turn 0", "the screen it was pressed on is not the one recorded"},
      {"the screen of the last key",
       [&](Contents& c) { std::get<journal::Key>(c.records[keyRecord(c, keys)]).screen ^= 1; },
       "the replay differs at key " + std::to_string(keys) + ", game turn " + std::to_string(lastTurn),
       "the screen it was pressed on is not the one recorded"},
      {"the answer to the fog of war question",
       [&](Contents& c) { std::get<journal::Key>(c.records[keyRecord(c, 2)]).key = 0x316E; },
       "the replay differs at key 3, game turn 0", "the screen it was pressed on is not the one recorded"},
      {"the OS shell left out", [&](Contents& c) { c.records.erase(c.records.begin() + shell); }, "",
       "the program asked for the program /bin/sh; the journal has a key check"},
      {"a byte of the loaded game", [&](Contents& c) { std::get<journal::File>(c.records[gameRead]).bytes[0] ^= 0x55; },
       "", ""},
      {"the status at the end", [&](Contents& c) { std::get<journal::Exit>(c.records.back()).status = 1; },
       "the replay differs at key " + std::to_string(keys + 1) + ", game turn " + std::to_string(lastTurn),
       "the program ended with status 0; the journal has status 1"},
  };
  for (const auto& c : cases) {
    Contents changed = original;
    c.change(changed);
    writeJournal(journalPath("changed.qmj"), changed);
    const replay::Outcome replayed = replay::replayFile(journalPath("changed.qmj"));
    EXPECT_EQ(replayed.status, journal::kReplayDiffers) << c.what << "\n" << replayed.stderrText;
    EXPECT_EQ(replayed.stderrText.find("all screens the same"), std::string::npos) << c.what;
    const std::string prefix = "quelmordanix: ";
    if (!c.first.empty()) {
      EXPECT_EQ(replayed.stderrText.find(prefix + c.first + "\n"), 0u) << replayed.stderrText;
    }
    if (!c.second.empty()) {
      EXPECT_NE(replayed.stderrText.find("\n" + prefix + c.second + "\n"), std::string::npos) << c.what << "\n"
                                                                                              << replayed.stderrText;
    }
  }
}

// Ctrl-C comes when it comes; the replay runs the handler at the same call,
// and the game ends at the same point. Without it the game would go on.
TEST_F(Replays, CtrlCIsReplayedWhereItCame) {
  const std::string turn = "t" + scenario::repeat("{Enter}", 4);
  const Outcome recorded = record(
      {.keys = scenario::kToFirstMenu + turn + "{Ctrl-C}" + turn + turn + turn + "{Alt-X}y{Enter}"}, "break.qmj");
  ASSERT_EQ(recorded.status, 0);
  const Contents contents = contentsOf(journalPath("break.qmj"));
  ASSERT_EQ(recordsOf<journal::Interrupt>(contents).size(), 1u);
  EXPECT_EQ(recordsOf<journal::Interrupt>(contents)[0].event, journal::Event::CtrlC);

  const replay::Outcome replayed = replay::replayFile(journalPath("break.qmj"));
  EXPECT_TRUE(replay::sameToTheEnd(replayed)) << replayed.stderrText;
  EXPECT_EQ(replayed.status, 0);

  Contents noBreak = contents;
  std::erase_if(noBreak.records, [](const Record& r) { return std::holds_alternative<journal::Interrupt>(r); });
  writeJournal(journalPath("nobreak.qmj"), noBreak);
  EXPECT_EQ(replay::replayFile(journalPath("nobreak.qmj")).status, journal::kReplayDiffers);
}

// The game's word on who plays (the seats, the keyboard) goes past the
// journal: no call that it counts, so that an interrupt in a journal
// recorded before the game said it comes back at the same call.
TEST_F(Replays, WhoPlaysIsNoCallTheJournalCounts) {
  auto callsAtCtrlC = [this](bool told) {
    const std::string path = journalPath(told ? "told.qmj" : "untold.qmj");
    pc::installHeadless();
    journal::Plan plan;
    plan.record = path;
    journal::start(std::move(std::get<journal::Prepared>(journal::prepare(plan))), {"Q"});
    pc::setCtrlCVector([] {});
    pc::biosSetBorder(1);
    if (told) {
      pc::seatsAre({{1, "Ann"}, {2, "Bob"}});
      pc::keyboardTo(2, true);
    }
    pc::raiseCtrlC();       // held back to the next call,
    pc::biosSetBorder(2);   // where it is written down
    pc::installHeadless();  // the journal goes with the layer
    const auto interrupts = recordsOf<journal::Interrupt>(contentsOf(path));
    return interrupts.size() == 1 ? interrupts[0].calls : 0;
  };
  EXPECT_EQ(callsAtCtrlC(true), 2u);
  EXPECT_EQ(callsAtCtrlC(false), 2u);
}

// The critical-error box of a failed save, and the key that closed it, come
// back from the journal on a machine whose disk is sound.
TEST_F(Replays, ACriticalErrorIsReplayedWithoutTheFault) {
  const Outcome recorded = record({.keys = scenario::kToFirstMenu + "ss{Enter}{Enter}{Enter}{Alt-X}y{Enter}",
                                   .before =
                                       [](scenario::ScenarioMachine& machine) {
                                         machine.injectFault(pc::Backend::FileOp::Write, pc::kDosWriteFault);
                                       }},
                                  "fault.qmj");
  ASSERT_EQ(recorded.status, 0);
  ASSERT_GE(recorded.findWait(" Write fault "), 0);
  const auto interrupts = recordsOf<journal::Interrupt>(contentsOf(journalPath("fault.qmj")));
  ASSERT_EQ(interrupts.size(), 1u);
  EXPECT_EQ(interrupts[0].event, journal::Event::CriticalError);
  EXPECT_EQ(interrupts[0].code, pc::kDosWriteFault);

  const replay::Outcome replayed = replay::replayFile(journalPath("fault.qmj"));
  EXPECT_TRUE(replay::sameToTheEnd(replayed)) << replayed.stderrText;

  // Only a file request raises one: at the program's first call, before its
  // screen exists, the box cannot open, and the replay differs there.
  Contents early = contentsOf(journalPath("fault.qmj"));
  auto at = std::find_if(early.records.begin(), early.records.end(),
                         [](const Record& r) { return std::holds_alternative<journal::Interrupt>(r); });
  journal::Interrupt moved = std::get<journal::Interrupt>(*at);
  early.records.erase(at);
  moved.calls = 1;
  early.records.insert(early.records.begin(), moved);
  writeJournal(journalPath("early.qmj"), early);
  const replay::Outcome refused = replay::replayFile(journalPath("early.qmj"));
  EXPECT_EQ(refused.status, journal::kReplayDiffers);
  EXPECT_NE(refused.stderrText.find("the journal has a critical error where the program made no file request"),
            std::string::npos)
      << refused.stderrText;
}

TEST_F(Replays, AMonochromeGameReplaysOnAColourMachine) {
  ASSERT_EQ(record({.keys = scenario::kToFirstMenu + "ip{Alt-X}y{Enter}", .monochrome = true}, "mono.qmj").status, 0);
  EXPECT_TRUE(contentsOf(journalPath("mono.qmj")).header.monochrome);
  const replay::Outcome replayed = replay::replayFile(journalPath("mono.qmj"));
  EXPECT_TRUE(replay::sameToTheEnd(replayed)) << replayed.stderrText;
}

// Tones take 1/speed of their time; at speed 0 there are none.
TEST_F(Replays, TonesFollowTheReplaySpeed) {
  const Outcome recorded = record({.keys = kGame, .clock = kClock}, "game.qmj");
  ASSERT_EQ(recorded.status, 0);
  const std::vector<pc::Tone> tones = recorded.machine->tones();
  ASSERT_FALSE(tones.empty());
  for (double speed : {0.0, 2.0}) {
    journal::Plan plan;
    plan.replay = journalPath("game.qmj");
    plan.speed = speed;
    plan.atEnd = journal::AtEnd::stop;
    auto prepared = journal::prepare(plan);
    const replay::Outcome replayed = replay::replayPrepared(std::move(std::get<journal::Prepared>(prepared)));
    ASSERT_TRUE(replay::sameToTheEnd(replayed)) << replayed.stderrText;
    if (speed == 0) {
      EXPECT_TRUE(replayed.tones.empty());
      continue;
    }
    ASSERT_EQ(replayed.tones.size(), tones.size());
    for (size_t i = 0; i < tones.size(); ++i) {
      EXPECT_EQ(replayed.tones[i].hz, tones[i].hz);
      EXPECT_EQ(replayed.tones[i].ms, tones[i].ms / 2);
    }
  }
}

// The whole session is written as it goes: a game that is still running has
// a journal up to its last key, without the end mark.
TEST_F(Replays, AJournalIsWrittenAsTheSessionGoes) {
  const Outcome recorded = record({.keys = scenario::kToFirstMenu + "ipig"}, "running.qmj");
  ASSERT_TRUE(recorded.atMenu());
  const Contents contents = contentsOf(journalPath("running.qmj"));
  EXPECT_FALSE(contents.finished);
  EXPECT_EQ(keysIn(contents), 13u);
  const replay::Outcome replayed = replay::replayFile(journalPath("running.qmj"));
  EXPECT_TRUE(replay::sameToTheEnd(replayed));
  EXPECT_EQ(replayed.stderrText,
            "quelmordanix: replay: 13 keys, all screens the same; the journal ends there without its end mark\n");
}

TEST_F(Replays, AJournalThatCannotBeWrittenDoesNotStopTheGame) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  scenario::TempDir playDir;
  const Outcome recorded = recordScenario({.keys = kGame, .clock = kClock}, "/dev/full");
  EXPECT_EQ(recorded.status, 0);
  EXPECT_NE(recorded.machine->stderrText().find(
                "quelmordanix: the journal /dev/full could not be written to its end: No space left on device\n"),
            std::string::npos)
      << recorded.machine->stderrText();
}

// A disk that fills up in the middle of a session (the limit on a file's
// size stands for it here) stops the journal at its last whole record: the
// player is told at once, the game goes on, and the journal replays to its
// last key.
TEST_F(Replays, AJournalStoppedByAFullDiskIsToldAtOnceAndReplaysToItsLastKey) {
  struct rlimit unlimited {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
  const struct rlimit small = {1024, unlimited.rlim_max};
  const sighandler_t onTooLarge = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const Outcome recorded =
      record({.keys = scenario::kToFirstMenu + scenario::repeat("ipig", 80) + "{Alt-X}y{Enter}"}, "full.qmj");
  setrlimit(RLIMIT_FSIZE, &unlimited);
  signal(SIGXFSZ, onTooLarge);
  ASSERT_EQ(recorded.status, 0);
  const auto& notices = recorded.machine->notices;
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].line, "the journal " + journalPath("full.qmj") + " stops here: File too large");
  EXPECT_LT(notices[0].afterWaits, recorded.waits().size()) << "told while the game went on";
  EXPECT_NE(recorded.machine->stderrText().find(" could not be written to its end: File too large\n"),
            std::string::npos);

  const size_t keys = keysIn(contentsOf(journalPath("full.qmj")));
  EXPECT_GE(keys + 1, notices[0].afterWaits) << "every key before the stop is in the journal";
  const replay::Outcome replayed = replay::replayFile(journalPath("full.qmj"));
  EXPECT_EQ(replayed.stderrText, "quelmordanix: replay: " + std::to_string(keys) +
                                     " keys, all screens the same; the journal ends there without its end mark\n");
}

// The hang-up save comes back from the journal where it came, without a
// file: after it the journal ends (the session was over), and a player
// would take over the game.
TEST_F(Replays, AHangUpIsReplayedWhereItCame) {
  const Outcome recorded = record({.keys = scenario::kToFirstMenu + "ip{Hangup}"}, "hangup.qmj");
  ASSERT_EQ(recorded.status, pc::kHangupStatus);
  const Contents contents = contentsOf(journalPath("hangup.qmj"));
  EXPECT_FALSE(contents.finished);
  const auto interrupts = recordsOf<journal::Interrupt>(contents);
  ASSERT_EQ(interrupts.size(), 1u);
  EXPECT_EQ(interrupts[0].event, journal::Event::Hangup);
  EXPECT_FALSE(recordsOf<journal::File>(contents).empty());

  const replay::Outcome replayed = replay::replayFile(journalPath("hangup.qmj"));
  EXPECT_TRUE(replay::sameToTheEnd(replayed)) << replayed.stderrText;
  EXPECT_EQ(replayed.status, 0);
  EXPECT_FALSE(fs::exists(store_.path() / "HANGUP.QMX"));
}

// A headless machine with a player: keys from a source once the replay has
// ended, and Ctrl-C pressed at the machine's n-th screen update.
class PlayerMachine : public pc::HeadlessBackend {
 public:
  explicit PlayerMachine(long ctrlCAt) : ctrlCAt_(ctrlCAt) {}

  void videoChanged(int first, int count) override {
    if (++updates_ == ctrlCAt_) pc::raiseCtrlC();
    HeadlessBackend::videoChanged(first, count);
  }

 private:
  long ctrlCAt_;
  long updates_ = 0;
};

struct TakeOver {
  int status = -1;
  std::string stderrText;
  int playerKeys = 0;  // keys the player was asked for
};

// Replays the journal, then hands the keyboard to a player who types
// `typed` (the keys he had typed during the replay come first: they must be
// dropped).
TakeOver replayThenPlay(const std::string& path, long ctrlCAt, const std::string& typed) {
  TakeOver result;
  journal::Plan plan;
  plan.replay = path;
  plan.speed = 0;
  auto prepared = journal::prepare(plan);
  resetProgramState();
  auto* machine = static_cast<PlayerMachine*>(pc::installBackend(std::make_unique<PlayerMachine>(ctrlCAt)));
  machine->pushKeys("{Alt-X}y{Enter}");  // typed while the replay ran
  pc::HeadlessBackend typing;
  typing.pushKeys(typed);
  machine->setKeySource([&] {
    ++result.playerKeys;
    return typing.readKey();
  });
  const std::vector<std::string> args = journal::start(std::move(std::get<journal::Prepared>(prepared)), {"Q"});
  const char* argv[] = {args[0].c_str(), nullptr};
  try {
    gameMain(1, argv);
  } catch (const pc::ProgramExit& exit) {
    result.status = exit.status;
  }
  result.stderrText = machine->stderrText();
  return result;
}

TEST_F(Replays, ThePlayerTakesOverAtTheEndOfTheJournal) {
  ASSERT_TRUE(record({.keys = scenario::kToFirstMenu + "ipig"}, "running.qmj").atMenu());
  const TakeOver played =
      replayThenPlay(journalPath("running.qmj"), -1, "t" + scenario::repeat("{Enter}", 4) + "{Alt-X}y{Enter}");
  EXPECT_EQ(played.status, 0);
  EXPECT_EQ(played.playerKeys, 8);
  EXPECT_EQ(played.stderrText,
            "quelmordanix: replay: 13 keys, all screens the same; the journal ends there without its end mark\n");
}

// A hang-up during a replay ends the replay: the game is saved for real.
TEST_F(Replays, AHangUpDuringAReplaySavesTheGameForReal) {
  ASSERT_EQ(record({.keys = kGame, .clock = kClock}, "game.qmj").status, 0);
  journal::Plan plan;
  plan.replay = journalPath("game.qmj");
  plan.speed = 0;
  auto prepared = journal::prepare(plan);
  resetProgramState();
  pc::HeadlessBackend* machine = pc::installHeadless();
  machine->hangUpAt(300);
  const std::vector<std::string> args = journal::start(std::move(std::get<journal::Prepared>(prepared)), {"Q"});
  const char* argv[] = {args[0].c_str(), nullptr};
  int status = -1;
  try {
    gameMain(1, argv);
  } catch (const pc::ProgramExit& exit) {
    status = exit.status;
  }
  EXPECT_EQ(status, pc::kHangupStatus);
  EXPECT_NE(machine->stderrText().find("quelmordanix: replay stopped by a hang-up after "), std::string::npos)
      << machine->stderrText();
  EXPECT_NE(machine->stderrText().find("quelmordanix: the game was saved as HANGUP.QMX"), std::string::npos)
      << machine->stderrText();
  EXPECT_TRUE(fs::exists(store_.path() / "HANGUP.QMX"));
}

// Ctrl-C during a replay is the player's way to stop watching: the replay
// ends there, and the game is his (it is not given the Ctrl-C).
TEST_F(Replays, CtrlCDuringAReplayHandsTheGameToThePlayer) {
  ASSERT_EQ(record({.keys = kGame, .clock = kClock}, "game.qmj").status, 0);
  const TakeOver played = replayThenPlay(journalPath("game.qmj"), 40, "{Alt-X}y{Enter}");
  EXPECT_EQ(played.status, 0);
  EXPECT_EQ(played.playerKeys, 3);
  EXPECT_NE(played.stderrText.find("quelmordanix: replay stopped by the player after "), std::string::npos)
      << played.stderrText;
  EXPECT_NE(played.stderrText.find(" keys, all screens the same\n"), std::string::npos);
}

}  // namespace
}  // namespace qmx::journaltest
