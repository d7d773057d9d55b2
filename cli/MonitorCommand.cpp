#include <string>

#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/MonitorOutput.h"
#include "gateway/UnitPoller.h"

namespace zemra::cli {

namespace {

// The window's poll timer: the next poll starts this long after the previous one ended.
constexpr std::uint32_t kPollPeriodMs = 2000;

MonitorFormat FormatOf(const Invocation& inv) {
  return inv.csv ? MonitorFormat::kCsv : inv.json ? MonitorFormat::kJson : MonitorFormat::kText;
}

MonitorUnit UnitOf(const ConnectionPlan& plan) {
  MonitorUnit unit;
  unit.ethernet = plan.ethernet;
  unit.address = plan.address;
  unit.ipAddress = plan.ipAddress;
  return unit;
}

}  // namespace

int RunMonitor(const Invocation& inv, Session& session, CommandIo& io) {
  if (const int opened = session.Open(io); opened != kExitOk) return opened;
  const MonitorFormat format = FormatOf(inv);
  MonitorUnit unit = UnitOf(session.Plan());
  // Each row names the unit by its serial number too; a unit that will not tell leaves it empty.
  std::int32_t serialNumber = 0;
  if (session.Link().ReadTSN(serialNumber) == LinkResult::kOk) unit.serialNumber = serialNumber;
  PrintMonitorHeader(format, io.out);
  gateway::UnitPoller poller(session.Link());
  gateway::UnitReading reading;
  int worst = kExitOk;
  for (long poll = 0; !inv.count || poll < *inv.count; ++poll) {
    if (poll > 0 && !io.interrupt.Sleep(kPollPeriodMs)) break;
    if (io.interrupt.Requested()) break;
    const LinkResult result = poller.Next(reading);
    if (IsConnectionLost(result)) return session.Fail(io, result);
    if (result != LinkResult::kOk) {
      // As in the window: a refused reading is reported and the next poll follows as usual.
      worst = session.Fail(io, result);
      continue;
    }
    PrintMonitorReading(unit, reading, format, io.out);
  }
  return worst;
}

}  // namespace zemra::cli
