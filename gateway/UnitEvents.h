#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "link/ParameterTypes.h"

// What a publisher needs to hear from whatever polls the units. The calls have the shape of a
// poll listener's (online with who the unit is, each reading, offline once), so any poller can
// feed a publisher through a thin adapter.

namespace zemra::gateway {

// A unit as it is described to the plant: who it is, where it is, and how it is configured.
struct UnitDescription {
  std::string identityLine;  // first line of its information text
  std::string serialNumber;
  Thermometer record;  // parsed from the information text
  bool ethernet = false;
  std::int32_t busAddress = 0;  // serial units
  std::string line;             // serial units: the line's device (or COMn)
  std::string ipAddress;        // Ethernet units
  std::string configuration;    // the whole configuration as read, as a ".zcf" text

  friend bool operator==(const UnitDescription&, const UnitDescription&) = default;
};

// One poll's readings.
struct LiveReading {
  std::time_t when = 0;
  double temperature = 0.0;
  std::int32_t internalTemperature = 0;
  std::uint32_t flags = 0;
  bool laser = false;
  bool fahrenheit = false;  // the temperatures are in degrees F
};

// Units are numbered by their place in the list the polling was started with. Calls may come
// from several threads at once; for one unit they come in order: online, readings, offline,
// online again (perhaps as another unit, when one was swapped), ...
class UnitEvents {
 public:
  virtual ~UnitEvents() = default;
  virtual void OnOnline(int unit, const UnitDescription& description) = 0;
  virtual void OnReading(int unit, const LiveReading& reading) = 0;
  virtual void OnOffline(int unit, const std::string& why) = 0;
};

}  // namespace zemra::gateway
