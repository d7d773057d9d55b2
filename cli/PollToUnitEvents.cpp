/*
 * Forwards a poll scheduler's callbacks to the publisher's UnitEvents, turning the scheduler's
 * unit number into the publisher's index through `units_`. OnConfiguration stores a composed
 * configuration text and record in `configured_`, which the later OnOnline for that unit reads
 * into its UnitDescription. `unit` indexes both vectors unchecked.
 */
#include "cli/PollToUnitEvents.h"

#include "cli/ConfigMapping.h"

namespace zemra::cli {

PollToUnitEvents::PollToUnitEvents(gateway::UnitEvents& events, std::vector<Unit> units)
    : events_(events), units_(std::move(units)), configured_(units_.size()) {}

void PollToUnitEvents::OnConfiguration(int unit, const Configuration& config,
                                       const Thermometer& record) {
  Configuration shown = config;
  // The units field is replaced by the record's Fahrenheit flag, so the text shows the units the
  // thermometer reports.
  shown.units = record.fahrenheit;
  configured_[static_cast<std::size_t>(unit)] = {ComposeConnectedConfigFile(shown, record), record};
}

void PollToUnitEvents::OnOnline(int unit, const gateway::UnitIdentity& identity) {
  const Unit& where = units_[static_cast<std::size_t>(unit)];
  const Configured& configured = configured_[static_cast<std::size_t>(unit)];
  gateway::UnitDescription d;
  d.identityLine = identity.identityLine;
  d.serialNumber = identity.serialNumber ? std::to_string(*identity.serialNumber) : std::string();
  // With no configuration stored yet the text is empty, and the identity's own record is used
  // instead.
  d.record = configured.text.empty() ? identity.record : configured.record;
  d.ethernet = where.plan.ethernet;
  d.busAddress = where.plan.address;
  // A serial line without a device name is shown as its port, e.g. port 3 gives "COM3".
  d.line = where.plan.device.empty() ? "COM" + std::to_string(where.plan.port) : where.plan.device;
  d.ipAddress = where.plan.ipAddress;
  d.configuration = configured.text;
  events_.OnOnline(where.index, d);
}

// The LinkResult is dropped; only the reason text is passed on.
void PollToUnitEvents::OnOffline(int unit, LinkResult, const std::string& why) {
  events_.OnOffline(units_[static_cast<std::size_t>(unit)].index, why);
}

void PollToUnitEvents::OnReading(int unit, const gateway::UnitReading& reading) {
  gateway::LiveReading live;
  live.when = reading.when;
  live.temperature = reading.temperature;
  live.internalTemperature = reading.internalTemperature;
  live.flags = reading.flags;
  live.laser = reading.laser;
  live.fahrenheit = reading.fahrenheit;
  events_.OnReading(units_[static_cast<std::size_t>(unit)].index, live);
}

}  // namespace zemra::cli
