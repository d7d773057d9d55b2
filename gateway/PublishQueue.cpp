/*
 * Implements the bounded reading queue, with its drop count, and the doubling reconnect delay.
 */
#include "gateway/PublishQueue.h"

#include <algorithm>

namespace zemra::gateway {

void PublishQueue::Push(MqttMessage message) {
  // At the limit the oldest message goes before the new one is added, so Size never exceeds
  // limit_.
  if (messages_.size() >= limit_) {
    messages_.pop_front();
    ++dropped_;
  }
  messages_.push_back(std::move(message));
}

std::optional<MqttMessage> PublishQueue::Pop() {
  if (messages_.empty()) return std::nullopt;
  MqttMessage front = std::move(messages_.front());
  messages_.pop_front();
  return front;
}

std::uint64_t PublishQueue::TakeNewlyDropped() {
  const std::uint64_t fresh = dropped_ - reported_;
  reported_ = dropped_;
  return fresh;
}

std::chrono::seconds ReconnectBackoff::Next() {
  // Returns the current wait and then doubles it, capped: successive calls give 1, 2, 4, 8, 16,
  // 30, 30 s.
  const std::chrono::seconds wait = next_;
  next_ = std::min(next_ * 2, kLongest);
  return wait;
}

}  // namespace zemra::gateway
