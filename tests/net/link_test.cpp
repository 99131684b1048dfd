// The links players pass around: a seat's, and a server's that makes a game.
#include "net/link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qmx::net {
namespace {

constexpr const char* kId = "3f9c0d2a7b1e4c55";
constexpr const char* kToken = "9b1f00112233445566778899aabbccdd";

std::string seat(const std::string& origin) { return origin + "/game/" + kId + "#" + kToken; }

TEST(Links, TheFormsOfALink) {
  struct Case {
    std::string text;
    Link link;
  };
  const std::vector<Case> cases = {
      {seat("http://127.0.0.1:8080"), {false, "127.0.0.1", 8080, kId, kToken}},
      {seat("https://games.example.org"), {true, "games.example.org", 443, kId, kToken}},
      {seat("http://play-1.example"), {false, "play-1.example", 80, kId, kToken}},
      {seat("https://[::1]:8443"), {true, "::1", 8443, kId, kToken}},
      {"http://localhost:8080/new", {false, "localhost", 8080, "", ""}},
      {"https://[fe80::1]/new", {true, "fe80::1", 443, "", ""}},
      {std::string("http://h:1/game/") + kId + "#replay", {false, "h", 1, kId, "replay"}},
  };
  for (const Case& c : cases) {
    const std::optional<Link> link = parseLink(c.text);
    ASSERT_TRUE(link) << c.text;
    EXPECT_EQ(*link, c.link) << c.text;
  }
  EXPECT_TRUE(parseLink("http://h:1/new")->makesNewGame());
  EXPECT_FALSE(parseLink(seat("http://h:1"))->makesNewGame());
  EXPECT_EQ(hostAndPort(*parseLink(seat("https://[::1]:8443"))), "[::1]:8443");
  EXPECT_EQ(hostAndPort(*parseLink(seat("https://example.org"))), "example.org:443");
}

TEST(Links, WhatIsNoLink) {
  const std::string id = kId;
  const std::string token = kToken;
  const std::vector<std::string> refused = {
      "",
      "127.0.0.1:8080/game/" + id + "#" + token,                   // no scheme
      "ws://127.0.0.1:8080/game/" + id + "#" + token,              // not a page's link
      "http://127.0.0.1:8080/game/" + id,                          // no token
      "http://127.0.0.1:8080/game/" + id + "#",                    // an empty token
      "http://127.0.0.1:8080/game/" + id + "#" + token + "0",      // a token too long
      "http://127.0.0.1:8080/game/" + id + "#" + token.substr(1),  // a token too short
      "http://127.0.0.1:8080/game/" + id + "#replays",             // nor a replay's
      "http://127.0.0.1:8080/game/" + id + "#Replay",
      "http://127.0.0.1:8080/game/3F9C0D2A7B1E4C55#" + token,  // upper case
      "http://127.0.0.1:8080/game/" + id + "/#" + token,       // more path
      "http://127.0.0.1:8080/game/" + id + "?x#" + token,      // a query
      "http://127.0.0.1:0/new",                                // no such port
      "http://127.0.0.1:65536/new",
      "http://127.0.0.1:80x/new",
      "http://127.0.0.1:/new",
      "http://:8080/new",      // no host
      "http://user@host/new",  // who logs in is no part of it
      "http://ho st/new",
      "http://[::1/new",
      "http://[::1]x/new",
      "http://host/new/",
      "http://host",
  };
  for (const std::string& text : refused) EXPECT_FALSE(parseLink(text)) << text;
}

}  // namespace
}  // namespace qmx::net
