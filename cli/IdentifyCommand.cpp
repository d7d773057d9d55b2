/*
 * Reads one thermometer's identity over an open session and prints it either as aligned text or as
 * one JSON object. RunIdentify opens the session and makes three reads in a fixed order into an
 * Identity. It stops at the first read that fails and hands that result to the session to report,
 * so nothing is printed in that case. Both printers take the kind and unit names from the same two
 * helpers, so text and JSON name them alike.
 */
#include <string>

#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Output.h"

namespace zemra::cli {

namespace {

struct Identity {
  std::string line;
  std::int32_t serialNumber = 0;
  Thermometer record;
};

// Any type class other than the two known constants is shown as "neither" rather than being
// rejected.
std::string KindName(std::int32_t typeClass) {
  if (typeClass == kTypeSingleWavelength) return "single-wavelength";
  if (typeClass == kTypeRatio) return "ratio";
  return "neither";
}

std::string UnitName(const Thermometer& record) {
  return record.fahrenheit ? "Fahrenheit" : "Celsius";
}

void PrintText(const Identity& id, std::ostream& out) {
  const Thermometer& r = id.record;
  out << "Identity:       " << DisplayText(id.line) << '\n'
      << "Serial number:  " << id.serialNumber << '\n'
      << "Type number:    " << r.typeNumber << '\n'
      << "Kind:           " << KindName(r.typeClass) << '\n'
      << "Range:          " << r.rangeLow << " to " << r.rangeHigh << '\n'
      << "Unit:           " << UnitName(r) << '\n'
      << "Laser fitted:   " << (r.laserFitted ? "yes" : "no") << '\n';
}

void PrintJson(const Identity& id, std::ostream& out) {
  const Thermometer& r = id.record;
  out << JsonObject()
             .Text("identity", id.line)
             .Integer("serialNumber", id.serialNumber)
             .Integer("typeNumber", r.typeNumber)
             .Text("kind", KindName(r.typeClass))
             .Integer("rangeLow", r.rangeLow)
             .Integer("rangeHigh", r.rangeHigh)
             .Text("unit", UnitName(r))
             .Bool("laserFitted", r.laserFitted != 0)
             .Str()
      << '\n';
}

}  // namespace

int RunIdentify(const Invocation& inv, Session& session, CommandIo& io) {
  if (const int opened = session.Open(io); opened != kExitOk) return opened;
  CQRVSerialPort& link = session.Link();
  Identity id;
  // The reads the window makes when it has connected, then the information record.
  LinkResult result = link.ReadIdentityLine(id.line);
  if (result == LinkResult::kOk) result = link.ReadTSN(id.serialNumber);
  if (result == LinkResult::kOk) result = link.ReadInformation(id.record);
  // A failed read means the later reads are never made, and the exit status is whatever the
  // session returns for that result.
  if (result != LinkResult::kOk) return session.Fail(io, result);
  inv.json ? PrintJson(id, io.out) : PrintText(id, io.out);
  return kExitOk;
}

}  // namespace zemra::cli
