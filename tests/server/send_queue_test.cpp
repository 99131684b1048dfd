// A connection's bounded queue: a client that falls behind costs the
// server no more than the bound, and gets its whole screen once it has
// written what it had in hand.
#include "server/send_queue.h"

#include <gtest/gtest.h>

namespace qmx::server {
namespace {

Bytes frame(size_t size, uint8_t mark) { return std::make_shared<const std::vector<uint8_t>>(size, mark); }

TEST(SendQueue, ABacklogPastTheBoundIsDroppedForTheWholeScreen) {
  SendQueue queue(1000);
  queue.push(frame(400, 1));
  const Bytes inHand = queue.take();
  ASSERT_TRUE(inHand);
  queue.push(frame(400, 2));
  EXPECT_FALSE(queue.wantsWhole());
  queue.push(frame(400, 3));  // past the bound: what waits goes
  EXPECT_EQ(queue.bytes(), 400u);
  queue.push(frame(10, 4));          // and so does what comes until the whole screen
  EXPECT_FALSE(queue.wantsWhole());  // the frame in hand is still being written
  queue.written();
  EXPECT_TRUE(queue.empty());
  EXPECT_TRUE(queue.wantsWhole());
  EXPECT_FALSE(queue.wantsWhole());  // asked once
  queue.push(frame(10, 5));          // still dropped: the whole screen is on its way
  EXPECT_TRUE(queue.empty());

  queue.pushWhole({frame(50, 6), frame(60, 7)});
  queue.push(frame(10, 8));
  for (uint8_t mark : {6, 7, 8}) {
    const Bytes next = queue.take();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->front(), mark);
    queue.written();
  }
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(queue.bytes(), 0u);
}

TEST(SendQueue, AClearKeepsTheFrameInHand) {
  SendQueue queue(1000);
  queue.push(frame(10, 1));
  queue.push(frame(10, 2));
  ASSERT_TRUE(queue.take());
  queue.clear();
  EXPECT_FALSE(queue.take());  // one at a time
  queue.written();
  EXPECT_TRUE(queue.empty());
  EXPECT_FALSE(queue.wantsWhole());
}

}  // namespace
}  // namespace qmx::server
