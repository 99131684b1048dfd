// The client loop on the headless machine: the server's frames become the
// machine's screen, mode, cursor and tones, the player's keys and breaks
// become frames, the status goes outside the picture, and the game's end or
// the server's close ends the client.
#include "client/loop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fake_connection.h"
#include "pc/headless.h"

namespace qmx::client {
namespace {

using Step = FakeConnection::Step;

// Plays one script of steps to a client and returns how it ended. The connection lives only in
// this call, so its record of sent frames is copied out, replacing whatever the caller's vector
// held. runClient gets no machine, so the one passed here must be the one installed.
Ending run(pc::HeadlessBackend* machine, std::vector<Step> steps, std::vector<net::Frame>* sent = nullptr) {
  FakeConnection connection(machine, std::move(steps));
  Ending ending = runClient(connection);
  if (sent) *sent = connection.sent;
  return ending;
}

TEST(ClientLoop, TheServersScreenAndTonesAreTheMachines) {
  pc::HeadlessBackend* machine = pc::installHeadless();
  net::Video page{0, {}};
  for (int cell = 0; cell < net::kPageCells; ++cell) {
    page.cells.push_back(static_cast<uint8_t>(cell));
    // Code and attribute differ in every cell, so swapped bytes would show; cell 37 holds code 37
    // and attribute 260 cut to 8 bits, 4.
    page.cells.push_back(static_cast<uint8_t>(cell * 7 + 1));
  }
  // Cell 1998 is 24 * 80 + 78, so these two cells are the last of the page, up against its end.
  net::Video corner{1998, {'O', 0x4E, 'K', 0xCF}};
  // The mode must come before the page, since setting a mode blanks the screen. The corner comes
  // after it and has to replace two cells while leaving the other 1998 alone.
  const Ending ending =
      run(machine, {{{frame(net::Mode{7}), frame(page), frame(net::Cursor{24, 79, 11, 12}), frame(net::Tone{440, 100}),
                      frame(corner), frame(net::Tone{0, 30}), frame(net::End{0, ""})}}});
  EXPECT_EQ(ending, (Ending{0, ""}));
  std::vector<uint8_t> expected = page.cells;
  std::memcpy(expected.data() + 2 * 1998, corner.cells.data(), 4);
  EXPECT_EQ(std::vector<uint8_t>(pc::videoMemory(), pc::videoMemory() + 2 * pc::kVideoCells), expected);
  int mode = 0, row = 0, column = 0, start = 0, end = 0;
  pc::biosGetMode(&mode, nullptr, nullptr);
  pc::biosGetCursor(&row, &column, &start, &end);
  EXPECT_EQ((std::vector<int>{mode, row, column, start, end}), (std::vector<int>{7, 24, 79, 11, 12}));
  ASSERT_EQ(machine->tones().size(), 2u);
  EXPECT_EQ(machine->tones()[0].hz, 440);
  EXPECT_EQ(machine->tones()[1].ms, 30);

  // A mode set blanks the page, as the game's own does.
  run(machine, {{{frame(net::Mode{3}), frame(net::End{0, ""})}}});
  // The machine is the one from the run above, still full of the test page, so the blanks can only
  // come from the mode set.
  EXPECT_EQ(machine->screenLines(), std::vector<std::string>(25, std::string(80, ' ')));
}

TEST(ClientLoop, KeysAndBreaksGoToTheServer) {
  pc::HeadlessBackend* machine = pc::installHeadless();
  // Typed before the client starts; these two keys must still arrive, and first.
  machine->pushKeys("a{Enter}");
  std::vector<net::Frame> sent;
  run(machine,
      {{{frame(net::Status{R"({"text": "your turn"})"})}, "{Ctrl-C}{F1}{Ctrl-Break}"}, {{frame(net::End{0, ""})}}},
      &sent);
  // A key carries its scan code in the high byte and its character in the low one: 0x1E61 ends in
  // 0x61, 'a', and F1 has no character, so 0. Both breaks come after the keys, though Ctrl-C was
  // typed before F1.
  const std::vector<net::Frame> expected = {net::Key{0x1E61}, net::Key{0x1C0D}, net::Key{0x3B00},
                                            net::Break{net::BreakKind::CtrlC}, net::Break{net::BreakKind::CtrlBreak}};
  EXPECT_EQ(sent, expected);
}

TEST(ClientLoop, AClientThatWatchesSendsNothing) {
  pc::HeadlessBackend* machine = pc::installHeadless();
  const NetEvent watching = frame(net::Status{R"({"you": null, "watching": true, "text": "waiting for Ann"})"});
  std::vector<net::Frame> sent;
  // No End frame is in this script: the spectator's own break has to end the client, with code 0
  // and no message.
  EXPECT_EQ(run(machine, {{{watching}}, {{}, "ab{F1}"}, {{}, "{Ctrl-Break}"}}, &sent), (Ending{0, ""}));
  EXPECT_EQ(sent, std::vector<net::Frame>{});
  EXPECT_EQ(run(machine, {{{watching}}, {{}, "a{Ctrl-C}"}}, &sent), (Ending{0, ""}));
  EXPECT_EQ(sent, std::vector<net::Frame>{});
  // A player again: his keys go.
  run(machine, {{{watching}}, {{frame(net::Status{R"({"you": 1})"})}}, {{}, "b"}, {{frame(net::End{0, ""})}}}, &sent);
  // The status with a seat number and no "watching" lifts the block, so 'b' is sent.
  EXPECT_EQ(sent, std::vector<net::Frame>{net::Key{0x3062}});
}

TEST(ClientLoop, TheStatusAndTheConnectionOutsideThePicture) {
  pc::HeadlessBackend* machine = pc::installHeadless();
  const NetEvent status = frame(net::Status{R"({"protocol": 1, "you": 2, "text": "Ann is giving orders",
      "seats": [{"slot": 1, "name": "Ann", "connected": true}, {"slot": 2, "name": "Bob", "connected": true},
                {"slot": 3, "name": "Cid", "connected": false}]})"});
  const std::string line = "Ann is giving orders — Ann, Bob (you), Cid (away)";
  // The close ends the client with code 1, but the seat line must still stand afterwards.
  EXPECT_EQ(run(machine, {{{status}}, {{closed(4001, "")}}}),
            (Ending{1, "quelmordanix: this seat was taken over by another connection\n"}));
  EXPECT_EQ(machine->statusText(), line);

  // A lost connection does not end the run; it only replaces the line. The 4004 close in the next
  // step is what stops the client.
  run(machine, {{{status}}, {{lost()}}, {{closed(4004, "")}}});
  EXPECT_EQ(machine->statusText(), "connection lost — reconnecting");

  // A status that is no JSON object leaves the line as it was.
  run(machine, {{{status}}, {{frame(net::Status{"[1, 2"})}}, {{closed(4004, "")}}});
  EXPECT_EQ(machine->statusText(), line);
}

TEST(ClientLoop, WhatEndsTheClient) {
  struct Case {
    NetEvent event;
    Ending ending;
  };
  // A close with code 1000 is a normal end, its reason dropped. For other codes the reason becomes
  // the message; without one, 4004 has a text of its own and the unknown 4999 is named by number.
  // The last case is a well-formed frame, but of a kind that clients send.
  const Case cases[] = {
      {frame(net::End{0, ""}), {0, ""}},
      {frame(net::End{1, "ERROR: EFsystem\n"}), {1, "ERROR: EFsystem\n"}},
      // The game's words reach the player's terminal, never its controls.
      {frame(net::End{129, "\x1b[2Jsaved\x1b]0;x\x07\n"}), {129, "[2Jsaved]0;x\n"}},
      {closed(1000, "the game is over"), {0, ""}},
      {closed(4004, "no such game"), {1, "quelmordanix: no such game\n"}},
      {closed(4004, ""), {1, "quelmordanix: no such game\n"}},
      {closed(1008, "a frame cut short"), {1, "quelmordanix: a frame cut short\n"}},
      {closed(4999, ""), {1, "quelmordanix: the server closed the connection (code 4999)\n"}},
      {{NetEvent::Kind::Frame, {0x01, 0xD0, 0x07, 0x01, 0x00}, 0, ""},
       {1, "quelmordanix: the server sent what this client cannot read (cells off the page)\n"}},
      {frame(net::Key{0x1C0D}), {1, "quelmordanix: the server sent a frame that no client takes\n"}},
  };
  for (const Case& c : cases) {
    pc::HeadlessBackend* machine = pc::installHeadless();
    // The expected message labels a failure; the cases ending with code 0 have an empty one.
    EXPECT_EQ(run(machine, {{{c.event}}}), c.ending) << c.ending.message;
  }
}

}  // namespace
}  // namespace qmx::client
