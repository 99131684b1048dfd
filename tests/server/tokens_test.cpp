// The secrets of a game: what is stored of a token, how invitations and the
// spectators' token are derived (so that another implementation can derive
// the same), and which texts pass for a token or a game number.
#include "server/tokens.h"

#include <gtest/gtest.h>

namespace qmx::server {
namespace {

const char* const kToken = "0123456789abcdef0123456789abcdef";

TEST(Tokens, HashesAndInvitationsAreTheDocumentedOnes) {
  EXPECT_EQ(hashOf(kToken), "3eb1bd439947eb762998e566ccc2e099c791118b2f40579cc4f7da2b5061b7f9");
  // HMAC-SHA-256 keyed with the creator's token over "GAME/SLOT", 128 bits.
  EXPECT_EQ(invitationToken(kToken, "3f9c0d2a7b1e4c55", 2), "2f4b8fbb9edce5b9c0e66afc3d716994");
  EXPECT_NE(invitationToken(kToken, "3f9c0d2a7b1e4c55", 3), invitationToken(kToken, "3f9c0d2a7b1e4c55", 2));
  EXPECT_NE(invitationToken(kToken, "3f9c0d2a7b1e4c56", 2), invitationToken(kToken, "3f9c0d2a7b1e4c55", 2));
  EXPECT_TRUE(isToken(invitationToken(kToken, "3f9c0d2a7b1e4c55", 6)));
  // The spectators' token likewise, over "GAME/spectator".
  EXPECT_EQ(spectatorToken(kToken, "3f9c0d2a7b1e4c55"), "70fe767a6c4ca4a4f347cafdc58c4758");

  EXPECT_TRUE(sameHash(hashOf(kToken), hashOf(kToken)));
  EXPECT_FALSE(sameHash(hashOf(kToken), hashOf("0123456789abcdef0123456789abcdee")));
  EXPECT_FALSE(sameHash(hashOf(kToken), ""));
}

TEST(Tokens, NewOnesAreRandomAndWellFormed) {
  const std::string a = newToken();
  const std::string b = newToken();
  EXPECT_TRUE(isToken(a)) << a;
  EXPECT_NE(a, b);
  EXPECT_TRUE(isGameId(newGameId()));
  const std::string mine = newGameId("a3");
  EXPECT_TRUE(isGameId(mine) && mine.starts_with("a3")) << mine;
  EXPECT_NE(newGameId("a3"), mine);
  for (const auto& [text, good] :
       {std::pair{"0", true}, {"a3f9", true}, {"", false}, {"a3f90", false}, {"A3", false}, {"g", false}}) {
    EXPECT_EQ(isIdPrefix(text), good) << text;
  }

  const struct {
    const char* text;
    bool token;
    bool game;
  } cases[] = {
      {kToken, true, false},
      {"3f9c0d2a7b1e4c55", false, true},
      {"0123456789ABCDEF0123456789abcdef", false, false},  // upper case
      {"0123456789abcdef0123456789abcde", false, false},   // one short
      {"3f9c0d2a7b1e4c5g", false, false},
      {"../../etc/passwd", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isToken(c.text), c.token) << c.text;
    EXPECT_EQ(isGameId(c.text), c.game) << c.text;
  }
}

TEST(Tokens, ATokenOpensItsOwnGamesSeatAndNoOther) {
  const std::string game = "3f9c0d2a7b1e4c55";
  TokenHashes hashes{hashOf(kToken), {}, hashOf(spectatorToken(kToken, game))};
  for (int slot = 1; slot <= 6; ++slot) {
    hashes.invitations[static_cast<size_t>(slot - 1)] = hashOf(invitationToken(kToken, game, slot));
  }
  EXPECT_EQ(matchToken(kToken, hashes), 0);
  EXPECT_EQ(matchToken(invitationToken(kToken, game, 4), hashes), 4);
  EXPECT_EQ(matchToken(spectatorToken(kToken, game), hashes), kSpectatorsToken);
  // Another game's invitation and spectators' token, a token in capitals,
  // the hash itself, nothing.
  for (const std::string& wrong :
       {invitationToken(kToken, "3f9c0d2a7b1e4c56", 4), spectatorToken(kToken, "3f9c0d2a7b1e4c56"),
        std::string("0123456789ABCDEF0123456789ABCDEF"), hashOf(kToken), std::string()}) {
    EXPECT_EQ(matchToken(wrong, hashes), std::nullopt) << wrong;
  }
  // A game made before there were spectators keeps no hash for them.
  hashes.spectator.clear();
  EXPECT_EQ(matchToken(spectatorToken(kToken, game), hashes), std::nullopt);
}

}  // namespace
}  // namespace qmx::server
