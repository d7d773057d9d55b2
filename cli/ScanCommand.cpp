/*
 * Runs the scan command on a serial line. It builds a `ScanRequest` from the invocation and the
 * connection plan, and runs `ScanBus` over a `Session`'s link with a `ScanWatch`. That watch draws
 * progress on a terminal and reports Ctrl-C. Found units are then printed to the output stream as
 * plain text, CSV or a JSON array. Collisions, a failed line and an interruption follow as
 * reports. The exit status depends only on whether any unit was found.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Output.h"
#include "link/BusScan.h"

namespace zemra::cli {

namespace {

std::string KindName(const UnitIdentity& id) {
  // An unidentified unit gets an empty kind. The CSV row then has an empty field, and the JSON
  // object leaves out the kind block.
  if (!id.identified) return "";
  if (id.record.typeClass == kTypeSingleWavelength) return "single-wavelength";
  if (id.record.typeClass == kTypeRatio) return "ratio";
  return "neither";
}

std::string UnitName(const UnitIdentity& id) {
  if (!id.identified) return "";
  return id.record.fahrenheit ? "F" : "C";
}

// The index is not checked. It comes from the plan or from the indexes 0 to 4 that the request
// lists.
std::int32_t BaudRate(int baudIndex) {
  return CQRVSerialPort::GetBaudRates()[static_cast<std::size_t>(baudIndex)];
}

std::string SerialText(const UnitIdentity& id) {
  return id.serialNumber ? std::to_string(*id.serialNumber) : "";
}

// A CSV field: quoted when it holds a comma or a quote.
std::string CsvField(const std::string& text) {
  // For example, a"b,c becomes "a""b,c": the text is quoted and each quote inside it is doubled.
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

void PrintText(const FoundUnit& u, std::ostream& out) {
  const UnitIdentity& id = u.identity;
  char line[96];
  // Fixed widths keep the columns lined up from one unit to the next. The 96-byte buffer holds the
  // whole prefix.
  std::snprintf(line, sizeof line, "address %3d  %6d baud  ", u.address, BaudRate(u.baudIndex));
  out << line << (id.identified ? DisplayText(id.identityLine) : "(no identification)");
  out << "  SN " << (id.serialNumber ? SerialText(id) : "?");
  if (id.identified) {
    out << "  " << KindName(id) << "  " << id.record.rangeLow << " to " << id.record.rangeHigh
        << " \u00b0" << UnitName(id);
  }
  out << '\n';
}

void PrintCsv(const FoundUnit& u, std::ostream& out) {
  const UnitIdentity& id = u.identity;
  out << u.address << ',' << BaudRate(u.baudIndex) << ',' << CsvField(DisplayText(id.identityLine))
      << ',' << SerialText(id) << ',' << KindName(id) << ',';
  // An unidentified unit writes a single comma, which gives two empty range fields, so every row
  // keeps the header's eight columns.
  if (id.identified)
    out << id.record.rangeLow << ',' << id.record.rangeHigh;
  else
    out << ',';
  out << ',' << UnitName(id) << '\n';
}

std::string JsonUnit(const FoundUnit& u) {
  const UnitIdentity& id = u.identity;
  JsonObject json;
  json.Integer("address", u.address).Integer("baudRate", BaudRate(u.baudIndex));
  json.Bool("identified", id.identified).Text("identity", id.identityLine);
  // The serial number goes in as a bare number, or as JSON null when there is none.
  json.Raw("serialNumber", id.serialNumber ? std::to_string(*id.serialNumber) : "null");
  if (id.identified) {
    json.Text("kind", KindName(id))
        .Integer("rangeLow", id.record.rangeLow)
        .Integer("rangeHigh", id.record.rangeHigh)
        .Text("unit", UnitName(id));
  }
  return json.Str();
}

// Shows progress on a terminal and passes Ctrl-C on to the scan.
class ScanWatch final : public ScanObserver {
 public:
  ScanWatch(CommandIo& io, const ScanRequest& request) : io_(io), request_(request) {}

  void Progress(const ScanProgress& p) override {
    // Progress is drawn only on a terminal, so redirected error output does not fill with
    // carriage-return lines.
    if (!io_.errIsTerminal) return;
    // The count shown is capped at 254, the default last address, even when `to` is set higher.
    std::string line = "\raddress " + std::to_string(p.address) + " of " +
                       std::to_string(std::min(request_.to, 254)) + ", " + std::to_string(p.found) +
                       " found";
    if (request_.baudIndices.size() > 1)
      line += " (" + std::to_string(BaudRate(p.baudIndex)) + " baud)";
    // The escape sequence erases whatever a longer previous line left to the right of the cursor.
    io_.err << line << "\033[K" << std::flush;
    shown_ = true;
  }
  bool StopRequested() override { return io_.interrupt.Requested(); }
  void ClearLine() {
    // This clears only if a progress line was drawn, so non-terminal output never receives the
    // escape sequence.
    if (shown_) io_.err << "\r\033[K" << std::flush;
  }

 private:
  CommandIo& io_;
  const ScanRequest& request_;
  bool shown_ = false;
};

ScanRequest RequestOf(const Invocation& inv, const ConnectionPlan& plan) {
  ScanRequest request;
  request.port = plan.port;
  request.from = inv.from.value_or(1);
  request.to = inv.to.value_or(254);
  request.baudIndices = {plan.baudIndex};
  // For example, with line speed index 3 the order becomes {3, 0, 1, 2, 4}.
  if (inv.allSpeeds) {
    // The line's own speed first: a line that runs at it is found soonest.
    for (int index = 0; index < 5; ++index) {
      if (index != plan.baudIndex) request.baudIndices.push_back(index);
    }
  }
  return request;
}

void PrintUnits(const Invocation& inv, const ScanOutcome& outcome, std::ostream& out) {
  if (inv.json) {
    out << '[';
    for (std::size_t i = 0; i < outcome.units.size(); ++i) {
      // Each unit after the first starts a new line, indented by one space.
      out << (i > 0 ? ",\n " : "") << JsonUnit(outcome.units[i]);
    }
    out << "]\n";
  } else {
    if (inv.csv) out << "address,baud_rate,identity,serial_number,kind,range_low,range_high,unit\n";
    for (const FoundUnit& unit : outcome.units)
      inv.csv ? PrintCsv(unit, out) : PrintText(unit, out);
  }
  out.flush();
}

}  // namespace

// The session is built but not opened. `ScanBus` works on its link directly.
int RunScan(const Invocation& inv, const ConnectionPlan& plan, CommandIo& io) {
  if (plan.ethernet) {
    return Report(io, kExitUsage, "scan searches a serial line: give --serial DEVICE or --com N");
  }
  if (!plan.device.empty()) {
    if (const std::string problem = CheckSerialDevice(plan.device); !problem.empty()) {
      return Report(io, kExitUsage, problem);
    }
  }
  Session session(plan);
  const ScanRequest request = RequestOf(inv, plan);
  ScanWatch watch(io, request);
  const ScanOutcome outcome = ScanBus(session.Link(), request, &watch);
  // The progress line is cleared before the list is printed, so the two do not share a terminal
  // line.
  watch.ClearLine();
  PrintUnits(inv, outcome, io.out);
  // Collisions, a line failure and an interruption are reported with `kExitOk` and the value
  // returned is ignored. The exit status is decided only by the found units.
  for (const auto& collision : outcome.collisions) {
    Report(io, kExitOk,
           "Collision at address " + std::to_string(collision.address) + " (" +
               std::to_string(BaudRate(collision.baudIndex)) +
               " baud): more than one unit answers there.");
  }
  if (outcome.lineFailed) Report(io, kExitOk, outcome.error + ".");
  if (outcome.stopped) Report(io, kExitOk, "Interrupted; the units found so far are listed.");
  return outcome.units.empty() ? kExitNoThermometer : kExitOk;
}

}  // namespace zemra::cli
