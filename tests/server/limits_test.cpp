// What one seat, one address and the command line may ask of the server:
// the keys of a seat each second (a burst passes, a flood is dropped, the
// bucket fills again with time), the connections of an address, and the
// limits' flags.
#include "server/limits.h"

#include <gtest/gtest.h>

#include "server/options.h"

namespace qmx::server {
namespace {

using std::chrono::milliseconds;

TEST(KeyRate, ABurstPassesAFloodIsDroppedAndTimeGivesBack) {
  KeyRate rate(10);
  const KeyRate::Clock::time_point start{};
  int passed = 0;
  for (int i = 0; i < 100; ++i) passed += rate.take(start) ? 1 : 0;
  EXPECT_EQ(passed, 10);  // one second's worth at once, no more
  EXPECT_FALSE(rate.take(start + milliseconds(50)));
  EXPECT_TRUE(rate.take(start + milliseconds(100)));  // a tenth of a second: one key
  EXPECT_FALSE(rate.take(start + milliseconds(100)));
  // A long pause fills the bucket to one second's worth, not more.
  passed = 0;
  for (int i = 0; i < 100; ++i) passed += rate.take(start + std::chrono::hours(1)) ? 1 : 0;
  EXPECT_EQ(passed, 10);
  // Time that runs backwards gives nothing.
  EXPECT_FALSE(rate.take(start));

  KeyRate unlimited(0);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(unlimited.take(start));
}

TEST(AddressCount, EachAddressHasItsOwnCountGivenBackWhenAConnectionEnds) {
  auto count = std::make_shared<AddressCount>(2);
  std::optional<AddressCount::Slot> a1 = AddressCount::enter(count, "192.0.2.1");
  std::optional<AddressCount::Slot> a2 = AddressCount::enter(count, "192.0.2.1");
  ASSERT_TRUE(a1 && a2);
  EXPECT_FALSE(AddressCount::enter(count, "192.0.2.1"));
  std::optional<AddressCount::Slot> b = AddressCount::enter(count, "2001:db8::1");
  EXPECT_TRUE(b);
  // A slot moved along (from the HTTP session to its WebSocket) counts once.
  AddressCount::Slot moved = std::move(*a1);
  a1.reset();
  EXPECT_FALSE(AddressCount::enter(count, "192.0.2.1"));
  moved = AddressCount::Slot();
  EXPECT_TRUE(AddressCount::enter(count, "192.0.2.1"));

  auto unlimited = std::make_shared<AddressCount>(0);
  std::vector<AddressCount::Slot> slots;
  for (int i = 0; i < 100; ++i) {
    std::optional<AddressCount::Slot> slot = AddressCount::enter(unlimited, "192.0.2.1");
    ASSERT_TRUE(slot);
    slots.push_back(std::move(*slot));
  }
}

Options parse(std::vector<const char*> args) {
  args.insert(args.begin(), "quelmordanix-server");
  return parseOptions(static_cast<int>(args.size()), args.data());
}

TEST(ServerOptions, LimitsTheirDefaultsAndTheirRefusals) {
  const Limits defaults = parse({}).limits;
  EXPECT_EQ(defaults.frameBytes, 1024u);
  EXPECT_EQ(defaults.requestBytes, 8192u);
  EXPECT_EQ(defaults.keysPerSecond, 30u);
  EXPECT_EQ(defaults.connectionsPerAddress, 32u);
  EXPECT_EQ(defaults.games, 100u);
  EXPECT_EQ(defaults.gameFiles, 64u);
  EXPECT_EQ(defaults.gameBytes, 4u << 20);
  EXPECT_EQ(defaults.sendTimeout, std::chrono::seconds(60));

  const Limits given =
      parse({"--max-frame=2K", "--max-request", "16k", "--max-keys-per-second", "0", "--max-connections-per-address=0",
             "--max-games", "3", "--max-game-files", "5", "--max-game-bytes", "1M", "--send-timeout", "2"})
          .limits;
  EXPECT_EQ(given.frameBytes, 2048u);
  EXPECT_EQ(given.requestBytes, 16384u);
  EXPECT_EQ(given.keysPerSecond, 0u);
  EXPECT_EQ(given.connectionsPerAddress, 0u);
  EXPECT_EQ(given.games, 3u);
  EXPECT_EQ(given.gameFiles, 5u);
  EXPECT_EQ(given.gameBytes, 1u << 20);
  EXPECT_EQ(given.sendTimeout, std::chrono::seconds(2));

  const std::vector<std::vector<const char*>> refused = {
      {"--max-frame", "10"},  // a join would not pass
      {"--max-request", "100"},
      {"--max-frame", "-1"},
      {"--max-games", "many"},
      {"--max-game-bytes", "1T"},
      {"--max-game-bytes", "99999999999999999999"},
      {"--max-keys-per-second", "4294967296"},
      {"--send-timeout", "0"},
      {"--tls-cert", "cert.pem"},  // without its key
      {"--public-url", "https://games.example.org/quelmordanix/"},
      {"--public-url", "ftp://games.example.org"},
      {"--public-url", "https://games example.org"},
      {"--id-prefix", "3F"},
      {"--id-prefix", "3f9a0"},
  };
  for (const auto& args : refused) {
    EXPECT_FALSE(parse(args).error.empty()) << args[0] << " " << args[1];
  }
  EXPECT_EQ(parse({"--public-url", "https://games.example.org/"}).publicUrl, "https://games.example.org");
  EXPECT_EQ(parse({"--public-url", "http://[2001:db8::1]:8080"}).publicUrl, "http://[2001:db8::1]:8080");
  EXPECT_EQ(parse({"--id-prefix=3f"}).idPrefix, "3f");
  const Options tls = parse({"--tls-cert", "c.pem", "--tls-key", "k.pem", "--log", "server.log"});
  EXPECT_EQ(tls.error, "");
  EXPECT_EQ(tls.tlsKey, "k.pem");
  EXPECT_EQ(tls.log, "server.log");
}

}  // namespace
}  // namespace qmx::server
