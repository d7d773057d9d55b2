#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "gateway/MqttClient.h"
#include "gateway/PublishQueue.h"

namespace zemra::gateway {

struct PublisherSettings {
  MqttSettings broker;
  MqttMessage online;  // the gateway's presence, published retained on every connection
  std::size_t queueLimit = 100000;
  // How long the broker may take to answer CONNECT before the attempt counts as failed.
  std::chrono::milliseconds connectAnswerWait{10000};
};

// Publishes to one broker from a thread of its own, so that whoever hands it readings never
// waits for the network. Readings go out at QoS 1 in the order they came; while the broker
// cannot be reached they wait in a bounded queue (oldest dropped first, with a notice) and
// are sent, still in order, after the next connection. Retained state (statuses, identities)
// is kept as its latest value per topic and published again on every connection, since a
// restarted broker may have lost it.
class MqttPublisher {
 public:
  // `notice` gets one line for each thing an operator should know (the broker unreachable,
  // reached again, readings dropped), on the publisher's thread.
  using Notice = std::function<void(const std::string&)>;

  MqttPublisher(PublisherSettings settings, Notice notice);
  ~MqttPublisher();
  MqttPublisher(const MqttPublisher&) = delete;
  MqttPublisher& operator=(const MqttPublisher&) = delete;

  // Starts the thread. Empty, or why the client cannot be made (nothing started then).
  std::string Start();
  // A reading, at QoS 1 and not retained.
  void Publish(MqttMessage reading);
  // The latest value of a retained topic.
  void Retain(MqttMessage state);
  // Waits up to `drain` for the readings still queued, publishes the gateway's offline status,
  // disconnects and ends the thread.
  void Stop(std::chrono::milliseconds drain = {});

  // Set when the broker refused something that trying again cannot change (the credentials,
  // QoS 1); the thread has ended then.
  std::optional<std::string> Fatal() const;
  bool Connected() const;

 private:
  class Listener;

  void Run();
  std::string ConnectOnce();
  void Serve();
  void PublishRetained(bool all);
  void HandOverReadings();
  bool Drained();
  void SayGoodbye();
  void WaitBeforeRetry(std::chrono::seconds wait);
  void ReportDrops(bool now);
  void SetFatal(std::string message);
  bool Stopping();
  std::string Where() const;

  PublisherSettings settings_;
  Notice notice_;
  std::unique_ptr<Listener> listener_;
  std::unique_ptr<MqttClient> client_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  PublishQueue queue_;
  std::map<std::string, std::string> retained_;
  std::set<std::string> retainedChanged_;
  bool stopping_ = false;
  std::chrono::steady_clock::time_point drainUntil_;
  std::optional<std::string> fatal_;
  bool connected_ = false;

  // The publisher's thread alone touches these.
  enum class Answer { kWaiting, kAccepted, kRefused };
  Answer answer_ = Answer::kWaiting;
  int refusal_ = 0;
  std::set<int> readingsInFlight_;
  std::optional<int> goodbyeId_;
  ReconnectBackoff backoff_;
  std::chrono::steady_clock::time_point lastDropReport_{};
  std::thread thread_;
};

}  // namespace zemra::gateway
