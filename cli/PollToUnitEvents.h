#pragma once

#include <string>
#include <vector>

#include "cli/Session.h"
#include "gateway/PollScheduler.h"
#include "gateway/UnitEvents.h"

namespace zemra::cli {

// Passes what a poll scheduler tells on to a publisher's UnitEvents: the scheduler's units
// numbered as in the publisher's list, who each unit is and how it is configured as a
// UnitDescription, and each reading as a LiveReading. Refusals and timings are not passed on.
class PollToUnitEvents final : public gateway::PollListener {
 public:
  struct Unit {
    ConnectionPlan plan;  // where the unit is, for its description
    int index = 0;        // its number in the publisher's list
  };

  // `units[i]` is the scheduler's unit i.
  PollToUnitEvents(gateway::UnitEvents& events, std::vector<Unit> units);

  void OnConfiguration(int unit, const Configuration& config, const Thermometer& record) override;
  void OnOnline(int unit, const gateway::UnitIdentity& identity) override;
  void OnOffline(int unit, LinkResult result, const std::string& why) override;
  void OnReading(int unit, const gateway::UnitReading& reading) override;

 private:
  // What OnConfiguration told, for the OnOnline that follows it.
  struct Configured {
    std::string text;  // as a ".zcf" text
    Thermometer record;
  };

  gateway::UnitEvents& events_;
  const std::vector<Unit> units_;
  std::vector<Configured> configured_;
};

}  // namespace zemra::cli
