/*
 * Turns unit events from the pollers into broker messages and console notices. `serials_` holds,
 * for each unit index, the serial number that unit last gave. `sequence_` holds a reading counter
 * for each serial number. Both are guarded by `mutex_`. Each handler copies what it needs under
 * the lock and publishes after releasing it. A reading is published under whatever serial its unit
 * last gave, and that is an empty string until the unit's first `OnOnline`.
 */
#include "cli/PublishEvents.h"

#include "cli/Output.h"
#include "cli/PublishPayloads.h"
#include "gateway/Topics.h"

namespace zemra::cli {

PublishEvents::PublishEvents(gateway::MqttPublisher& publisher, std::string prefix,
                             std::vector<std::string> labels, Notice notice)
    : publisher_(publisher),
      prefix_(std::move(prefix)),
      labels_(std::move(labels)),
      notice_(std::move(notice)),
      serials_(labels_.size()) {}

void PublishEvents::OnOnline(int unit, const gateway::UnitDescription& identity) {
  std::string previous;
  {
    std::lock_guard lock(mutex_);
    // The serial is swapped in a single locked step, so a reading on another thread sees either
    // the old number or the new one, never a mix.
    previous = serials_[static_cast<std::size_t>(unit)];
    serials_[static_cast<std::size_t>(unit)] = identity.serialNumber;
  }
  // Another unit now answers at this place: the one that was there is gone.
  if (!previous.empty() && previous != identity.serialNumber) Status(previous, "offline");
  // The info goes through `Retain`, like the status messages, while readings go through `Publish`.
  // The info is sent before "online".
  publisher_.Retain(
      {gateway::UnitTopic(prefix_, identity.serialNumber, "info"), InfoPayload(identity)});
  Status(identity.serialNumber, "online");
  notice_(labels_[static_cast<std::size_t>(unit)] + ": serial number " +
          DisplayText(identity.serialNumber) + ", " + DisplayText(identity.identityLine) +
          ": online");
}

void PublishEvents::OnReading(int unit, const gateway::LiveReading& reading) {
  std::string serial;
  std::uint64_t seq = 0;
  {
    std::lock_guard lock(mutex_);
    serial = serials_[static_cast<std::size_t>(unit)];
    // The map starts a new serial at zero, so its first reading carries seq 1. Counting is keyed
    // by serial, not by place, so a unit moved to another place keeps its count.
    seq = ++sequence_[serial];
  }
  publisher_.Publish(
      {gateway::UnitTopic(prefix_, serial, "reading"), ReadingPayload(seq, reading)});
}

void PublishEvents::OnOffline(int unit, const std::string& why) {
  std::string serial;
  {
    std::lock_guard lock(mutex_);
    serial = serials_[static_cast<std::size_t>(unit)];
  }
  // An empty serial means the unit never came online, so there is no status topic to change.
  if (!serial.empty()) Status(serial, "offline");
  // For example, with label "A" and why "no reply" the notice is "A: offline (no reply)".
  notice_(labels_[static_cast<std::size_t>(unit)] + ": offline" +
          (why.empty() ? std::string() : " (" + why + ")"));
}

void PublishEvents::Status(const std::string& serial, const char* status) {
  publisher_.Retain({gateway::UnitTopic(prefix_, serial, "status"), status});
}

}  // namespace zemra::cli
