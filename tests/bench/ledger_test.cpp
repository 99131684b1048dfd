// The ledger of a load run: which keys the server lost, which were dropped
// as they may be at a hand-over, and which were read but never shown.
#include "ledger.h"

#include <gtest/gtest.h>

namespace qmx::load {
namespace {

constexpr Answer S = Answer::Screen;
constexpr Answer H = Answer::Status;
constexpr Answer Q = Answer::Quiet;
constexpr Answer P = Answer::Pending;

struct Case {
  const char* what;
  std::vector<SentKey> sent;
  std::vector<ReadKey> read;
  Audit expected;  // read, dropped, lost, unseen, strays
};

TEST(Ledger, HoldsTheKeysSentAgainstTheKeysRead) {
  const Case cases[] = {
      {"every key read in order", {{1, S}, {2, S}, {3, Q}}, {{1, true}, {2, true}, {3, false}}, {3, 0, 0, 0, 0}},
      {"a key lost by the server", {{1, S}, {2, S}, {3, S}}, {{1, true}, {3, true}}, {2, 0, 1, 0, 0}},
      {"a key dropped as the keyboard changed hands",
       {{1, S}, {2, H}, {3, S}},
       {{1, true}, {3, true}},
       {2, 1, 0, 0, 0}},
      {"a key answered, then dropped as the keyboard changed hands", {{1, S}, {2, S, true}, {3, S}},
       {{1, true}, {3, true}}, {2, 1, 0, 0, 0}},
      {"a key handed over and read", {{1, H}, {2, S}}, {{1, true}, {2, true}}, {2, 0, 0, 0, 0}},
      {"a quiet key that changed the screen", {{1, Q}, {2, Q}}, {{1, true}, {2, false}}, {2, 0, 0, 1, 0}},
      {"a key no player sent", {{1, S}}, {{1, true}, {9, true}}, {1, 0, 0, 0, 1}},
      {"the same key again, the first dropped", {{5, H}, {5, S}, {6, S}}, {{5, true}, {6, true}}, {2, 1, 0, 0, 0}},
      {"the same key again, both read", {{5, H}, {5, S}}, {{5, true}, {5, true}}, {2, 0, 0, 0, 0}},
      {"the same key later, all read", {{5, H}, {1, H}, {5, S}}, {{5, true}, {1, true}, {5, true}}, {3, 0, 0, 0, 0}},
      {"a key without its answer when the run ended", {{1, S}, {2, P}}, {{1, true}}, {1, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(audit(c.sent, c.read), c.expected) << c.what;
}

}  // namespace
}  // namespace qmx::load
