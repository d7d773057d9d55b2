// The bounded queue of readings waiting for the broker, and the reconnect backoff.

#include "gateway/PublishQueue.h"

#include <gtest/gtest.h>

namespace zemra::gateway {
namespace {

// Topic "t" with n as the payload, so comparing popped messages shows which pushes survived.
MqttMessage Numbered(int n) {
  return {"t", std::to_string(n)};
}

TEST(PublishQueue, aFullQueueDropsTheOldestAndCountsThem) {
  PublishQueue queue(3);
  // Capacity 3 and five pushes: 1 and 2 are dropped, and 3, 4, 5 are kept.
  for (int n = 1; n <= 5; ++n) queue.Push(Numbered(n));
  EXPECT_EQ(queue.Size(), 3u);
  EXPECT_EQ(queue.Dropped(), 2u);
  // Returns the drops since the last take and resets that count, while Dropped() keeps the total.
  EXPECT_EQ(queue.TakeNewlyDropped(), 2u);
  EXPECT_EQ(queue.TakeNewlyDropped(), 0u);
  queue.Push(Numbered(6));
  EXPECT_EQ(queue.TakeNewlyDropped(), 1u);
  for (int n = 4; n <= 6; ++n) EXPECT_EQ(queue.Pop(), Numbered(n));
  EXPECT_EQ(queue.Pop(), std::nullopt);
}

TEST(PublishQueue, readingsLeaveInTheOrderTheyCame) {
  PublishQueue queue(100);
  for (int n = 1; n <= 50; ++n) queue.Push(Numbered(n));
  for (int n = 1; n <= 50; ++n) ASSERT_EQ(queue.Pop(), Numbered(n));
  EXPECT_EQ(queue.Dropped(), 0u);
}

TEST(ReconnectBackoff, doublesFromOneSecondUpToThirtyAndStartsOverAfterAConnection) {
  ReconnectBackoff backoff;
  std::vector<long> waits;
  // Eight waits: doubling gives 1 to 16 seconds, then 32 is capped at 30.
  for (int i = 0; i < 8; ++i) waits.push_back(static_cast<long>(backoff.Next().count()));
  EXPECT_EQ(waits, (std::vector<long>{1, 2, 4, 8, 16, 30, 30, 30}));
  backoff.Reset();
  EXPECT_EQ(backoff.Next().count(), 1);
}

}  // namespace
}  // namespace zemra::gateway
