#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A real mosquitto broker for a test, and a real subscriber to it.

namespace zemra::test {

struct BrokerOptions {
  std::string address = "127.0.0.1";                         // a loopback address of the test's own
  std::optional<std::pair<std::string, std::string>> login;  // user and password it demands
  int maxQos = 2;
  // Keeps sessions and retained messages across a restart, as a production broker does, so a
  // subscriber misses nothing while the broker is away.
  bool persistent = false;
  // A second listener that speaks TLS only, with a certificate of its own for its address.
  bool tls = false;
};

inline BrokerOptions BrokerAt(std::string address) {
  BrokerOptions options;
  options.address = std::move(address);
  return options;
}

// One mosquitto process on a free port, with a configuration and a folder of its own, stopped
// with the test. As root, mosquitto would drop to its own user and then could not use the
// folder: the configuration keeps it as it was started.
class MosquittoBroker {
 public:
  explicit MosquittoBroker(BrokerOptions options = {});
  ~MosquittoBroker();
  MosquittoBroker(const MosquittoBroker&) = delete;
  MosquittoBroker& operator=(const MosquittoBroker&) = delete;

  // Starts the broker and waits until it takes connections; the test fails when it does not.
  void Start();
  // Ends the broker (SIGTERM, as an administrator would) and waits for it.
  void Stop();
  const std::string& Address() const { return options_.address; }
  std::uint16_t Port() const { return port_; }
  std::string HostPort() const { return options_.address + ":" + std::to_string(port_); }
  std::string Log() const;
  // With BrokerOptions::tls: the TLS listener's port, and the certificate to trust it by.
  std::uint16_t TlsPort() const { return tlsPort_; }
  std::string CaFile() const { return folder_ + "/cert.pem"; }

 private:
  void WriteConfiguration();
  void WriteTlsListener(std::ostream& conf);

  BrokerOptions options_;
  std::string folder_;
  std::uint16_t port_ = 0;
  std::uint16_t tlsPort_ = 0;
  int pid_ = -1;
};

struct ReceivedMessage {
  std::string topic;
  std::string payload;
  bool retained = false;
};

// A subscriber to everything under a topic filter, at QoS 1, keeping every message in order.
// It reconnects by itself when the broker comes back.
class MqttSubscriber {
 public:
  MqttSubscriber(const MosquittoBroker& broker, std::string filter, std::string clientId,
                 bool keepSession = false);
  ~MqttSubscriber();
  MqttSubscriber(const MqttSubscriber&) = delete;
  MqttSubscriber& operator=(const MqttSubscriber&) = delete;

  // Waits until the subscription is in place.
  bool WaitSubscribed(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  std::vector<ReceivedMessage> Messages();
  std::vector<ReceivedMessage> On(const std::string& topic);
  // Waits until `count` messages on `topic` have come; false at the timeout.
  bool WaitFor(const std::string& topic, std::size_t count, std::chrono::milliseconds timeout);
  // Waits until the last message on `topic` has `payload`.
  bool WaitForLast(const std::string& topic, const std::string& payload,
                   std::chrono::milliseconds timeout);

  struct State;

 private:
  State* state_;
};

// The value of a number or boolean member of a one-line JSON object ("seq": 3 gives "3").
std::string JsonMember(const std::string& json, const std::string& key);

}  // namespace zemra::test
