#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gateway/PublishQueue.h"

struct mosquitto;

namespace zemra::gateway {

// Where the broker is and who the gateway is to it.
struct MqttSettings {
  std::string host = "localhost";
  std::uint16_t port = 1883;
  std::string clientId;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> caFile;  // TLS, checking the broker against these authorities
  MqttMessage will;                   // published, retained, by the broker when we vanish
};

// What the broker tells the client, on the thread that runs MqttClient::Loop.
class MqttListener {
 public:
  virtual ~MqttListener() = default;
  // `reason` 0: accepted. Otherwise an MQTT 5 reason code.
  virtual void OnConnected(int reason) = 0;
  virtual void OnDelivered(int messageId) = 0;
  virtual void OnDisconnected() = 0;
};

// How a publish went.
enum class PublishOutcome {
  kTaken,         // the library holds it and sends it, again after a reconnect if need be
  kQosRefused,    // the broker does not take QoS 1
  kUnpublishable  // the message itself cannot be sent (a bad topic, too large)
};

// One libmosquitto client, used from a single thread: MQTT 5, a clean start, QoS 1. Messages
// handed to it stay with it until the broker acknowledges them; it sends them again, in order,
// when a connection is made again.
class MqttClient {
 public:
  MqttClient(const MqttSettings& settings, MqttListener& listener);
  ~MqttClient();
  MqttClient(const MqttClient&) = delete;
  MqttClient& operator=(const MqttClient&) = delete;

  // Empty when the client was made and configured; else the problem (an unreadable CA file).
  const std::string& SetupProblem() const { return setupProblem_; }

  // Opens the TCP connection and sends CONNECT; the answer comes through Loop. Empty, or why
  // the broker could not be reached.
  std::string Connect();
  // Runs the network for up to `timeoutMs`. False when the connection is gone.
  bool Loop(int timeoutMs);
  PublishOutcome Publish(const MqttMessage& message, bool retain, int& messageId,
                         std::string& problem);
  void Disconnect();

  // The text of an MQTT 5 reason code, and whether trying again can help after the broker
  // refused a connection with it.
  static std::string ReasonText(int reason);
  static bool RetryHelps(int reason);

 private:
  std::string Configure(const MqttSettings& settings);

  MqttListener& listener_;
  std::string host_;
  std::uint16_t port_;
  mosquitto* handle_ = nullptr;
  bool connectedBefore_ = false;
  std::string setupProblem_;
};

}  // namespace zemra::gateway
