/*
 * Decodes one message and checks its kind against the joined flag. Nothing is remembered between
 * calls, so the caller must keep that flag itself.
 */
#include "server/client_frame.h"

namespace qmx::server {

namespace {

ClientMessage refused(std::string why) { return {std::nullopt, std::move(why)}; }

}  // namespace

ClientMessage takeClientMessage(const uint8_t* data, size_t size, bool binary, bool joined) {
  if (!binary) return refused("text messages are not used");
  std::string why;
  std::optional<net::Frame> frame = net::decode(data, size, &why);
  if (!frame) return refused(why);
  switch (net::kindOf(*frame)) {
    case net::Kind::Join:
      if (joined) return refused("join comes once");
      return {std::move(frame), ""};
    case net::Kind::Key:
    case net::Kind::Break:
      if (!joined) return refused("the first frame is join");
      return {std::move(frame), ""};
    // Before the join, a kind that clients never send gets the same reason as an early key.
    default:
      return refused(joined ? "a frame that a client does not send" : "the first frame is join");
  }
}

}  // namespace qmx::server
