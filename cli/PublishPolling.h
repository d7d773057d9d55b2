#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/PollToUnitEvents.h"
#include "cli/Session.h"
#include "gateway/PollScheduler.h"
#include "gateway/UnitEvents.h"

namespace zemra::cli {

// The polling behind zemractl publish: one poll scheduler for each serial line, whose units
// take turns on it as monitor's do, and one for the Ethernet units, each over its own
// connection. Every unit's configuration is read when it comes online, for its info message.
class PublishPolling {
 public:
  PublishPolling() = default;
  ~PublishPolling();
  PublishPolling(const PublishPolling&) = delete;
  PublishPolling& operator=(const PublishPolling&) = delete;

  // Sorts the units onto their lines; `labels` names them in messages. Empty, or why the units
  // cannot be polled as given.
  std::string Plan(const std::vector<ConnectionPlan>& units,
                   const std::vector<std::string>& labels);
  // Starts polling; what happens goes to `events`, each unit numbered as in Plan's list.
  void Start(gateway::UnitEvents& events);
  // Each line and unit ends after the exchange under way.
  void Stop();

 private:
  struct Schedule {
    gateway::PollPlan plan;
    std::vector<PollToUnitEvents::Unit> units;
  };

  std::string Place(const ConnectionPlan& unit, int index, const std::vector<std::string>& labels);

  std::vector<Schedule> schedules_;
  std::vector<std::unique_ptr<PollToUnitEvents>> adapters_;  // first: the schedulers use them
  std::vector<std::unique_ptr<gateway::PollScheduler>> schedulers_;
};

}  // namespace zemra::cli
