#include "files/ReadingCsv.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zemra {

std::string ReadingCsvHeader() {
  return "time,temperature,internal_temperature,flags,over_range,under_range,laser\n";
}

std::string UnitReadingCsvHeader() {
  return "unit,serial_number," + ReadingCsvHeader();
}

std::string UnitReadingCsvRow(const std::string& unit, const std::string& serialNumber,
                              const PollReading& reading) {
  return unit + ',' + serialNumber + ',' + ReadingCsvRow(reading);
}

std::string IsoLocalTime(std::time_t when) {
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return {};
  char text[40];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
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
  std::string row = IsoLocalTime(r.when);
  row += ',';
  // to_chars ignores the locale: the decimal separator is always a dot.
  char number[64];
  if (std::isfinite(r.temperature)) {
    const auto end = std::to_chars(number, number + sizeof number, r.temperature).ptr;
    row.append(number, end);
  }
  row += ',' + std::to_string(r.internalTemperature) + ',' + FlagsHex(r.flags) + ',';
  row += (r.flags & kReadingOverRangeFlag) ? '1' : '0';
  row += ',';
  row += (r.flags & kReadingUnderRangeFlag) ? '1' : '0';
  row += ',';
  row += r.laser ? '1' : '0';
  row += '\n';
  return row;
}

}  // namespace zemra
