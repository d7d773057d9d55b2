#include "files/ReadingCsv.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zemra {
namespace {

std::string UnitField(char unit) {
  return unit == 'C' || unit == 'F' ? std::string(1, unit) : std::string();
}

// A comment holds one line: a label or identity with a line break in it must not start a line
// that a reader takes for a row.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

std::string Comment(const std::string& key, const std::string& value) {
  return "# " + key + ": " + OneLine(value) + '\n';
}

}  // namespace

std::string ReadingCsvHeader() {
  return "time,temperature,unit,internal_temperature,flags,over_range,under_range,laser,note\n";
}

std::string ReadingCsvComments(const RecordingHeading& h) {
  std::string text = Comment("program", h.program);
  text += Comment("unit", h.identity);
  text += Comment("serial number", h.serialNumber);
  text += Comment("label", h.label);
  text += Comment("address", h.address);
  if (!h.emissivityName.empty()) text += Comment(h.emissivityName + " at the start", h.emissivity);
  text += Comment("temperature unit", UnitField(h.unit));
  return text;
}

std::string ReadingCsvUnitsChange(const PollReading& reading) {
  return "# " + IsoLocalTime(reading.when, reading.milliseconds) +
         ": temperatures from here on in " + UnitField(reading.unit) + '\n';
}

std::string ReadingCsvGapRow(const PollReading& reading, const std::string& reason) {
  // The row has the columns of a reading, with no values, so that a chart drawn from the file
  // breaks its line here.
  return IsoLocalTime(reading.when, reading.milliseconds) + ",," + UnitField(reading.unit) +
         ",,,,,," + OneLine(reason) + '\n';
}

std::string UnitReadingCsvHeader() {
  return "address,serial_number," + ReadingCsvHeader();
}

std::string UnitReadingCsvRow(const std::string& unit, const std::string& serialNumber,
                              const PollReading& reading) {
  return unit + ',' + serialNumber + ',' + ReadingCsvRow(reading);
}

std::string IsoLocalTime(std::time_t when) {
  return IsoLocalTime(when, -1);
}

std::string IsoLocalTime(std::time_t when, int milliseconds) {
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return {};
  char text[48];
  std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  if (milliseconds >= 0 && milliseconds < 1000)
    length += std::snprintf(text + length, sizeof text - length, ".%03d", milliseconds);
  const long offset = local.tm_gmtoff / 60;  // minutes east of UTC
  std::snprintf(text + length, sizeof text - length, "%c%02ld:%02ld", offset < 0 ? '-' : '+',
                std::labs(offset) / 60, std::labs(offset) % 60);
  return text;
}

std::string FlagsHex(std::uint32_t flags) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(flags));
  return text;
}

std::string ReadingCsvRow(const PollReading& r) {
  std::string row = IsoLocalTime(r.when, r.milliseconds);
  row += ',';
  // to_chars ignores the locale: the decimal separator is always a dot.
  char number[64];
  if (std::isfinite(r.temperature)) {
    const auto end = std::to_chars(number, number + sizeof number, r.temperature).ptr;
    row.append(number, end);
  }
  row += ',' + UnitField(r.unit);
  row += ',' + std::to_string(r.internalTemperature) + ',' + FlagsHex(r.flags) + ',';
  row += (r.flags & kReadingOverRangeFlag) ? '1' : '0';
  row += ',';
  row += (r.flags & kReadingUnderRangeFlag) ? '1' : '0';
  row += ',';
  row += r.laser ? '1' : '0';
  row += ",\n";
  return row;
}

}  // namespace zemra
