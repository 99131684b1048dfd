// The server's status as the line a client shows: what it takes from the
// JSON, whatever the JSON holds.
#include "client/status.h"

#include <gtest/gtest.h>

namespace qmx::client {
namespace {

TEST(Status, TheLineOfAStatus) {
  struct Case {
    const char* json;
    const char* line;
  };
  const Case cases[] = {
      {R"({"protocol": 1, "game": "3f9c0d2a7b1e4c55", "state": "setup", "you": 0, "keyboard": 0,
          "private": false, "gameTurn": 0, "seats": [], "text": "the setup"})",
       "the setup"},
      {R"({"you": 1, "text": "your turn", "seats": [{"slot": 1, "name": "Ann", "connected": true},
          {"slot": 2, "name": "Bob", "connected": false}]})",
       "your turn — Ann (you), Bob (away)"},
      // How many watch; what a spectator reads.
      {R"({"you": 1, "text": "your turn", "watchers": 3, "seats": [{"slot": 1, "name": "Ann", "connected": true}]})",
       "your turn — Ann (you) — 3 watching"},
      {R"({"you": null, "watching": true, "watchers": 1, "text": "waiting for Ann",
          "seats": [{"slot": 1, "name": "Ann", "connected": true}]})",
       "watching — waiting for Ann — Ann — 1 watching"},
      {R"({"watching": true, "text": "a replay of the game", "seats": []})", "watching — a replay of the game"},
      // Fields missing, or of other types, or entries that are no seats.
      {R"({"seats": [{"slot": 1, "name": "Ann", "connected": true}]})", "Ann"},
      {R"({"text": 5, "you": "1", "seats": [7, {"slot": 1, "name": ["Ann"], "connected": 1}, {"name": "Bob"}]})",
       " (away), Bob (away)"},
      {R"({"text": "waiting for Ann", "seats": {"slot": 1}})", "waiting for Ann"},
      // Controls in the server's texts are not passed on.
      {R"({"text": "a\u001b[2Jb\n", "seats": [{"slot": 1, "name": "\u009b31mAnn", "connected": true}]})",
       "a[2Jb — 31mAnn"},
  };
  for (const Case& c : cases) {
    const std::optional<StatusView> status = parseStatus(c.json);
    ASSERT_TRUE(status) << c.json;
    EXPECT_EQ(statusLine(*status), c.line) << c.json;
  }
  for (const char* notAnObject : {"", "[]", "\"text\"", "{\"text\": \"x\"", "{} {}", "null"}) {
    EXPECT_FALSE(parseStatus(notAnObject)) << notAnObject;
  }
}

}  // namespace
}  // namespace qmx::client
