// The game's own process under the game server: what each player is shown,
// whose keys count, a game brought back after its process was killed, the
// folder it may not leave nor fill beyond the server's limits, and the ways
// it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/cp437.h"
#include "remote/link.h"
#include "remote/reference.h"
#include "scratchdir.h"

namespace qmx::remotetest {
namespace {

namespace fs = std::filesystem;

const Reference& reference() {
  static const Reference played = playAtOneScreen();
  return played;
}

// A scratch directory with the game's folder in it; the journals go beside
// the folder, as the server keeps them.
struct GameHome {
  test::ScratchDirectory scratch{"qmx-remote"};
  fs::path home = scratch.path();
  fs::path folder = home / "folder";

  GameHome() { fs::create_directory(folder); }
};

// A row of the screen in UTF-8.
std::string text(const Page& page, int row) {
  std::string line;
  for (int column = 0; column < pc::kVideoCols; ++column) {
    pc::appendUtf8(line, pc::cp437ToUnicode(static_cast<uint8_t>(page.cells[2 * (row * pc::kVideoCols + column)])));
  }
  return line;
}

std::string screenText(const Page& page) {
  std::string all;
  for (int row = 0; row < pc::kVideoRows; ++row) all += text(page, row) + "\n";
  return all;
}

// From a wait, plays `keys` one at each wait, as the holder of the
// keyboard, and stops at the wait after the last.
void play(RemoteGame& game, const std::string& script) {
  for (uint16_t key : keysOf(script)) {
    game.keys(game.screens.audience.slot, {key});
    ASSERT_TRUE(game.toWaiting());
  }
}

// From the title: the setup of a default game (one human against the
// computer) and the hand-over message answered; the human's menu is up.
void toFirstMenu(RemoteGame& game) {
  ASSERT_TRUE(game.toWaiting());
  play(game, scenario::kToFirstMenu);
  ASSERT_EQ(game.screens.audience, (Audience{1, true}));
}

// The reference's keys, one at each wait from `from` on, as the holder of
// the keyboard. Every wait must find the screen and the audience the game
// had at one screen, and every burst of frames for every player must leave
// a page that the game showed every player there.
void playReference(RemoteGame& game, size_t from) {
  const Reference& played = reference();
  size_t wait = from;
  int strangers = 0;  // such pages
  for (;;) {
    const Audience before = game.screens.audience;
    const std::optional<net::Frame> frame = game.next();
    if (!frame) break;
    const bool burstEnds = !std::holds_alternative<net::Video>(*frame) &&
                           !std::holds_alternative<net::Cursor>(*frame) && !std::holds_alternative<net::Mode>(*frame);
    const Page& everybodys = game.screens.publicPage;
    if (burstEnds && !before.privateScreen && everybodys != Screens::unseen() &&
        !played.publicPages.contains(everybodys)) {
      ADD_FAILURE() << "every player was shown a page that the game, at one screen, did not show every player:\n"
                    << screenText(everybodys);
      if (++strangers == 3) FAIL() << "and more";
    }
    if (!std::holds_alternative<net::Waiting>(*frame)) continue;
    ASSERT_LT(wait, played.waits.size()) << "the game waits for more keys than at one screen";
    const OneScreen::Wait& expected = played.waits[wait];
    ASSERT_EQ(game.screens.audience, expected.audience) << "at wait " << wait;
    ASSERT_EQ(game.screens.current(), expected.page) << "at wait " << wait << ", the screen is\n"
                                                     << screenText(game.screens.current()) << "instead of\n"
                                                     << screenText(expected.page);
    game.keys(game.screens.audience.slot, {played.keys[wait]});
    ++wait;
  }
  EXPECT_EQ(wait, played.waits.size());
}

// The remote program playing the reference's game, seeded as it was by a
// journal of its clock.
std::vector<std::string> seededGame(const GameHome& at, const std::string& journal) {
  writeSeedJournal(at.home / "seed.qmj");
  return {"--replay", "../seed.qmj", "--replay-speed", "0", "--record", "../" + journal};
}

TEST(Remote, EveryPlayerIsShownOnlyWhatTheGameShowsEveryPlayer) {
  const Reference& played = reference();
  ASSERT_EQ(played.status, 0);
  // The game holds orders of both humans, each seen by him alone.
  for (int slot : {1, 2}) {
    EXPECT_TRUE(std::any_of(played.waits.begin(), played.waits.end(), [slot](const OneScreen::Wait& wait) {
      return wait.audience == Audience{slot, true};
    }));
  }
  GameHome at;
  RemoteGame game(at.folder, seededGame(at, "game.qmj"));
  ASSERT_NO_FATAL_FAILURE(playReference(game, 0));
  EXPECT_EQ(game.status(), 0);
  ASSERT_TRUE(game.screens.end);
  EXPECT_EQ(game.screens.end->status, 0);
  EXPECT_EQ(scenario::readFile(at.folder / "QUELMORD.QMX"), played.saved);
}

TEST(Remote, KeysCountOnlyFromTheSeatThatHoldsTheKeyboard) {
  GameHome at;
  RemoteGame game(at.folder, {});
  ASSERT_TRUE(game.toWaiting());  // the title, the creator's
  // Another seat's key and Ctrl-C change nothing: the creator's Enter
  // closes the title and the setup asks its first question; the game goes
  // on to its first player turn, which a Ctrl-C would have ended.
  game.send({net::SeatKey{2, 0x011B}, net::SeatBreak{2, net::BreakKind::CtrlC}, net::SeatKey{0, 0x1C0D}});
  ASSERT_TRUE(game.toWaiting());
  EXPECT_NE(text(game.screens.publicPage, 23).find("fog of war"), std::string::npos);
  play(game, "{Enter}{Enter}{Enter}{Enter}2{Enter}0{Enter}{Enter}{Enter}");
  ASSERT_EQ(game.screens.audience, (Audience{1, false}));
  EXPECT_NE(text(game.screens.publicPage, 23).find("Player 1, press a key to go ahead"), std::string::npos);

  // Keys typed ahead by a player whose turn ends are not the next one's:
  // the second player's hand-over message waits for his own key.
  game.keys(1, keysOf("{Enter}"));
  ASSERT_TRUE(game.toWaiting());
  ASSERT_EQ(game.screens.audience, (Audience{1, true}));
  game.keys(1, keysOf("t{Enter}{Enter}"));
  ASSERT_TRUE(game.toWaiting());
  ASSERT_EQ(game.screens.audience, (Audience{2, false}));
  EXPECT_NE(text(game.screens.publicPage, 23).find("Player 2, press a key to go ahead"), std::string::npos);

  // At most 15 keys wait to be read: of 20 steps right along the menu bar
  // 15 count, which end on Inspect (20 would end on System).
  game.keys(2, keysOf("{Enter}"));
  ASSERT_TRUE(game.toWaiting());
  ASSERT_EQ(game.screens.audience, (Audience{2, true}));
  game.keys(2, keysOf(scenario::repeat("{Right}", 20)));
  ASSERT_TRUE(game.toWaiting());
  game.keys(2, keysOf("{Enter}"));
  ASSERT_TRUE(game.toWaiting());
  const std::string screen = screenText(game.screens.privates[2]);
  EXPECT_NE(screen.find("Inspect─"), std::string::npos) << screen;
}

TEST(Remote, AGameKilledInAPlayersOrdersComesBackAsItWas) {
  const Reference& played = reference();
  // The third wait of the second player's second turn.
  size_t kill = 0;
  for (int turnsSeen = 0, inTurn = 0; kill < played.waits.size(); ++kill) {
    const bool his = played.waits[kill].audience == Audience{2, true};
    if (his && inTurn == 0) ++turnsSeen;
    inTurn = his ? inTurn + 1 : 0;
    if (turnsSeen == 2 && inTurn == 3) break;
  }
  ASSERT_LT(kill, played.waits.size());

  GameHome at;
  Page shown, everybodys;
  net::Keyboard keyboard;
  net::Seats seats;
  {
    RemoteGame game(at.folder, seededGame(at, "first.qmj"));
    for (size_t wait = 0; wait < kill; ++wait) {
      ASSERT_TRUE(game.toWaiting());
      game.keys(game.screens.audience.slot, {played.keys[wait]});
    }
    ASSERT_TRUE(game.toWaiting());
    shown = game.screens.current();
    everybodys = game.screens.publicPage;
    keyboard = game.screens.lastKeyboard.value();
    seats = game.screens.lastSeats.value();
    game.kill9();
  }

  // Brought back, it tells the seats, shows the other players the screen
  // they had, and who holds the keyboard, and shows him his screen whole,
  // before anything else.
  RemoteGame game(at.folder, {"--replay", "../first.qmj", "--replay-speed", "0", "--record", "../second.qmj"});
  std::string frames;
  std::optional<net::Frame> frame;
  while ((frame = game.next()) && !std::holds_alternative<net::Waiting>(*frame)) {
    static constexpr const char* kNames[] = {"video", "cursor",  "mode",     "tone",       "keyboard",
                                             "seats", "waiting", "end",      "status",     "join",
                                             "key",   "break",   "seat key", "seat break", "hangup"};
    static_assert(std::size(kNames) == std::variant_size_v<net::Frame>);
    frames += std::string(frames.empty() ? "" : " ") + kNames[frame->index()];
    if (const auto* video = std::get_if<net::Video>(&*frame)) frames += std::to_string(video->cells.size() / 2);
  }
  ASSERT_TRUE(frame);
  EXPECT_EQ(frames, "seats keyboard mode video2000 cursor keyboard mode video2000 cursor");
  EXPECT_EQ(game.screens.lastSeats, seats);
  EXPECT_EQ(game.screens.lastKeyboard, keyboard);
  EXPECT_EQ(game.screens.current(), shown);
  EXPECT_EQ(game.screens.publicPage, everybodys) << screenText(game.screens.publicPage);

  // Played on, it is the game played without the kill, to its saved bytes.
  game.keys(game.screens.audience.slot, {played.keys[kill]});
  ASSERT_NO_FATAL_FAILURE(playReference(game, kill + 1));
  EXPECT_EQ(game.status(), 0);
  EXPECT_EQ(scenario::readFile(at.folder / "QUELMORD.QMX"), played.saved);
  // How the game came back is for the server's log, not for the players.
  ASSERT_TRUE(game.screens.end);
  EXPECT_EQ(game.screens.end->message.find("replay"), std::string::npos) << game.screens.end->message;
}

TEST(Remote, NoNameReachesOutsideTheGamesFolder) {
  GameHome at;
  scenario::writeFile(at.home / "X.QMX", {'n', 'o'});
  // C:\TMP is /tmp to a program that lets a name leave its folder.
  const std::string outside = "QMX" + std::to_string(getpid() % 100000);
  RemoteGame game(at.folder, {});
  toFirstMenu(game);
  const struct {
    std::string keys;
    std::string told;
  } attempts[] = {
      {"sl..\\X{Enter}{Enter}", "Cannot load ..\\X.QMX"},
      {"ss..\\X{Enter}{Enter}", "Cannot save ..\\X.QMX"},
      {"ssC:\\TMP\\" + outside + "{Enter}{Enter}", "Cannot save C:\\TMP\\" + outside + ".QMX"},
      // Another drive is no drive without its disk, but no drive at all.
      {"ssD:X{Enter}{Enter}", "Cannot save D:X.QMX"},
  };
  for (const auto& attempt : attempts) {
    play(game, attempt.keys);
    EXPECT_NE(text(game.screens.current(), 23).find(attempt.told), std::string::npos)
        << screenText(game.screens.current());
    play(game, "{Enter}");
  }
  EXPECT_EQ(scenario::readFile(at.home / "X.QMX"), (std::vector<uint8_t>{'n', 'o'}));
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(at.home)) {
    names.push_back(fs::relative(entry.path(), at.home).string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"X.QMX", "folder"}));
  for (const char* ending : {".QMX", ".QMX.TMP"}) EXPECT_FALSE(fs::exists("/tmp/" + outside + ending));
}

