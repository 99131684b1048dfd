#include "pc/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qmx::pc {
namespace {

HostOptions parse(std::vector<const char*> args) {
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

  HostOptions dashed = parse({"--record", "a.qmj", "--", "--odd"});
  EXPECT_EQ(dashed.error, "");
  EXPECT_EQ(dashed.record, "a.qmj");
  EXPECT_EQ(dashed.gameArgs.back(), "--odd");

  // The largest scales a screen shows, at 4:3 and with square pixels.
  EXPECT_EQ(parse({"--scale", "8"}).error, "");
  EXPECT_EQ(parse({"--scale=10", "--no-aspect"}).error, "");

  HostOptions replay = parse({"--replay", "a.qmj", "--replay-speed", "0"});
  EXPECT_EQ(replay.error, "");
  EXPECT_EQ(replay.replay, "a.qmj");
  EXPECT_EQ(replay.replaySpeed, 0);
  EXPECT_EQ(replay.remote, -1);

  // The game server's game: its socket, and a game brought back.
  HostOptions remote = parse({"--remote", "3", "--replay", "old.qmj", "--replay-speed=0", "--record", "new.qmj"});
  EXPECT_EQ(remote.error, "");
  EXPECT_EQ(remote.remote, 3);
  EXPECT_EQ(remote.replay, "old.qmj");
  EXPECT_EQ(remote.record, "new.qmj");
  EXPECT_EQ(parse({"--remote=0"}).remote, 0);
}

TEST(Options, RefusedCommandLines) {
  const std::vector<std::vector<const char*>> refused = {
      {"--scale", "0"},         {"--scale", "x"},   {"--scale"},          {"--replay-speed", "-1"},
      {"--frobnicate"},         {"a", "b"},         {"--record", ""},     {"--record=x", "--replay", "x"},
      {"--replay-speed", "2x"}, {"--replay", "a.qmj", "war"}, {"--remote"},    {"--remote", "-1"},
      {"--remote", "3x"},       {"--remote", "99999999999"},
      // Larger than the largest screen, 7680 x 4320, shows.
      {"--scale", "9"},         {"--scale", "11", "--no-aspect"}, {"--scale", "99999999999999999999"},
  };
  for (const auto& args : refused) {
    std::string shown;
    for (const char* a : args) shown += std::string(a) + " ";
    EXPECT_NE(parse(args).error, "") << shown;
  }
}

}  // namespace
}  // namespace qmx::pc
