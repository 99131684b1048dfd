#include "server/tokens.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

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

}  // namespace

std::string randomHex(size_t bytes) {
  std::vector<unsigned char> data(bytes);
  if (RAND_bytes(data.data(), static_cast<int>(data.size())) != 1) {
    throw std::runtime_error("the system's random generator failed");
  }
  return hex(data.data(), data.size());
}

std::string newToken() { return randomHex(16); }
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
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string invitationToken(std::string_view creatorToken, std::string_view game, int slot) {
  const std::string message = std::string(game) + "/" + std::to_string(slot);
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (HMAC(EVP_sha256(), creatorToken.data(), static_cast<int>(creatorToken.size()),
           reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &size) == nullptr) {
    throw std::runtime_error("HMAC-SHA-256 failed");
  }
  return hex(mac, 16);
}

}  // namespace qmx::server
