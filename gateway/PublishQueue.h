#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace zemra::gateway {

// One message for the broker.
struct MqttMessage {
  std::string topic;
  std::string payload;

  friend bool operator==(const MqttMessage&, const MqttMessage&) = default;
};

// The readings waiting for the broker, oldest first. It holds at most `limit` messages: a
// reading that comes when it is full pushes the oldest one out, so a long outage costs the
// oldest readings and never the memory of the machine, and polling never has to wait.
class PublishQueue {
 public:
  explicit PublishQueue(std::size_t limit) : limit_(limit == 0 ? 1 : limit) {}

  void Push(MqttMessage message);
  std::optional<MqttMessage> Pop();
  std::size_t Size() const { return messages_.size(); }
  bool Empty() const { return messages_.empty(); }
  std::size_t Limit() const { return limit_; }

  // Messages pushed out since the last call, and since the start.
  std::uint64_t TakeNewlyDropped();
  std::uint64_t Dropped() const { return dropped_; }

 private:
  std::size_t limit_;
  std::deque<MqttMessage> messages_;
  std::uint64_t dropped_ = 0;
  std::uint64_t reported_ = 0;
};

// How long to wait before the next attempt to reach the broker: 1 s after the first failure,
// doubling up to 30 s, and back to 1 s once a connection has been accepted. A broker that is
// down for maintenance is found again within 30 s, and a gateway fleet does not hammer it.
class ReconnectBackoff {
 public:
  static constexpr std::chrono::seconds kFirst{1};
  static constexpr std::chrono::seconds kLongest{30};

  std::chrono::seconds Next();
  void Reset() { next_ = kFirst; }

 private:
  std::chrono::seconds next_ = kFirst;
};

}  // namespace zemra::gateway
