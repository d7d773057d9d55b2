#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "link/ParameterTypes.h"

namespace zemra::gateway {

// Who a unit is, as it said when it was identified.
struct UnitIdentity {
  std::string identityLine;  // first line of its information text
  std::string serialNumber;
  Thermometer record;  // parsed from the information text
  std::string where;   // "address 3 on /dev/ttyUSB0", or its IP address
  bool ethernet = false;
  std::int32_t busAddress = 0;  // serial units
  std::string ipAddress;        // Ethernet units
  std::string configuration;    // the whole configuration as read, as a ".zcf" text

  friend bool operator==(const UnitIdentity&, const UnitIdentity&) = default;
};

// One poll's readings.
struct UnitReading {
  std::time_t when = 0;
  double temperature = 0.0;
  std::int32_t internalTemperature = 0;
  std::uint32_t flags = 0;
  bool laser = false;
  bool fahrenheit = false;
};

// What the polling side tells whoever uses its readings. Units are numbered by their place in
// the list the polling was started with. Calls may come from several threads at once; for one
// unit they come in order: identified (online), readings, offline, identified again, ...
class UnitEvents {
 public:
  virtual ~UnitEvents() = default;
  virtual void OnIdentified(std::size_t unit, const UnitIdentity& identity) = 0;
  virtual void OnReading(std::size_t unit, const UnitReading& reading) = 0;
  virtual void OnOffline(std::size_t unit, const std::string& why) = 0;
};

}  // namespace zemra::gateway
