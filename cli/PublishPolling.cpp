/*
 * Sorts the connection plans into schedules: one for each serial line, identified by device and
 * port, and one shared by all Ethernet units. It then starts a `PollScheduler` for each schedule.
 * `Plan` has to run before `Start`. `Start` moves each schedule's plan and units out and clears
 * the list, so a later `Start` starts nothing. `adapters_` keeps each `PollToUnitEvents` alive,
 * because its scheduler is given a reference to it. `Stop`, which the destructor also runs, stops
 * every scheduler started.
 */
#include "cli/PublishPolling.h"

namespace zemra::cli {

namespace {

// The two units go with one scheduler: the same serial line, or both Ethernet units.
bool SameSchedule(const ConnectionPlan& a, const ConnectionPlan& b) {
  // If either unit is Ethernet, the two match only when both are. Serial units need the same
  // device and port, so port 1 with device "/dev/ttyS0" differs from port 1 without a device.
  if (a.ethernet || b.ethernet) return a.ethernet == b.ethernet;
  return a.device == b.device && a.port == b.port;
}

}  // namespace

PublishPolling::~PublishPolling() {
  Stop();
}

std::string PublishPolling::Plan(const std::vector<ConnectionPlan>& units,
                                 const std::vector<std::string>& labels) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    // The first unit that cannot be placed ends planning. Schedules placed before it stay in
    // `schedules_`.
    if (std::string problem = Place(units[i], static_cast<int>(i), labels); !problem.empty()) {
      return problem;
    }
  }
  // The poll plan's unit list is filled only after every unit has been placed, so each schedule
  // lists its units in the order they were given.
  for (Schedule& schedule : schedules_) {
    for (const PollToUnitEvents::Unit& unit : schedule.units) {
      schedule.plan.units.push_back({unit.plan.ethernet, unit.plan.address, unit.plan.ipAddress});
    }
  }
  return {};
}

std::string PublishPolling::Place(const ConnectionPlan& unit, int index,
                                  const std::vector<std::string>& labels) {
  for (Schedule& schedule : schedules_) {
    const PollToUnitEvents::Unit& first = schedule.units.front();
    if (!SameSchedule(unit, first.plan)) continue;
    // A serial line runs at one speed. A mismatch is reported against the first unit already on
    // that line.
    if (!unit.ethernet && unit.baudIndex != first.plan.baudIndex) {
      return labels[static_cast<std::size_t>(first.index)] + " and " +
             labels[static_cast<std::size_t>(index)] + " share a serial line at different speeds";
    }
    schedule.units.push_back({unit, index});
    return {};
  }
  Schedule schedule;
  // Only a serial schedule gets a line. The Ethernet schedule leaves it unset.
  if (!unit.ethernet)
    schedule.plan.line = gateway::SerialLine{unit.port, unit.device, unit.baudIndex};
  schedule.plan.readConfiguration = true;
  schedule.units.push_back({unit, index});
  schedules_.push_back(std::move(schedule));
  return {};
}

void PublishPolling::Start(gateway::UnitEvents& events) {
  for (Schedule& schedule : schedules_) {
    // The adapter is stored before the scheduler is built, so the reference the scheduler takes
    // points into `adapters_`.
    adapters_.push_back(std::make_unique<PollToUnitEvents>(events, std::move(schedule.units)));
    schedulers_.push_back(
        std::make_unique<gateway::PollScheduler>(std::move(schedule.plan), *adapters_.back()));
    schedulers_.back()->Start();
  }
  schedules_.clear();
}

void PublishPolling::Stop() {
  // Before `Start` this list is empty, and the call does nothing.
  for (auto& scheduler : schedulers_) scheduler->Stop();
}

}  // namespace zemra::cli
