/*
 * Makes random tokens and game numbers, derives further tokens from the creator's with HMAC, and
 * finds whose token was presented. Derivation uses no stored state: the same creator's token, game
 * and slot give the same result again. matchToken checks the form, hashes the token once and
 * compares that hash with the stored ones; matchNoGame runs the same path on made-up hashes. A
 * failure in OpenSSL or the random generator throws, so no partly filled value is returned.
 */
#include "server/tokens.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

namespace qmx::server {

namespace {

std::string hex(const unsigned char* data, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * size);
  for (size_t i = 0; i < size; ++i) {
    // High half first: the byte 0x3f becomes "3f".
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 15]);
  }
  return out;
}

bool isHex(std::string_view text, size_t digits) {
  if (text.size() != digits) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// HMAC-SHA-256 keyed with the creator's token over "GAME/WHAT", its first
// 128 bits as hex.
std::string derivedToken(std::string_view creatorToken, std::string_view game, const std::string& what) {
  const std::string message = std::string(game) + "/" + what;
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (HMAC(EVP_sha256(), creatorToken.data(), static_cast<int>(creatorToken.size()),
           reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &size) == nullptr) {
    throw std::runtime_error("HMAC-SHA-256 failed");
  }
  // Half of the 32-byte MAC, written as 32 digits, so that a derived token passes isToken like a
  // random one.
  return hex(mac, 16);
}

}  // namespace

std::string randomHex(size_t bytes) {
  std::vector<unsigned char> data(bytes);
  // The kernel's generator, which blocks only until it has been seeded.
  for (size_t done = 0; done < bytes;) {
    // getrandom may deliver fewer bytes than asked, so the loop continues from done. A signal
    // before any byte came is retried; a return of 0 counts as failure, which keeps the loop from
    // spinning.
    const ssize_t n = getrandom(data.data() + done, bytes - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("the system's random generator failed");
    done += static_cast<size_t>(n);
  }
  return hex(data.data(), data.size());
}

std::string newToken() { return randomHex(16); }
// The prefix replaces as many random digits as it has, so the number stays 16 long for isGameId: a
// prefix of 2 leaves 14 random digits. A prefix longer than 16 would make substr throw.
std::string newGameId(std::string_view prefix) { return std::string(prefix) + randomHex(8).substr(prefix.size()); }

bool isToken(std::string_view text) { return isHex(text, 32); }
bool isGameId(std::string_view text) { return isHex(text, 16); }
bool isIdPrefix(std::string_view text) {
  return !text.empty() && text.size() <= kMaxIdPrefix && isHex(text, text.size());
}

std::string hashOf(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  return hex(digest, size);
}

bool sameHash(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp reads a.size() bytes from both, so the lengths must agree first. An empty stored
  // hash therefore never matches a real one.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<int> matchToken(std::string_view token, const TokenHashes& hashes) {
  if (!isToken(token)) return std::nullopt;
  const std::string hash = hashOf(token);
  std::optional<int> seat;
  // No return on a match: the remaining comparisons still run, so the time does not show which one
  // matched.
  if (sameHash(hash, hashes.creator)) seat = 0;
  for (size_t i = 0; i < hashes.invitations.size(); ++i) {
    // Index 0 holds slot 1's invitation, hence i + 1.
    if (sameHash(hash, hashes.invitations[i])) seat = static_cast<int>(i + 1);
  }
  if (sameHash(hash, hashes.spectator)) seat = kSpectatorsToken;
  return seat;
}

void matchNoGame(std::string_view token) {
  // Hashes of tokens nobody has: nothing matches them.
  static const TokenHashes decoy = [] {
    // Made once, at the first call, and shared by later ones. Every invitation gets a full-length
    // hash, since an empty one would fail on its size and skip the byte comparison.
    TokenHashes hashes{hashOf(newToken()), {}, hashOf(newToken())};
    for (std::string& h : hashes.invitations) h = hashOf(newToken());
    return hashes;
  }();
  // The answer is nothing whatever the comparisons find; kept from being
  // left out by the compiler.
  volatile bool matched = matchToken(token, decoy).has_value();
  (void)matched;
}

std::string invitationToken(std::string_view creatorToken, std::string_view game, int slot) {
  return derivedToken(creatorToken, game, std::to_string(slot));
}

std::string spectatorToken(std::string_view creatorToken, std::string_view game) {
  return derivedToken(creatorToken, game, "spectator");
}

}  // namespace qmx::server
