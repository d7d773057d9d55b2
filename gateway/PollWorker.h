#pragma once

#include <memory>
#include <vector>

#include "gateway/PollScheduler.h"

namespace zemra::gateway {

// One unit's place in the schedule.
struct ScheduledUnit {
  int index = 0;  // in the plan
  UnitLocation location;
  bool online = false;
  bool offlineTold = false;
  long polls = 0;
  Thermometer record;  // kind, range and unit as the unit told them when it came online
  SteadyTime due{};
  std::unique_ptr<UnitPoller> poller;
};

// What runs on one of the scheduler's threads.
class PollWorker {
 public:
  virtual ~PollWorker() = default;
  virtual void Run() = 0;
};

// The units of one serial line, one exchange at a time: the unit due first goes next.
std::unique_ptr<PollWorker> MakeSerialLineWorker(PollScheduler& scheduler, const SerialLine& line,
                                                 std::vector<ScheduledUnit> units);
// One Ethernet unit over a connection of its own.
std::unique_ptr<PollWorker> MakeEthernetWorker(PollScheduler& scheduler, ScheduledUnit unit);

// Asks a unit that answered who it is (and its configuration, when the plan reads them) and
// tells the listener it is online; false, with the unit offline, when it would not tell.
bool Introduce(PollScheduler& scheduler, ScheduledUnit& unit, CQRVSerialPort& link);

// Polls one online unit and tells the listener; false when the unit was lost.
bool PollOnce(PollScheduler& scheduler, ScheduledUnit& unit, CQRVSerialPort& link);

// Marks the unit offline, telling the listener the first time.
void GoOffline(PollScheduler& scheduler, ScheduledUnit& unit, LinkResult result,
               const std::string& why);

}  // namespace zemra::gateway
