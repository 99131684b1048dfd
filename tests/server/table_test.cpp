// Who sees and types what: the rules the server routes every frame by.
#include "server/table.h"

#include <gtest/gtest.h>

namespace qmx::server {
namespace {

// The table most tests start from: humans in slots 1, 2 and 4, with the program live. The seats
// are listed out of order on purpose of the checks below: the creator must get slot 1, the lowest,
// and not the 4 that comes first in the list. Slot 3 is left out, so it stands for a computer
// player.
Table playing() {
  Table table;
  table.setSeats({{4, "Cat"}, {1, "Ann"}, {2, "Bob"}});
  table.setProgram(Table::Program::Live);
  return table;
}

// With no seats set, the creator maps to slot 0 and is the one id let in; slots 1 to 6 are all
// closed. The same seatless table reads as starting until the program is live, and as the setup
// from then on.
TEST(Table, BeforeTheSeatsTheCreatorIsAlone) {
  Table table;
  EXPECT_EQ(table.slotOf(kCreator), 0);
  EXPECT_TRUE(table.isOpen(kCreator));
  for (SeatId seat = 1; seat <= 6; ++seat) EXPECT_FALSE(table.isOpen(seat)) << seat;
  EXPECT_TRUE(table.holdsKeyboard(kCreator));
  EXPECT_EQ(table.text(kCreator), "the game is starting");
  table.setProgram(Table::Program::Live);
  EXPECT_EQ(table.text(kCreator), "the setup");
  EXPECT_EQ(table.state(), State::Setup);
}

TEST(Table, TheCreatorIsTheFirstHumanAndTheOthersHaveInvitations) {
  const Table table = playing();
  EXPECT_EQ(table.state(), State::Playing);
  EXPECT_EQ(table.slotOf(kCreator), 1);
  EXPECT_FALSE(table.isOpen(1));  // the creator's own seat
  EXPECT_TRUE(table.isOpen(2));
  EXPECT_FALSE(table.isOpen(3));  // a computer player
  EXPECT_TRUE(table.isOpen(4));
}

// For each hand-over: where the program's frames go, which screen each
// seat is shown, and who may type. A spectator sees the public screen and
// never types, whoever holds the keyboard.
TEST(Table, APrivateScreenIsShownToItsSeatAlone) {
  // The keyboard's three values are the slot, whether the screen is private, and the game turn.
  // Slot 0 belongs to no player and falls to the creator. Slot 1 is the creator's own, so in the
  // third row the private frames go to audience 1, the creator views 1, and the holder is still
  // kCreator.
  const struct {
    net::Keyboard keyboard;
    Audience audience;
    Audience creator, bob, cat;  // their views
    SeatId holder;
    const char* bobReads;
  } cases[] = {
      {{0, false, 0}, kPublic, kPublic, kPublic, kPublic, kCreator, "waiting for the creator"},
      {{1, false, 1}, kPublic, kPublic, kPublic, kPublic, kCreator, "waiting for Ann"},
      {{1, true, 1}, 1, 1, kPublic, kPublic, kCreator, "Ann is giving orders"},
      {{2, false, 1}, kPublic, kPublic, kPublic, kPublic, 2, "your turn"},
      {{2, true, 1}, 2, kPublic, 2, kPublic, 2, "your turn"},
      {{4, true, 2}, 4, kPublic, kPublic, 4, 4, "Cat is giving orders"},
  };
  for (const auto& c : cases) {
    Table table = playing();
    table.setKeyboard(c.keyboard);
    SCOPED_TRACE(testing::Message() << "keyboard " << int(c.keyboard.slot)
                                    << (c.keyboard.privateScreen ? " private" : ""));
    EXPECT_EQ(table.audience(), c.audience);
    EXPECT_EQ(table.viewOf(kCreator), c.creator);
    EXPECT_EQ(table.viewOf(2), c.bob);
    EXPECT_EQ(table.viewOf(4), c.cat);
    EXPECT_EQ(table.viewOf(kSpectator), kPublic);
    for (SeatId seat : {kCreator, 2, 4, kSpectator}) EXPECT_EQ(table.holdsKeyboard(seat), seat == c.holder) << seat;
    EXPECT_EQ(table.text(2), c.bobReads);
    // Bob reads the same text in both of his rows, so the private flag shows only in what others
    // are told about him.
    if (c.holder == 2) {
      EXPECT_EQ(table.text(kSpectator), c.keyboard.privateScreen ? "Bob is giving orders" : "waiting for Bob");
    }
  }
}

TEST(Table, EachScreenIsKeptApart) {
  Table table = playing();
  // Video counts its offset in cells of two bytes, character then attribute: cell 80 is bytes 160
  // and 161 of the page.
  table.screen(2).apply(net::Video{80, {'B', 0x42}});
  table.screen(2).apply(net::Cursor{1, 1, 6, 7});
  table.screen(kPublic).apply(net::Video{80, {'P', 0x07}});
  EXPECT_EQ(table.screen(2).page()[160], 'B');
  EXPECT_EQ(table.screen(kPublic).page()[160], 'P');
  EXPECT_EQ(table.screen(4).page()[160], ' ');

  // The order matters to whoever replays these frames: a mode set blanks the page, so it has to
  // come before the cells. The 4000 bytes are 80 by 25 cells of two bytes.
  const std::vector<net::Frame> whole = table.screen(2).whole();
  ASSERT_EQ(whole.size(), 3u);
  EXPECT_EQ(std::get<net::Mode>(whole[0]).mode, 3);
  EXPECT_EQ(std::get<net::Video>(whole[1]).cells.size(), 4000u);
  EXPECT_EQ(std::get<net::Video>(whole[1]).cells[161], 0x42);
  EXPECT_EQ(std::get<net::Cursor>(whole[2]), (net::Cursor{1, 1, 6, 7}));

  table.screen(2).apply(net::Mode{7});  // a mode set blanks the page
  EXPECT_EQ(table.screen(2).page()[160], ' ');
  EXPECT_EQ(table.screen(2).page()[161], 0x07);
}

TEST(Table, TheStatusSaysWhoIsWho) {
  Table table = playing();
  table.setKeyboard({2, true, 7});
  table.connect(kCreator);
  table.connect(2);
  table.setWatchers(2);
  EXPECT_EQ(
      table.status(kCreator, "3f9c0d2a7b1e4c55"),
      R"({"protocol":1,"game":"3f9c0d2a7b1e4c55","you":1,"state":"playing","gameTurn":7,"keyboard":2,)"
      R"("private":true,"seats":[{"slot":1,"name":"Ann","connected":true},{"slot":2,"name":"Bob","connected":true},)"
      R"({"slot":4,"name":"Cat","connected":false}],"watchers":2,"text":"Bob is giving orders"})");
  // A spectator is nobody's seat.
  EXPECT_EQ(table.status(kSpectator, "3f9c0d2a7b1e4c55"),
            R"({"protocol":1,"game":"3f9c0d2a7b1e4c55","you":null,"watching":true,"state":"playing","gameTurn":7,)"
            R"("keyboard":2,"private":true,"seats":[{"slot":1,"name":"Ann","connected":true},)"
            R"({"slot":2,"name":"Bob","connected":true},{"slot":4,"name":"Cat","connected":false}],"watchers":2,)"
            R"("text":"Bob is giving orders"})");
  // The program's state outranks the keyboard: Bob still holds it, yet no longer reads that it is
  // his turn. Being over outranks the coming back in turn, which is not undone here.
  table.setProgram(Table::Program::ComingBack);
  EXPECT_EQ(table.text(2), "the game is coming back");
  table.setOver();
  EXPECT_EQ(table.text(2), "the game is over");
}

}  // namespace
}  // namespace qmx::server
