/*
 * Runs the two network commands. discover broadcasts a search and lists the units that answer;
 * set-ip finds one unit by MAC address and sends it new IP settings. Both build a CUnitDiscovery
 * over the adapters from --adapter or the system, then open its socket and search before doing
 * anything else. set-ip then checks the unit and the wanted settings locally, and sends only when
 * no check refuses them. Each failing step reports a message and picks an exit status, and the
 * helpers pass that status back through an out-parameter alongside a false result.
 */
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Output.h"
#include "files/FileLayer.h"
#include "net/IpSettingsCheck.h"
#include "net/UnitDiscovery.h"

namespace zemra::cli {

namespace {

// The adapters named on the command line, or the system's own.
AdapterProvider AdaptersFor(const Invocation& inv) {
  // With no --adapter the system's adapter list is used. Otherwise the provider returns a copy of
  // the given adapters, each named "--adapter".
  if (inv.adapters.empty()) return SystemAdapters;
  std::vector<Adapter> adapters;
  for (const AdapterOption& given : inv.adapters) {
    adapters.push_back({"--adapter", given.address, given.mask});
  }
  return [adapters] { return adapters; };
}

std::string_view Addressing(const UnitInfo& unit) {
  return unit.isStatic ? "Static" : "DHCP";
}

// Opens the search socket and searches; false after reporting a socket that cannot be had.
bool Search(CUnitDiscovery& discovery, CommandIo& io, int& exit) {
  // A nonzero return from InitSocket means no socket could be opened on the local search port, and
  // the message suggests another search may hold it.
  if (discovery.InitSocket() != 0) {
    exit = Report(io, kExitNoThermometer,
                  "The search socket could not be opened on UDP port " +
                      std::to_string(addp::kLocalPort) + " (is another search running?).");
    return false;
  }
  discovery.Discover();
  return true;
}

// Why the search found nothing, or failed part-way; empty when units answered.
std::string SearchProblem(const SearchOutcome& outcome) {
  switch (outcome.result) {
    case SearchResult::kUnitsFound:
      return {};
    case SearchResult::kNoneAnswered:
      return "No unit answered the search.";
    case SearchResult::kNoBroadcastAdapter:
      return "No network adapter can broadcast the search (loopback and adapters that are "
             "down are left out); name one with --adapter ADDRESS/MASK.";
    case SearchResult::kSocketFailed:
      return "Sending the search failed" +
             (outcome.errorText.empty() ? std::string(".") : ": " + outcome.errorText + ".");
  }
  // Reached only if the result holds a value outside the listed cases.
  return {};
}

// The password for the unit: the first line of --password-file, else the units' default.
// False after reporting a file that cannot be read.
bool TakePassword(const Invocation& inv, CommandIo& io, std::string& password, int& exit) {
  password = std::string(addp::kDevicePassword);
  if (!inv.passwordFile) return true;
  // Reading two bytes past the maximum lets a full-length password be followed by a line end of up
  // to two bytes, while a longer password is still caught. With maximum M, a password of M bytes
  // plus CR LF passes, and M+1 bytes fail the size check.
  const FileContents contents = ReadFileHead(*inv.passwordFile, addp::kMaxPasswordSize + 2);
  if (contents.error) {
    exit = Report(io, kExitFileError, contents.error->Description());
    return false;
  }
  // The password ends at the first CR or LF. With neither, the whole head read is the password,
  // and an empty file gives an empty password.
  password = contents.bytes.substr(0, contents.bytes.find_first_of("\r\n"));
  if (password.size() > addp::kMaxPasswordSize) {
    exit = Report(io, kExitUsage,
                  *inv.passwordFile + ": the password is longer than " +
                      std::to_string(addp::kMaxPasswordSize) + " bytes");
    return false;
  }
  return true;
}

// What the unit said or did not say to the new settings, for the user.
int ReportChange(int code, const CUnitDiscovery& discovery, const UnitInfo& found,
                 const UnitInfo& wanted, CommandIo& io) {
  switch (code) {
    case kUnitRequestsSent:
      io.out << found.macAddress << ": new settings sent to " << found.ipAddress
             << "; the unit restarts with address " << wanted.ipAddress << '\n';
      return kExitOk;
    case kUnitRefused:
      return Report(io, kExitRefused,
                    found.macAddress + " refused the change" +
                        (discovery.LastRefusal().empty() ? "" : ": " + discovery.LastRefusal()) +
                        ". Nothing was changed.");
    case kUnitNoAnswer:
      return Report(io, kExitNoThermometer,
                    found.macAddress + " at " + found.ipAddress +
                        " did not answer the new settings; it was not restarted.");
    case kUnitNotFound:
      return Report(io, kExitNoThermometer,
                    "No unit with MAC address " + wanted.macAddress + " answered the search.");
    case kUnitSettingsInvalid:
      return Report(io, kExitUsage, "The new settings are not well formed.");
    case kUnitNotAddressable:
      return Report(io, kExitNoThermometer,
                    found.macAddress + " answered with address " + found.ipAddress + " and mask " +
                        found.subnetMask +
                        ", which is no address of a single host; nothing was sent to it.");
    // Any other code is reported as a failed send.
    default:
      return Report(io, kExitNoThermometer,
                    "Sending the new settings to " + found.ipAddress + " failed.");
  }
}

void PrintUnits(const std::vector<UnitInfo>& units, bool json, std::ostream& out) {
  if (json) {
    // JSON output is one array with one object per unit, the objects separated by a comma and a
    // newline.
    out << '[';
    for (std::size_t i = 0; i < units.size(); ++i) {
      const UnitInfo& u = units[i];
      out << (i > 0 ? ",\n " : "")
          << JsonObject()
                 .Text("ip", u.ipAddress)
                 .Text("mac", u.macAddress)
                 .Text("mask", u.subnetMask)
                 .Text("gateway", u.gateway)
                 .Text("addressing", Addressing(u))
                 .Str();
    }
    out << "]\n";
    return;
  }
  for (const UnitInfo& u : units) {
    out << u.ipAddress << '\t' << u.macAddress << '\t' << u.subnetMask << '\t' << u.gateway << '\t'
        << Addressing(u) << '\n';
  }
}

}  // namespace

int RunDiscover(const Invocation& inv, CommandIo& io) {
  CUnitDiscovery discovery(AdaptersFor(inv), SystemUdp(), SystemClock());
  int exit = kExitOk;
  if (!Search(discovery, io, exit)) return exit;
  // Units found before a failed send are still listed.
  if (!discovery.Units().empty() || inv.json) PrintUnits(discovery.Units(), inv.json, io.out);
  const std::string problem = SearchProblem(discovery.LastSearch());
  // Any search problem gives kExitNoThermometer, even when units were listed before the send
  // failed.
  return problem.empty() ? kExitOk : Report(io, kExitNoThermometer, problem);
}

int RunSetIp(const Invocation& inv, CommandIo& io) {
  const std::vector<std::string>& args = inv.operands;
  // The operands are the MAC address, then the IP, mask and gateway in that order; names[] lines
  // up with args[1] to args[3].
  if (!addp::ParseMac(args[0])) {
    return Report(io, kExitUsage,
                  "\"" + args[0] +
                      "\" is not a MAC address such as "
                      "00:0A:B0:01:02:03");
  }
  const char* names[] = {"IP", "MASK", "GATEWAY"};
  for (int i = 1; i <= 3; ++i) {
    if (!addp::ParseDottedQuad(args[i])) {
      return Report(io, kExitUsage,
                    std::string(names[i - 1]) + " \"" + args[i] +
                        "\" is not a dotted quad such as 192.168.1.40");
    }
  }
  std::string password;
  int exit = kExitOk;
  if (!TakePassword(inv, io, password, exit)) return exit;
  const AdapterProvider adapters = AdaptersFor(inv);
  CUnitDiscovery discovery(adapters, SystemUdp(), SystemClock());
  if (!Search(discovery, io, exit)) return exit;
  const UnitInfo* found = discovery.FindUnit(args[0]);
  if (found == nullptr) {
    const SearchOutcome& outcome = discovery.LastSearch();
    // If the search ran to the end but this MAC address did not answer, the not-found message is
    // given. A socket failure instead reports why the search broke off.
    const bool searched = outcome.result == SearchResult::kUnitsFound ||
                          outcome.result == SearchResult::kNoneAnswered;
    return Report(io, kExitNoThermometer,
                  searched ? "No unit with MAC address " + args[0] + " answered the search."
                           : SearchProblem(outcome));
  }
  UnitInfo wanted = *found;
  wanted.ipAddress = args[1];
  wanted.subnetMask = args[2];
  wanted.gateway = args[3];
  // A unit that cannot be told apart from others gets nothing, whatever the settings.
  if (!CanBeAddressed(*found))
    return ReportChange(kUnitNotAddressable, discovery, *found, wanted, io);
  // The same adapter provider used for the search is asked again, so the settings checks see the
  // local networks.
  const std::vector<Adapter> local = adapters();
  if (const std::optional<std::string> refusal = RefusedIpSettings(wanted, *found, local)) {
    return Report(io, kExitOutOfRange, *refusal + " Nothing was sent.");
  }
  // Warnings are printed but neither stop the change nor alter the exit status.
  for (const std::string& warning : IpSettingsWarnings(wanted, local)) {
    Report(io, kExitOk, "warning: " + warning);
  }
  const UnitInfo before = *found;  // the table takes the new settings on success
  return ReportChange(discovery.SetIpSettings(wanted, password), discovery, before, wanted, io);
}

}  // namespace zemra::cli
