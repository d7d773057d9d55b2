#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "gateway/UnitPoller.h"

namespace zemra::cli {

enum class MonitorFormat { kText, kCsv, kJson };

// Which unit a reading comes from.
struct MonitorUnit {
  bool ethernet = false;
  std::int32_t address = 0;
  std::string ipAddress;
  std::optional<std::int32_t> serialNumber;

  // The address, or the IP address, as the CSV's unit column shows it.
  std::string Key() const;
  // "address 3" or "192.168.1.40", for messages.
  std::string Name() const;
};

void PrintMonitorHeader(MonitorFormat format, std::ostream& out);
// One reading in the chosen format, line end included, and flushed.
void PrintMonitorReading(const MonitorUnit& unit, const gateway::UnitReading& reading,
                         MonitorFormat format, std::ostream& out);

}  // namespace zemra::cli
