/*
 * Formats one reading from one of several units as a CSV row, a JSON line or a text line, tagged
 * with the unit it came from. Each reading is flushed at once so a reader sees it as soon as it is
 * polled. MonitorUnit supplies the unit's key for the CSV column and its name for text and
 * messages. An unknown serial number shows as an empty CSV field, "?" in text and null in JSON.
 */
#include "cli/MonitorOutput.h"

#include <cstdio>

#include "cli/Output.h"
#include "files/ReadingCsv.h"

namespace zemra::cli {

namespace {

// These flag-word bits are reported as under-range and over-range in both JSON and text.
constexpr std::uint32_t kUnderRangeFlag = 0x10;
constexpr std::uint32_t kOverRangeFlag = 0x20;

std::string SerialText(const MonitorUnit& unit) {
  return unit.serialNumber ? std::to_string(*unit.serialNumber) : std::string();
}

std::string JsonLine(const MonitorUnit& unit, const gateway::UnitReading& r) {
  JsonObject json;
  json.Text("time", LocalTimeStamp(r.when))
      .Number("temperature", r.temperature)
      .Integer("internalTemperature", r.internalTemperature)
      .Text("flags", FlagsHex(r.flags))
      .Bool("overRange", (r.flags & kOverRangeFlag) != 0)
      .Bool("underRange", (r.flags & kUnderRangeFlag) != 0)
      .Bool("laser", r.laser)
      .Text("temperatureUnit", r.fahrenheit ? "F" : "C");
  if (unit.ethernet) {
    json.Text("ip", unit.ipAddress);
  } else {
    json.Integer("address", unit.address);
  }
  if (unit.serialNumber) {
    json.Integer("serialNumber", *unit.serialNumber);
  } else {
    // Raw writes the JSON literal null, which keeps the key present while the serial number is
    // still unknown.
    json.Raw("serialNumber", "null");
  }
  return json.Str() + '\n';
}

std::string TextLine(const MonitorUnit& unit, const gateway::UnitReading& r) {
  const char* degrees = r.fahrenheit ? "\u00b0F" : "\u00b0C";
  const std::string serial = unit.serialNumber ? SerialText(unit) : "?";
  // snprintf truncates a line longer than the buffer, and the truncated line then loses its
  // trailing newline.
  char line[256];
  std::snprintf(line, sizeof line,
                "%s  SN %s  %s  %9.1f %s  internal %4d %s  flags %s  over-range %s  "
                "under-range %s  laser %s\n",
                unit.Name().c_str(), serial.c_str(), LocalTimeStamp(r.when).c_str(), r.temperature,
                degrees, r.internalTemperature, degrees, FlagsHex(r.flags).c_str(),
                (r.flags & kOverRangeFlag) ? "yes" : "no",
                (r.flags & kUnderRangeFlag) ? "yes" : "no", r.laser ? "on" : "off");
  return line;
}

}  // namespace

// Key gives the bare address, such as "3", where Name gives "address 3"; for Ethernet units both
// give the IP address.
std::string MonitorUnit::Key() const {
  return ethernet ? ipAddress : std::to_string(address);
}

std::string MonitorUnit::Name() const {
  return ethernet ? ipAddress : "address " + std::to_string(address);
}

void PrintMonitorHeader(MonitorFormat format, std::ostream& out) {
  if (format == MonitorFormat::kCsv) out << UnitReadingCsvHeader() << std::flush;
}

void PrintMonitorReading(const MonitorUnit& unit, const gateway::UnitReading& r,
                         MonitorFormat format, std::ostream& out) {
  switch (format) {
    case MonitorFormat::kCsv:
      // The window's recording writes the same columns after the unit's two.
      out << UnitReadingCsvRow(unit.Key(), SerialText(unit),
                               {r.when, r.temperature, r.internalTemperature, r.flags, r.laser,
                                r.fahrenheit ? 'F' : 'C', r.milliseconds});
      break;
    case MonitorFormat::kJson:
      out << JsonLine(unit, r);
      break;
    case MonitorFormat::kText:
      out << TextLine(unit, r);
      break;
  }
  out.flush();
}

}  // namespace zemra::cli
