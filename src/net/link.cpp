/*
 * Turns the text of a link into a Link, and a Link's server back into host and port. parseLink
 * cuts the text from the left into scheme, authority up to the first slash, and path; a piece that
 * does not fit ends the parse with nothing, so a half-filled Link never gets out. The pieces are
 * views into the caller's text until they are copied into the Link's strings.
 */
#include "net/link.h"

#include <charconv>

namespace qmx::net {

namespace {

bool lowerHex(std::string_view digits, size_t count) {
  if (digits.size() != count) return false;
  for (char c : digits) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A host name or address: letters, digits, '-' and '.', as DNS and IPv4
// have them, or the characters of an IPv6 address between brackets.
bool plainHost(std::string_view host, bool bracketed) {
  if (host.empty()) return false;
  for (char c : host) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!(alnum || (bracketed ? c == ':' || c == '.' : c == '-' || c == '.'))) return false;
  }
  return true;
}

}  // namespace

std::optional<Link> parseLink(std::string_view text) {
  Link link;
  if (text.starts_with("https://")) {
    link.secure = true;
    link.port = 443;
    text.remove_prefix(8);
  } else if (text.starts_with("http://")) {
    text.remove_prefix(7);
  } else {
    return std::nullopt;
  }
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view authority = text.substr(0, slash);
  const std::string_view path = text.substr(slash);

  std::string_view host = authority;
  std::string_view port;
  bool bracketed = false;
  if (authority.starts_with('[')) {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // For [::1] close is 4, so the three characters from 1 on give ::1.
    host = authority.substr(1, close - 1);
    bracketed = true;
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return std::nullopt;
    if (!rest.empty()) port = rest.substr(1);
    // A colon without a port is refused here, since below an empty port means that none was named
    // and the scheme's default stands.
    if (rest == ":") return std::nullopt;
  } else if (const size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    if (port.empty()) return std::nullopt;
  }
  if (!plainHost(host, bracketed)) return std::nullopt;
  link.host = std::string(host);
  if (!port.empty()) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first character that is no digit, so 80x gives 80 and only the end
    // check refuses it. The range check must precede the cast, which would turn 65536 into 0.
    if (error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) return std::nullopt;
    link.port = static_cast<uint16_t>(value);
  }

  // The game stays empty, which makesNewGame() goes by.
  if (path == "/new") return link;
  constexpr std::string_view kGame = "/game/";
  if (!path.starts_with(kGame)) return std::nullopt;
  const std::string_view rest = path.substr(kGame.size());
  const size_t hash = rest.find('#');
  if (hash == std::string_view::npos) return std::nullopt;
  const std::string_view game = rest.substr(0, hash);
  const std::string_view token = rest.substr(hash + 1);
  if (!lowerHex(game, kGameIdDigits) || !(lowerHex(token, kTokenDigits) || token == kReplay)) return std::nullopt;
  link.game = std::string(game);
  link.token = std::string(token);
  return link;
}

std::string hostAndPort(const Link& link) {
  // plainHost lets a colon through only between brackets, so in a parsed link it marks an IPv6
  // address.
  const bool ipv6 = link.host.find(':') != std::string::npos;
  return (ipv6 ? "[" + link.host + "]" : link.host) + ":" + std::to_string(link.port);
}

}  // namespace qmx::net
