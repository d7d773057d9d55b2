/*
 * Polls several units at once, serial bus addresses and Ethernet units together, through a gateway
 * scheduler, and prints each event as it arrives. PlanUnits builds the scheduler's plan and a
 * parallel MonitorUnit list in the same order. Because of that, the unit index the scheduler
 * passes to each MonitorPrinter callback indexes that list directly. RunMonitorMany checks the
 * serial device, prints any CSV header, then starts the scheduler. It waits until the scheduler
 * finishes or an interrupt arrives, and returns the worst exit status the printer recorded.
 */
#include <string>

#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/LinkErrors.h"
#include "cli/MonitorOutput.h"
#include "gateway/PollScheduler.h"
#include "lang/StringTable.h"

namespace zemra::cli {

namespace {

// The wait for the scheduler is split into steps of this length so that an interrupt request is
// checked between them.
constexpr std::uint32_t kInterruptCheckMs = 100;

// Prints what the scheduler tells, as it comes; the scheduler never calls two at once.
class MonitorPrinter final : public gateway::PollListener {
 public:
  MonitorPrinter(std::vector<MonitorUnit> units, MonitorFormat format, CommandIo& io)
      : units_(std::move(units)), format_(format), io_(io) {}

  void OnOnline(int unit, const gateway::UnitIdentity& identity) override {
    MonitorUnit& u = units_[static_cast<std::size_t>(unit)];
    if (identity.serialNumber) u.serialNumber = identity.serialNumber;
    // Only a unit that went offline earlier gets the "answers again" message. The size check
    // covers units that were never lost, for which wasLost_ has not grown yet.
    if (wasLost_.size() > static_cast<std::size_t>(unit) && wasLost_[unit]) {
      wasLost_[unit] = false;
      Report(io_, kExitOk, u.Name() + " answers again.");
    }
  }

  void OnOffline(int unit, LinkResult result, const std::string& why) override {
    if (wasLost_.size() <= static_cast<std::size_t>(unit)) wasLost_.resize(unit + 1, false);
    wasLost_[unit] = true;
    // Messages go out with kExitOk so that reporting does not set the exit status itself; worst_
    // keeps the largest status seen across all units.
    worst_ = std::max(worst_, ExitForLinkResult(result));
    Report(io_, kExitOk, units_[static_cast<std::size_t>(unit)].Name() + " " + why + ".");
  }

  void OnReading(int unit, const gateway::UnitReading& reading) override {
    PrintMonitorReading(units_[static_cast<std::size_t>(unit)], reading, format_, io_.out);
  }

  void OnRefused(int unit, LinkResult result, int messageNumber) override {
    worst_ = std::max(worst_, ExitForLinkResult(result));
    std::string message = units_[static_cast<std::size_t>(unit)].Name() + ": ";
    // A message number of zero or less has no text to look up, so a fixed sentence is used.
    message +=
        messageNumber > 0 ? std::string(StringText(messageNumber)) : "the unit refused a reading.";
    Report(io_, kExitOk, message);
  }

  int Worst() const { return worst_; }

 private:
  std::vector<MonitorUnit> units_;
  MonitorFormat format_;
  CommandIo& io_;
  std::vector<bool> wasLost_;
  int worst_ = kExitOk;
};

gateway::PollPlan PlanUnits(const Invocation& inv, const ConnectionPlan& plan,
                            std::vector<MonitorUnit>& units) {
  const ConnectionOptions& c = inv.connection;
  gateway::PollPlan poll;
  poll.pollsPerUnit = inv.count;
  if (!plan.ethernet) {
    poll.line = gateway::SerialLine{plan.port, plan.device, plan.baudIndex};
    // Without an --address list, the single address from the connection plan is polled.
    const std::vector<std::int32_t> addresses =
        c.addresses.empty() ? std::vector<std::int32_t>{plan.address} : c.addresses;
    for (const std::int32_t address : addresses) {
      poll.units.push_back({false, address, {}});
      units.push_back(MonitorUnit{false, address, {}, {}});
    }
  }
  for (const std::string& ip : c.ipAddresses) {
    poll.units.push_back({true, 0, ip});
    units.push_back(MonitorUnit{true, 0, ip, {}});
  }
  return poll;
}

}  // namespace

int RunMonitorMany(const Invocation& inv, const ConnectionPlan& plan, CommandIo& io) {
  if (!plan.ethernet && !plan.device.empty()) {
    if (const std::string problem = CheckSerialDevice(plan.device); !problem.empty()) {
      return Report(io, kExitUsage, problem);
    }
  }
  std::vector<MonitorUnit> units;
  gateway::PollPlan poll = PlanUnits(inv, plan, units);
  // The plan is empty only when it is an Ethernet plan with no IP address listed, because a serial
  // plan always adds at least one address.
  if (poll.units.empty()) {
    return Report(io, kExitUsage, "an address list needs a serial line: give --serial or --com");
  }
  const MonitorFormat format = inv.csv    ? MonitorFormat::kCsv
                               : inv.json ? MonitorFormat::kJson
                                          : MonitorFormat::kText;
  PrintMonitorHeader(format, io.out);
  MonitorPrinter printer(std::move(units), format, io);
  gateway::PollScheduler scheduler(std::move(poll), printer);
  scheduler.Start();
  while (!scheduler.WaitFinished(std::chrono::milliseconds(kInterruptCheckMs))) {
    if (io.interrupt.Requested()) break;
  }
  scheduler.Stop();
  return printer.Worst();
}

}  // namespace zemra::cli
