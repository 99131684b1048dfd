// The secrets of a game: its tokens, and what the server keeps of them.
// A token is 128 random bits written as 32 lower-case hex digits; the
// server stores only its SHA-256, and compares hashes in constant time. The
// invitations and the spectators' token are derived from the creator's
// token, so that they can be shown to the creator again without being kept.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "net/frames.h"

namespace qmx::server {

// `bytes` random bytes from the system's generator, as lower-case hex.
// Throws when the generator fails: no game is made with a guessable token.
std::string randomHex(size_t bytes);

std::string newToken();
// A game's number: `prefix` (a few hex digits, the server's own, by which a
// proxy in front of several servers sends the game's requests to this one),
// then random digits.
std::string newGameId(std::string_view prefix = {});

// 32 (token) or 16 (game) lower-case hex digits, nothing else.
bool isToken(std::string_view text);
bool isGameId(std::string_view text);
// What --id-prefix takes: 1 to kMaxIdPrefix lower-case hex digits.
inline constexpr size_t kMaxIdPrefix = 4;
bool isIdPrefix(std::string_view text);

// SHA-256 of the text, as lower-case hex.
std::string hashOf(std::string_view text);

// Equal hashes, in a time that does not depend on where they differ.
bool sameHash(std::string_view a, std::string_view b);

// What a game keeps of its tokens: the hashes of its creator's, of each
// slot's invitation (slots 1 to 6) and of the spectators' (empty in a game
// made before there were spectators).
struct TokenHashes {
  std::string creator;
  std::array<std::string, net::kMaxSlot> invitations;
  std::string spectator;
};

// What matchToken says of the spectators' token.
inline constexpr int kSpectatorsToken = -1;

// Whose token this is: 0 the creator's, 1 to 6 that slot's invitation,
// kSpectatorsToken the spectators', or nothing. Every hash is compared, in
// constant time, whichever matches.
std::optional<int> matchToken(std::string_view token, const TokenHashes& hashes);
// The same work as matchToken against the hashes of a game, for a game
// that does not exist: a wrong token and a missing game cost the server
// the same, and so tell an onlooker nothing apart.
void matchNoGame(std::string_view token);

// The invitation of `slot` in `game`: HMAC-SHA-256 keyed with the creator's
// token over "GAME/SLOT", its first 128 bits as hex.
std::string invitationToken(std::string_view creatorToken, std::string_view game, int slot);
// The spectators' token of `game`: likewise, over "GAME/spectator".
std::string spectatorToken(std::string_view creatorToken, std::string_view game);

}  // namespace qmx::server
