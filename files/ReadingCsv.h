#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace zemra {

// One poll's readings as they are recorded: by the window's recording and by the command-line
// monitor, which write the same CSV.
struct PollReading {
  std::time_t when = 0;
  double temperature = 0.0;
  std::int32_t internalTemperature = 0;
  std::uint32_t flags = 0;
  bool laser = false;
};

inline constexpr std::uint32_t kReadingUnderRangeFlag = 0x10;
inline constexpr std::uint32_t kReadingOverRangeFlag = 0x20;

// The header row, line end included.
std::string ReadingCsvHeader();
// One row, line end included: local time with its UTC offset, the temperature as the shortest
// text that reads back to the same value (a dot for decimals whatever the locale), the internal
// temperature, the flags in hex, and over range, under range and laser as 0 or 1.
std::string ReadingCsvRow(const PollReading& reading);

// The monitor's rows, which say which unit they come from: its bus address or IP address and
// its serial number (empty when the unit did not tell it), then the columns above.
std::string UnitReadingCsvHeader();
std::string UnitReadingCsvRow(const std::string& unit, const std::string& serialNumber,
                              const PollReading& reading);

// ISO 8601 local time with the offset from UTC: 2026-12-13T09:15:02+01:00.
std::string IsoLocalTime(std::time_t when);
// The flags as the monitor shows them: 0x0030.
std::string FlagsHex(std::uint32_t flags);

}  // namespace zemra
