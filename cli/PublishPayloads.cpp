/*
 * Builds the JSON text for the reading and info messages through `JsonObject`'s chained calls.
 * Keys appear in the order the calls are made. Type classes are mapped to "single-wavelength",
 * "ratio" or "neither".
 */
#include "cli/PublishPayloads.h"

#include "cli/Output.h"
#include "files/ReadingCsv.h"

namespace zemra::cli {

namespace {

std::string KindName(std::int32_t typeClass) {
  if (typeClass == kTypeSingleWavelength) return "single-wavelength";
  if (typeClass == kTypeRatio) return "ratio";
  return "neither";
}

}  // namespace

std::string ReadingPayload(std::uint64_t seq, const gateway::LiveReading& r) {
  // The seq is converted to long long for `Integer`, so a count above that type's maximum would
  // not survive as an unsigned value.
  return JsonObject()
      .Integer("seq", static_cast<long long>(seq))
      .Text("time", IsoLocalTime(r.when))
      .Number("temperature", r.temperature)
      .Text("unit", r.fahrenheit ? "F" : "C")
      .Integer("internal", r.internalTemperature)
      .Integer("flags", r.flags)
      .Bool("over_range", (r.flags & kReadingOverRangeFlag) != 0)
      .Bool("under_range", (r.flags & kReadingUnderRangeFlag) != 0)
      .Bool("laser", r.laser)
      .Str();
}

std::string InfoPayload(const gateway::UnitDescription& id) {
  const Thermometer& r = id.record;
  JsonObject info;
  info.Text("serial", id.serialNumber)
      .Text("identity", id.identityLine)
      .Integer("type_number", r.typeNumber)
      .Text("kind", KindName(r.typeClass))
      .Integer("range_low", r.rangeLow)
      .Integer("range_high", r.rangeHigh)
      .Text("unit", r.fahrenheit ? "F" : "C")
      .Bool("laser_fitted", r.laserFitted != 0);
  // Only one of the two address forms is sent: the IP address for Ethernet, or the bus address and
  // line for a serial unit.
  if (id.ethernet) {
    info.Text("ip", id.ipAddress);
  } else {
    info.Integer("address", id.busAddress).Text("line", id.line);
  }
  return info.Text("configuration", id.configuration).Str();
}

}  // namespace zemra::cli
