/*
 * Watches one unit on its own thread. Each round of Run makes a fresh Session, opens it,
 * identifies the unit by its identity line, serial number and configuration, then polls until the
 * link is lost or a stop is requested. Results go to the shared UnitEvents: OnOnline after each
 * identification, OnReading after each good poll, and OnOffline once for each new failure reason.
 * Connect and Identify write to throwaway streams and keep only the error text, flattened by
 * OneLine, as the reason. The stop Interrupt is checked between exchanges, and its Sleep cuts the
 * waits short.
 */
#include "cli/UnitWatcher.h"

#include <ctime>
#include <sstream>

#include "cli/ConfigMapping.h"
#include "cli/ExitStatus.h"
#include "link/Information.h"

namespace zemra::cli {

namespace {

// The window's poll timer and connect timer: both 2 s after the previous attempt ended.
constexpr std::uint32_t kPollPeriodMs = 2000;
constexpr std::uint32_t kRetryPeriodMs = 2000;
// cycle counts the quick polls made since the last full poll. When it reaches 10 the next poll is
// a full one. PollUntilLost starts cycle at this value, so its first poll is a full poll.
constexpr int kQuickPollsPerCycle = 10;

// A reported message as one line: without the program's name before each line.
std::string OneLine(const std::string& reported) {
  // Example: "zemractl: cannot open\nzemractl: port busy\n" becomes "cannot open port busy". The
  // empty part after the trailing newline adds nothing.
  constexpr std::string_view kName = "zemractl: ";
  std::string line;
  std::size_t start = 0;
  while (start < reported.size()) {
    std::size_t end = reported.find('\n', start);
    if (end == std::string::npos) end = reported.size();
    std::string_view part(reported.data() + start, end - start);
    // The name is stripped only where it starts a line. The same text elsewhere in a line is kept.
    if (part.substr(0, kName.size()) == kName) part.remove_prefix(kName.size());
    if (!part.empty()) line.append(line.empty() ? "" : " ").append(part);
    // At the last line, end equals the size, so start moves past it and the loop ends.
    start = end + 1;
  }
  return line;
}

// The exchanges of one poll, as the window makes them. False with the link's result when the
// unit is lost; a refused reading is skipped, as the window skips it.
LinkResult PollOnce(CQRVSerialPort& link, int& cycle, gateway::LiveReading& r,
                    std::string& information) {
  // The reads are chained, so the first failure skips the rest and is returned.
  LinkResult result = LinkResult::kOk;
  if (cycle < kQuickPollsPerCycle) {
    result = link.ReadHTP(r.temperature);
    if (result == LinkResult::kOk) result = link.ReadIAC(r.internalTemperature);
    std::int32_t control = 0;
    // ANC is read only as part of the exchange. Its value is dropped.
    if (result == LinkResult::kOk) result = link.ReadANC(control);
    if (result == LinkResult::kOk) result = link.ReadFLG(r.flags);
    // cycle advances only when all four reads succeed. A failed quick round stays quick on the
    // next attempt.
    if (result == LinkResult::kOk) ++cycle;
  } else {
    std::string label;
    std::int32_t timeFunction = 0;
    OutputData output;
    // A full poll fills information, flags and both temperatures. Label, time function and output
    // are read and then dropped.
    result = link.Poll(information, label, timeFunction, output, r.flags, r.temperature,
                       r.internalTemperature);
    if (result == LinkResult::kOk) cycle = 0;
  }
  if (result != LinkResult::kOk) return result;
  bool laser = r.laser;
  // A failed laser read keeps the previous laser state and does not fail the poll.
  if (link.ReadLSR(laser) == LinkResult::kOk) r.laser = laser;
  std::int32_t internal = 0;
  // This second internal-temperature read has its value and result discarded.
  Ignore(link.ReadIAC(internal));
  return LinkResult::kOk;
}

}  // namespace

UnitWatcher::UnitWatcher(int index, ConnectionPlan plan, gateway::UnitEvents& events,
                         Interrupt& stop)
    : index_(index), plan_(std::move(plan)), events_(events), stop_(stop) {}

UnitWatcher::~UnitWatcher() {
  Join();
}

void UnitWatcher::Start() {
  thread_ = std::thread(&UnitWatcher::Run, this);
}

void UnitWatcher::Join() {
  if (thread_.joinable()) thread_.join();
}

void UnitWatcher::Run() {
  // reported is cleared on each successful identification. A later loss is then reported even if
  // its reason matches an earlier one.
  std::string reported;  // the last reason given, so a silent unit is reported once
  while (!stop_.Requested()) {
    std::string why;
    Session session(plan_);
    gateway::UnitDescription unit;
    if (Connect(session, why) && Identify(session, unit, why)) {
      reported.clear();
      events_.OnOnline(index_, unit);
      why = PollUntilLost(session, unit);
    }
    // A stop ends the loop without an offline report.
    if (stop_.Requested()) break;
    // Repeated failures with the same reason are reported only once.
    if (why != reported) events_.OnOffline(index_, why);
    reported = why;
    // A false return from Sleep ends the loop instead of retrying.
    if (!stop_.Sleep(kRetryPeriodMs)) break;
  }
}

bool UnitWatcher::Connect(Session& session, std::string& why) {
  std::ostringstream out;
  std::ostringstream err;
  // Open's messages land in local streams. Only the error text is kept, as the reason.
  CommandIo io{out, err, stop_};
  if (session.Open(io) == kExitOk) return true;
  why = OneLine(err.str());
  return false;
}

bool UnitWatcher::Identify(Session& session, gateway::UnitDescription& id, std::string& why) {
  CQRVSerialPort& link = session.Link();
  std::int32_t serial = 0;
  Configuration config;
  LinkResult result = link.ReadIdentityLine(id.identityLine);
  if (result == LinkResult::kOk) result = link.ReadTSN(serial);
  if (result == LinkResult::kOk) result = link.ReadConfiguration(config, id.record);
  if (result != LinkResult::kOk) {
    std::ostringstream out;
    std::ostringstream err;
    CommandIo io{out, err, stop_};
    // Fail writes the failure's description to err. OneLine then turns it into the reason.
    session.Fail(io, result);
    why = OneLine(err.str());
    return false;
  }
  // The unit flag is copied from the record before the configuration text is composed from both.
  config.units = id.record.fahrenheit;
  id.serialNumber = std::to_string(serial);
  id.configuration = ComposeConnectedConfigFile(config, id.record);
  id.ethernet = plan_.ethernet;
  id.ipAddress = plan_.ipAddress;
  id.busAddress = plan_.address;
  // Without a device path, the line is named COMn after the planned port number.
  id.line = plan_.device.empty() ? "COM" + std::to_string(plan_.port) : plan_.device;
  return true;
}

std::string UnitWatcher::PollUntilLost(Session& session, gateway::UnitDescription& unit) {
  int cycle = kQuickPollsPerCycle;
  gateway::LiveReading reading;
  reading.fahrenheit = unit.record.fahrenheit != 0;
  for (bool first = true; !stop_.Requested(); first = false) {
    // The first poll happens at once. Every later poll waits 2 s, or ends the loop if Sleep
    // returns false.
    if (!first && !stop_.Sleep(kPollPeriodMs)) break;
    std::string information;
    const LinkResult result = PollOnce(session.Link(), cycle, reading, information);
    if (IsConnectionLost(result)) return "the unit does not answer";
    // Any other failed poll skips this round's reading but keeps the connection.
    if (result != LinkResult::kOk) continue;
    // Information comes back only from full polls. If the parsed record differs from the one
    // identified, the unit is read again and reported online again. If that read fails, its reason
    // ends the polling.
    if (!information.empty() && ParseInformation(information) != unit.record) {
      // Its unit or range changed: identify it again, so its info follows.
      std::string why;
      if (!Identify(session, unit, why)) return why;
      events_.OnOnline(index_, unit);
      reading.fahrenheit = unit.record.fahrenheit != 0;
    }
    reading.when = std::time(nullptr);
    events_.OnReading(index_, reading);
  }
  return {};
}

}  // namespace zemra::cli
