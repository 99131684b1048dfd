/*
 * Runs whole command lines through parseOptions and checks the HostOptions that come back. A line
 * that parses leaves error empty and fills the settings, while what is not an option goes to
 * gameArgs behind the program's name. The last test holds the lines that must be refused, and
 * there only the presence of an error text is checked.
 */
#include "pc/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qmx::pc {
namespace {

HostOptions parse(std::vector<const char*> args) {
  // parseOptions takes its arguments as main does, so the program's name has to stand first. It
  // stays in gameArgs, which is why an empty command line still gives a size of 1.
  args.insert(args.begin(), "quelmordanix");
  return parseOptions(static_cast<int>(args.size()), args.data());
}

TEST(Options, SettingsAndTheSavedGameInAnyOrder) {
  HostOptions o = parse({"--window", "war", "--scale", "3", "--no-aspect", "--mute", "--record=j.qmj"});
  EXPECT_EQ(o.error, "");
  EXPECT_TRUE(o.window);
  EXPECT_TRUE(o.squarePixels);
  EXPECT_EQ(o.scale, 3);
  EXPECT_EQ(o.sound, SoundChoice::Mute);
  EXPECT_EQ(o.record, "j.qmj");
  EXPECT_EQ(o.gameArgs, (std::vector<std::string>{"quelmordanix", "war"}));

  HostOptions plain = parse({});
  EXPECT_EQ(plain.error, "");
  EXPECT_FALSE(plain.window);
  EXPECT_EQ(plain.sound, SoundChoice::Automatic);
  EXPECT_EQ(plain.gameArgs.size(), 1u);

  // After a bare -- nothing is read as an option, so --odd reaches the game instead of being
  // refused as unknown.
  HostOptions dashed = parse({"--record", "a.qmj", "--", "--odd"});
  EXPECT_EQ(dashed.error, "");
  EXPECT_EQ(dashed.record, "a.qmj");
  EXPECT_EQ(dashed.gameArgs.back(), "--odd");

  // The largest scales a screen shows, at 4:3 and with square pixels.
  EXPECT_EQ(parse({"--scale", "8"}).error, "");
  // --no-aspect comes after --scale here, yet its higher limit must already count.
  EXPECT_EQ(parse({"--scale=10", "--no-aspect"}).error, "");

  HostOptions replay = parse({"--replay", "a.qmj", "--replay-speed", "0"});
  EXPECT_EQ(replay.error, "");
  EXPECT_EQ(replay.replay, "a.qmj");
  EXPECT_EQ(replay.replaySpeed, 0);
  // -1 means that no socket was given, because 0 is a descriptor that --remote accepts, as checked
  // below.
  EXPECT_EQ(replay.remote, -1);

  // The game server's game: its socket, and a game brought back.
  HostOptions remote = parse({"--remote", "3", "--replay", "old.qmj", "--replay-speed=0", "--record", "new.qmj"});
  EXPECT_EQ(remote.error, "");
  EXPECT_EQ(remote.remote, 3);
  EXPECT_EQ(remote.replay, "old.qmj");
  EXPECT_EQ(remote.record, "new.qmj");
  EXPECT_EQ(parse({"--remote=0"}).remote, 0);
  // The limits stand before --remote, so whether they are allowed can only be decided once the
  // whole line is read. 4194304 is 4 * 1024 * 1024, written out because a suffix as in 4M is
  // refused.
  HostOptions limited = parse({"--folder-files", "64", "--folder-bytes=4194304", "--remote", "3"});
  EXPECT_EQ(limited.error, "");
  EXPECT_EQ(limited.folderFiles, 64u);
  EXPECT_EQ(limited.folderBytes, 4194304u);
}

TEST(Options, AGameOfAServer) {
  const std::string link = "http://127.0.0.1:8080/game/3f9c0d2a7b1e4c55#9b1f00112233445566778899aabbccdd";
  HostOptions join = parse({"--window", "--join", link.c_str(), "--trust=cert.pem", "--mute"});
  EXPECT_EQ(join.error, "");
  // ASSERT, not EXPECT: the next line dereferences join.
  ASSERT_TRUE(join.join);
  EXPECT_EQ(join.join->game, "3f9c0d2a7b1e4c55");
  EXPECT_EQ(join.trust, "cert.pem");
  EXPECT_TRUE(join.window);
  EXPECT_FALSE(join.seats);

  HostOptions made = parse({"--join=https://example.org/new"});
  EXPECT_EQ(made.error, "");
  ASSERT_TRUE(made.join);
  EXPECT_TRUE(made.join->makesNewGame());

  // The token is the part of the link after the #. The link is the option's value and must not
  // land in gameArgs too.
  HostOptions seats = parse({"--seats", link.c_str()});
  EXPECT_EQ(seats.error, "");
  ASSERT_TRUE(seats.seats);
  EXPECT_EQ(seats.seats->token, "9b1f00112233445566778899aabbccdd");
  EXPECT_EQ(seats.gameArgs.size(), 1u);
}

TEST(Options, RefusedCommandLines) {
  const std::vector<std::vector<const char*>> refused = {
      {"--scale", "0"},
      {"--scale", "x"},
      {"--scale"},
      {"--replay-speed", "-1"},
      {"--frobnicate"},
      {"a", "b"},
      {"--record", ""},
      {"--record=x", "--replay", "x"},
      {"--replay-speed", "2x"},
      {"--replay", "a.qmj", "war"},
      {"--remote"},
      {"--remote", "-1"},
      {"--remote", "3x"},
      {"--remote", "99999999999"},
      // The limits of a server's game folder, for a server's game only.
      {"--folder-files", "64"},
      {"--remote", "3", "--folder-files", "-1"},
      {"--remote", "3", "--folder-bytes", "4M"},
      // Larger than the largest screen, 7680 x 4320, shows.
      {"--scale", "9"},
      {"--scale", "11", "--no-aspect"},
      {"--scale", "99999999999999999999"},
      // A server's game: a link of the right kind, and nothing of a local game.
      {"--join"},
      {"--join", "127.0.0.1:8080/new"},
      {"--seats", "http://h:1/new"},
      {"--join", "http://h:1/new", "war"},
      {"--join", "http://h:1/new", "--record", "a.qmj"},
      {"--join", "http://h:1/new", "--seats", "http://h:1/game/3f9c0d2a7b1e4c55#9b1f00112233445566778899aabbccdd"},
      {"--trust", "cert.pem"},
      {"--join", "http://h:1/new", "--trust", ""},
  };
  for (const auto& args : refused) {
    std::string shown;
    for (const char* a : args) shown += std::string(a) + " ";
    // The loop goes on after a failure, and the joined arguments tell which command line was
    // accepted.
    EXPECT_NE(parse(args).error, "") << shown;
  }
}

}  // namespace
}  // namespace qmx::pc
