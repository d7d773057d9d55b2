#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "gateway/MqttPublisher.h"
#include "gateway/UnitEvents.h"

namespace zemra::cli {

// Turns what the units do into messages for the broker: each reading to PREFIX/SERIAL/reading
// with its own sequence number, each identification to PREFIX/SERIAL/info and "online" to
// PREFIX/SERIAL/status, each loss to "offline" there.
class PublishEvents final : public gateway::UnitEvents {
 public:
  using Notice = std::function<void(const std::string&)>;

  // `labels` names the units in notices, in the order they are numbered.
  PublishEvents(gateway::MqttPublisher& publisher, std::string prefix,
                std::vector<std::string> labels, Notice notice);

  void OnOnline(int unit, const gateway::UnitDescription& identity) override;
  void OnReading(int unit, const gateway::LiveReading& reading) override;
  void OnOffline(int unit, const std::string& why) override;

 private:
  void Status(const std::string& serial, const char* status);

  gateway::MqttPublisher& publisher_;
  const std::string prefix_;
  const std::vector<std::string> labels_;
  Notice notice_;
  std::mutex mutex_;
  std::vector<std::string> serials_;  // per unit: the serial number it last gave, if any
  // Per serial number: the last reading's number. A unit keeps counting across outages, so a
  // gap in "seq" always means a lost reading.
  std::map<std::string, std::uint64_t> sequence_;
};

}  // namespace zemra::cli