// The server's limits of a game's folder: a save beyond them is a disk
// that is full, and the game goes on.
TEST(Remote, AFolderAtItsLimitsIsAFullDisk) {
  for (const std::vector<std::string>& limits :
       {std::vector<std::string>{"--folder-files", "1"}, std::vector<std::string>{"--folder-bytes", "12000"}}) {
    GameHome at;
    RemoteGame game(at.folder, limits);
    toFirstMenu(game);
    play(game, "ssA{Enter}{Enter}");
    ASSERT_TRUE(fs::exists(at.folder / "A.QMX")) << limits[0];
    play(game, "ssB{Enter}{Enter}");
    const std::string shown = screenText(game.screens.current());
    EXPECT_NE(shown.find("Write fault"), std::string::npos) << limits[0] << "\n" << shown;
    play(game, "{Enter}");
    EXPECT_NE(text(game.screens.current(), 23).find("Turn  Inspect"), std::string::npos) << limits[0];
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(at.folder)) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"A.QMX"}) << limits[0];
  }
}

TEST(Remote, AHangUpSavesTheGameAndEndsIt) {
  GameHome at;
  RemoteGame game(at.folder, {});
  toFirstMenu(game);
  game.send({net::Hangup{}});
  while (game.next()) {
  }
  ASSERT_TRUE(game.screens.end);
  EXPECT_EQ(game.screens.end->status, pc::kHangupStatus);
  EXPECT_EQ(game.screens.end->message, "quelmordanix: the game was saved as HANGUP.QMX\n");
  EXPECT_EQ(game.status(), pc::kHangupStatus);
  EXPECT_TRUE(fs::exists(at.folder / "HANGUP.QMX"));
}

TEST(Remote, AClosedSocketEndsTheProcessAtOnceAndSaysNothing) {
  GameHome at;
  RemoteGame game(at.folder, {});
  toFirstMenu(game);
  game.hangUpSocket();
  EXPECT_EQ(game.status(), 1);
  EXPECT_FALSE(fs::exists(at.folder / "HANGUP.QMX"));
}

}  // namespace
}  // namespace qmx::remotetest
