#include <algorithm>

#include "gateway/PollWorker.h"

namespace zemra::gateway {

namespace {

// Port n of a line named by its device is always that device.
class DeviceResolver final : public PortResolver {
 public:
  explicit DeviceResolver(std::string device) : device_(std::move(device)) {}
  std::string DevicePath(unsigned) override { return device_; }

 private:
  std::string device_;
};

std::unique_ptr<CQRVSerialPort> MakeSerialLink(const SerialLine& line) {
  if (line.device.empty()) return std::make_unique<CQRVSerialPort>();
  return std::make_unique<CQRVSerialPort>(EventPoster{}, SystemClock(), MakeTermiosBackend(),
                                          std::make_shared<DeviceResolver>(line.device),
                                          TrafficLog());
}

// The units of one line take turns: the unit due first goes next, and a unit whose time has
// come waits only for the exchange under way. No set frame and no store is ever sent: watching
// a line leaves its units as they were.
class SerialLineWorker final : public PollWorker {
 public:
  SerialLineWorker(PollScheduler& scheduler, SerialLine line, std::vector<ScheduledUnit> units)
      : scheduler_(scheduler),
        line_(std::move(line)),
        units_(std::move(units)),
        link_(MakeSerialLink(line_)) {
    for (ScheduledUnit& unit : units_) unit.poller = std::make_unique<UnitPoller>(*link_);
  }

  void Run() override {
    while (ScheduledUnit* unit = NextDue()) {
      if (!scheduler_.SleepUntil(unit->due)) break;
      const SteadyTime started = std::chrono::steady_clock::now();
      Serve(*unit);
      const SteadyTime ended = std::chrono::steady_clock::now();
      ++unit->polls;
      unit->due = ended + scheduler_.Plan().period;
      scheduler_.Tell([&](PollListener& l) { l.OnPollDone(unit->index, started, ended); });
    }
    if (lineOpen_) Ignore(link_->Close());
    scheduler_.WorkerFinished();
  }

 private:
  ScheduledUnit* NextDue() {
    const auto& count = scheduler_.Plan().pollsPerUnit;
    ScheduledUnit* next = nullptr;
    for (ScheduledUnit& unit : units_) {
      if (count && unit.polls >= *count) continue;
      if (next == nullptr || unit.due < next->due) next = &unit;
    }
    return next;
  }

  void Serve(ScheduledUnit& unit) {
    if (!lineOpen_ && !OpenLine(unit)) return;
    link_->SetUnitAddress(unit.location.address);
    if (!unit.online && !Reach(unit)) return;
    if (!PollOnce(scheduler_, unit, *link_)) DropLineIfFailed(unit);
  }

  bool OpenLine(ScheduledUnit& unit) {
    lineOpen_ = link_->OpenLine(line_.port, line_.baudIndex) == LinkResult::kOk;
    if (!lineOpen_) {
      GoOffline(scheduler_, unit, LinkResult::kIoFailed, LineProblem());
    }
    return lineOpen_;
  }

  std::string LineProblem() const {
    const std::string name =
        line_.device.empty() ? "COM" + std::to_string(line_.port) : line_.device;
    const std::string& cause = link_->SystemErrorText();
    return "the serial line " + name + " cannot be used" + (cause.empty() ? "" : ": " + cause);
  }

  // A unit not online yet, or lost: one probe, and on an answer who it is.
  bool Reach(ScheduledUnit& unit) {
    std::string answer;
    if (link_->QuickProbe(answer) != LinkResult::kOk) {
      lineOpen_ = false;
      Ignore(link_->Close());
      GoOffline(scheduler_, unit, LinkResult::kIoFailed, LineProblem());
      return false;
    }
    if (answer.find('*') == std::string::npos) {
      GoOffline(scheduler_, unit, LinkResult::kNoReply, "does not answer");
      return false;
    }
    return Introduce(scheduler_, unit, *link_);
  }

  // A poll that failed on the line itself (not on the unit) closes it, to be opened again.
  void DropLineIfFailed(ScheduledUnit&) {
    if (link_->IsOpen()) return;
    lineOpen_ = false;
  }

  PollScheduler& scheduler_;
  SerialLine line_;
  std::vector<ScheduledUnit> units_;
  std::unique_ptr<CQRVSerialPort> link_;
  bool lineOpen_ = false;
};

}  // namespace

std::unique_ptr<PollWorker> MakeSerialLineWorker(PollScheduler& scheduler, const SerialLine& line,
                                                 std::vector<ScheduledUnit> units) {
  return std::make_unique<SerialLineWorker>(scheduler, line, std::move(units));
}

}  // namespace zemra::gateway
