// What the server takes from a player's connection: join first and once,
// then keys and breaks; every other kind, a text message, a frame that is
// not exactly one frame, refused with a reason that fits a close frame.
#include "server/client_frame.h"

#include <gtest/gtest.h>

namespace qmx::server {
namespace {

std::vector<uint8_t> bytes(const net::Frame& frame) { return net::encode(frame); }

TEST(ClientFrame, OnlyWhatAClientSendsInItsOrder) {
  const std::string token(32, 'a');
  const struct {
    std::vector<uint8_t> data;
    bool binary;
    bool joined;
    bool taken;
  } cases[] = {
      {bytes(net::Join{token}), true, false, true},
      {bytes(net::Join{token}), true, true, false},    // join comes once
      {bytes(net::Join{token}), false, false, false},  // a text message
      {bytes(net::Key{0x1C0D}), true, true, true},
      {bytes(net::Key{0x1C0D}), true, false, false},  // join first
      {bytes(net::Break{net::BreakKind::CtrlBreak}), true, true, true},
      {{33, 2}, true, true, false},        // no such break
      {{32, 1}, true, true, false},        // cut short
      {{32, 1, 2, 3}, true, true, false},  // bytes after
      {{}, true, true, false},
      {{99}, true, true, false},
      // Every kind that only the game or the server sends.
      {bytes(net::Video{0, {65, 7}}), true, true, false},
      {bytes(net::Cursor{}), true, true, false},
      {bytes(net::Mode{}), true, true, false},
      {bytes(net::Tone{440, 100}), true, true, false},
      {bytes(net::Keyboard{1, true, 3}), true, true, false},
      {bytes(net::Seats{{{1, "Ann"}}}), true, true, false},
      {bytes(net::Waiting{}), true, true, false},
      {bytes(net::End{0, "over"}), true, true, false},
      {bytes(net::Status{"{}"}), true, true, false},
      {bytes(net::SeatKey{1, 65}), true, true, false},
      {bytes(net::SeatBreak{1, net::BreakKind::CtrlC}), true, true, false},
      {bytes(net::Hangup{}), true, true, false},
      {bytes(net::Hangup{}), true, false, false},
  };
  for (const auto& c : cases) {
    const ClientMessage message = takeClientMessage(c.data.data(), c.data.size(), c.binary, c.joined);
    const std::string what = c.data.empty() ? "nothing" : "kind " + std::to_string(c.data[0]);
    EXPECT_EQ(message.frame.has_value(), c.taken) << what;
    if (message.frame) {
      EXPECT_EQ(net::encode(*message.frame), c.data) << what;
    } else {
      // A close frame's reason holds at most 123 bytes.
      EXPECT_FALSE(message.refusal.empty()) << what;
      EXPECT_LE(message.refusal.size(), 123u) << what;
    }
  }
}

}  // namespace
}  // namespace qmx::server
