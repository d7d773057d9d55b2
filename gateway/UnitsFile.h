#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zemra::gateway {

// Where one unit is reached.
struct UnitAddress {
  bool ethernet = false;
  std::string ipAddress;  // Ethernet: the unit's IPv4 address (TCP port 2101)
  std::string device;     // serial: the line's device
  std::int32_t busAddress = 0;
  std::optional<std::int32_t> baudIndex;  // serial: index into 9600 ... 115200

  friend bool operator==(const UnitAddress&, const UnitAddress&) = default;
};

// How a unit is named in messages: "10.0.0.5", "address 3 on /dev/ttyUSB0".
std::string UnitLabel(const UnitAddress& unit);

struct UnitsFileParse {
  std::vector<UnitAddress> units;
  // One line for each bad line ("units.conf:4: ..."); any problem means no unit may be started.
  std::vector<std::string> problems;
};

// A units file: one unit per line,
//   tcp IPV4-ADDRESS
//   serial DEVICE ADDRESS [BAUD-RATE]
// with "#" starting a comment and blank lines ignored. A unit named twice is a problem, named
// with both lines. `name` is the file's name for the messages.
UnitsFileParse ParseUnitsFile(std::string_view text, std::string_view name);

}  // namespace zemra::gateway
