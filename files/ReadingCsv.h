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
  char unit = 0;          // 'C' or 'F'; 0 when not known, written as an empty field
  int milliseconds = -1;  // within the second of `when`; -1: the time is written in seconds
};

// What a recording says about its source before the first row, as comment lines.
struct RecordingHeading {
  std::string program;  // name and version
  std::string identity;
  std::string serialNumber;
  std::string label;
  std::string address;         // "COM1, address 1" or the IP address
  std::string emissivityName;  // "emissivity" or "non-grey ratio"
  std::string emissivity;      // its value, or how it is controlled ("analogue input")
  char unit = 0;
};

inline constexpr std::uint32_t kReadingUnderRangeFlag = 0x10;
inline constexpr std::uint32_t kReadingOverRangeFlag = 0x20;

// The header row, line end included.
std::string ReadingCsvHeader();
// Comment lines ("# key: value") that open a recording, line ends included.
std::string ReadingCsvComments(const RecordingHeading& heading);
// The comment line that marks a change of temperature unit from `reading` on.
std::string ReadingCsvUnitsChange(const PollReading& reading);
// A row without readings that marks where none came, and why (its note), at the time of
// `reading`.
std::string ReadingCsvGapRow(const PollReading& reading, const std::string& reason);
// One row, line end included: local time with its UTC offset (and milliseconds when known), the
// temperature as the shortest text that reads back to the same value (a dot for decimals
// whatever the locale), its unit, the internal temperature, the flags in hex, over range, under
// range and laser as 0 or 1, and an empty note.
std::string ReadingCsvRow(const PollReading& reading);

// The monitor's rows, which say which unit they come from: its bus address or IP address and
// its serial number (empty when the unit did not tell it), then the columns above.
std::string UnitReadingCsvHeader();
std::string UnitReadingCsvRow(const std::string& unit, const std::string& serialNumber,
                              const PollReading& reading);

// ISO 8601 local time with the offset from UTC: 2026-12-13T09:15:02+01:00.
std::string IsoLocalTime(std::time_t when);
// The same with milliseconds: 2026-12-13T09:15:02.250+01:00; without them when `milliseconds`
// is negative.
std::string IsoLocalTime(std::time_t when, int milliseconds);
// The flags as the monitor shows them: 0x0030.
std::string FlagsHex(std::uint32_t flags);

}  // namespace zemra
