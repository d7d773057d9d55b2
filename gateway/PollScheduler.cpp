/*
 * Runs a PollPlan on worker threads and holds the per-unit steps those workers share. Start gives
 * each Ethernet unit a worker of its own and puts all serial units on one worker, then starts one
 * thread per worker. Workers sleep through SleepUntil, report through Tell and call WorkerFinished
 * when they end. A single mutex and condition variable carry both the stop request and the count
 * of running workers, so Stop and WaitFinished wake on the same signal.
 */
#include "gateway/PollScheduler.h"

#include "gateway/PollWorker.h"

namespace zemra::gateway {

std::string UnitLocation::Name() const {
  return ethernet ? ipAddress : "address " + std::to_string(address);
}

PollScheduler::PollScheduler(PollPlan plan, PollListener& listener)
    : plan_(std::move(plan)), listener_(listener) {}

PollScheduler::~PollScheduler() {
  Stop();
}

// Serial units are gathered first so that they all share one worker and one line; a plan without a
// line gets the default SerialLine.
void PollScheduler::Start() {
  std::vector<ScheduledUnit> serialUnits;
  for (std::size_t i = 0; i < plan_.units.size(); ++i) {
    ScheduledUnit unit;
    unit.index = static_cast<int>(i);
    unit.location = plan_.units[i];
    if (unit.location.ethernet) {
      workers_.push_back(MakeEthernetWorker(*this, std::move(unit)));
    } else {
      serialUnits.push_back(std::move(unit));
    }
  }
  if (!serialUnits.empty()) {
    workers_.push_back(
        MakeSerialLineWorker(*this, plan_.line.value_or(SerialLine{}), std::move(serialUnits)));
  }
  // The count is set before any thread starts, so a worker that ends at once cannot take it below
  // the real number.
  running_ = static_cast<int>(workers_.size());
  // Each thread holds a raw worker pointer, so workers_ must outlive the threads; Stop keeps this
  // by joining before it clears.
  for (auto& worker : workers_) threads_.emplace_back([w = worker.get()] { w->Run(); });
}

void PollScheduler::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // Clearing threads_ after the joins makes a second Stop, such as the destructor's after an
  // explicit one, join nothing.
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  workers_.clear();
}

bool PollScheduler::SleepUntil(SteadyTime until) {
  std::unique_lock lock(mutex_);
  changed_.wait_until(lock, until, [this] { return stopping_; });
  return !stopping_;
}

bool PollScheduler::Stopping() {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void PollScheduler::WorkerFinished() {
  {
    std::lock_guard lock(mutex_);
    --running_;
  }
  changed_.notify_all();
}

// Without pollsPerUnit this stays false, even after Stop has ended every worker and running_ is 0.
bool PollScheduler::Finished() {
  std::lock_guard lock(mutex_);
  return running_ == 0 && plan_.pollsPerUnit.has_value();
}

bool PollScheduler::WaitFinished(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout,
                           [this] { return running_ == 0 && plan_.pollsPerUnit.has_value(); });
}

namespace {

// A full poll that shows another kind, range or unit than the unit came online with.
bool IdentityChanged(PollScheduler& scheduler, const ScheduledUnit& unit,
                     const UnitReading& reading) {
  return scheduler.Plan().readConfiguration && reading.fullPoll &&
         unit.poller->LastRecord() != unit.record;
}

}  // namespace

bool Introduce(PollScheduler& scheduler, ScheduledUnit& unit, CQRVSerialPort& link) {
  const UnitIdentity identity = IdentifyUnit(link);
  const bool readConfiguration = scheduler.Plan().readConfiguration;
  Configuration config;
  Thermometer record = identity.record;
  // With readConfiguration, a unit that will not give its identity, its serial number or its
  // configuration stays offline and is not announced; without it, whatever IdentifyUnit returned
  // is accepted.
  if (readConfiguration) {
    if (!identity.identified || !identity.serialNumber) {
      GoOffline(scheduler, unit, LinkResult::kNoReply, "does not tell who it is");
      return false;
    }
    const LinkResult result = link.ReadConfiguration(config, record);
    if (result != LinkResult::kOk) {
      GoOffline(scheduler, unit, result, "does not tell its configuration");
      return false;
    }
  }
  unit.online = true;
  // Clearing offlineTold lets the next loss of this unit be told again.
  unit.offlineTold = false;
  unit.record = identity.record;
  unit.poller->Restart();
  // Both calls run under one Tell, so no other unit's event can land between the configuration and
  // the online notice.
  scheduler.Tell([&](PollListener& l) {
    if (readConfiguration) l.OnConfiguration(unit.index, config, record);
    l.OnOnline(unit.index, identity);
  });
  return true;
}

bool PollOnce(PollScheduler& scheduler, ScheduledUnit& unit, CQRVSerialPort& link) {
  UnitReading reading;
  const LinkResult result = unit.poller->Next(reading);
  if (result == LinkResult::kOk) {
    // A full poll whose record differs from the one stored at introduction leads to a fresh
    // Introduce; if that fails, the reading is not told and the unit is offline.
    if (IdentityChanged(scheduler, unit, reading) && !Introduce(scheduler, unit, link)) {
      return false;
    }
    scheduler.Tell([&](PollListener& l) { l.OnReading(unit.index, reading); });
    return true;
  }
  if (IsConnectionLost(result)) {
    GoOffline(scheduler, unit, result, "does not answer");
    return false;
  }
  // Any other failure is a refusal by the unit: it stays online, and the link's last error message
  // number goes to the listener.
  const int message = link.LastErrorMessage();
  scheduler.Tell([&](PollListener& l) { l.OnRefused(unit.index, result, message); });
  return true;
}

void GoOffline(PollScheduler& scheduler, ScheduledUnit& unit, LinkResult result,
               const std::string& why) {
  unit.online = false;
  // online is cleared on every call, but the listener hears it only once, until Introduce resets
  // offlineTold.
  if (unit.offlineTold) return;
  unit.offlineTold = true;
  scheduler.Tell([&](PollListener& l) { l.OnOffline(unit.index, result, why); });
}

}  // namespace zemra::gateway
