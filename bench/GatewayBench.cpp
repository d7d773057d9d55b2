#include "bench/GatewayBench.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "bench/ChildProcess.h"
#include "bench/CountingClock.h"
#include "bench/CountingSerialBackend.h"
#include "bench/Figures.h"
#include "bench/SequencePlan.h"
#include "gateway/PollScheduler.h"
#include "link/BusScan.h"
#include "link/CQRVSerialPort.h"

namespace zemra::bench {

namespace {

constexpr double kBitsPerByte = 10.0;
constexpr std::uint32_t kScanBaud = 9600;
constexpr int kAt9600 = 0;
constexpr std::uint32_t kSerialReplyWait = 100;
constexpr std::size_t kProbeFrameBytes = 4;
constexpr const char* kBusUnits = "3:ratio,100:single,200:neither";
constexpr int kTcpUnits = 100;
constexpr const char* kFirstTcpUnit = "127.78.0.1";

// One scan of the whole line; false when it did not find the bus's three units.
bool MeasureScan(const std::string& device, const std::string& workFolder, Figures& figures) {
  CountingClock clock;
  auto bytes = std::make_shared<LineBytes>();
  auto backend = std::make_unique<CountingSerialBackend>(MakeTermiosBackend(), bytes, &clock);
  CQRVSerialPort link(EventPoster{}, clock, std::move(backend),
                      std::make_shared<FixedPortResolver>(device),
                      TrafficLog(workFolder + "/scan.log"));
  ScanRequest request;
  request.baudIndices = {kAt9600};
  const Stopwatch watch;
  const ScanOutcome outcome = ScanBus(link, request);
  const double wall = watch.WallMs();
  const double cpu = watch.CpuMs();
  const double msPerByte = kBitsPerByte * 1000.0 / kScanBaud;
  double wire = 0;
  double beyond = 0;
  double floor = LineFloorMs(clock.Waits(), *bytes, msPerByte, wire, beyond);
  // A probe that nothing answered waits out a read's reply time, which the clock does not see:
  // the scan waits in the timed read itself, so that it ends at an answer's ETX.
  int silent = 0;
  for (const ExchangeBytes& exchange : bytes->exchanges) {
    if (exchange.written == kProbeFrameBytes && exchange.read == 0) ++silent;
  }
  floor += static_cast<double>(silent) * kSerialReplyWait;
  figures.Add("ratio", wall / floor);
  figures.Add("wall_ms", wall);
  figures.Add("floor_ms", floor);
  figures.Add("wire_ms", wire);
  figures.Add("cpu_share", cpu / wall);
  figures.Add("units", static_cast<double>(outcome.units.size()), Figures::Reduce::kMinimum);
  return outcome.units.size() == 3 && !outcome.lineFailed;
}

// Every poll of every unit: when it started and what its floor is.
class CadenceRecord final : public gateway::PollListener {
 public:
  void OnReading(int unit, const gateway::UnitReading& reading) override {
    lastFull_[unit] = reading.fullPoll;
  }
  void OnPollDone(int unit, gateway::SteadyTime started, gateway::SteadyTime) override {
    polls_[unit].push_back({started, lastFull_[unit]});
  }
  // The longest start-to-start time of a unit over the period plus the earlier poll's floor.
  // A unit's first poll (its connection and identification too) is not a poll's cadence.
  double WorstRatio(double periodMs, int& polls) const {
    const double quick =
        static_cast<double>(QuickPollPlan(true, kTypeSingleWavelength, false).WaitMs());
    const double full = static_cast<double>(FullPollPlan(true).WaitMs());
    double worst = 0;
    polls = 0;
    for (const auto& [unit, list] : polls_) {
      polls += static_cast<int>(list.size());
      for (std::size_t i = 2; i < list.size(); ++i) {
        const double gap =
            std::chrono::duration<double, std::milli>(list[i].started - list[i - 1].started)
                .count();
        worst = std::max(worst, gap / (periodMs + (list[i - 1].full ? full : quick)));
      }
    }
    return worst;
  }

 private:
  struct Poll {
    gateway::SteadyTime started;
    bool full;
  };
  std::map<int, bool> lastFull_;
  std::map<int, std::vector<Poll>> polls_;
};

}  // namespace

bool RunScanBench(const GatewayPrograms& programs, const std::string& workFolder, int repeats,
                  std::FILE* out) {
  ChildProcess sim;
  ChildProcess line;
  std::string error;
  bool started =
      sim.Start(programs.sim, {"--pty", workFolder + "/bus", "--units", kBusUnits}, 1, 0, error);
  if (started) {
    started = line.Start(programs.line, {sim.OutputLines().front(), std::to_string(kScanBaud)}, 1,
                         0, error);
  }
  if (!started) {
    std::fprintf(stderr, "bench: scan: %s\n", error.c_str());
    return false;
  }
  Figures figures("scan.serial_9600");
  bool ok = true;
  // Each scan is half a minute: fewer runs than the link's sequences get.
  for (int run = 0; run < std::max(1, (repeats + 1) / 2); ++run) {
    ok = MeasureScan(line.OutputLines().front(), workFolder, figures) && ok;
  }
  figures.Print(out);
  return ok;
}

bool RunMonitorBench(const GatewayPrograms& programs, int seconds, std::FILE* out) {
  ChildProcess sim;
  std::string error;
  if (!sim.Start(programs.sim,
                 {"--tcp-units", std::to_string(kTcpUnits), "--tcp-first", kFirstTcpUnit}, 0,
                 kTcpUnits, error)) {
    std::fprintf(stderr, "bench: monitor: %s\n", error.c_str());
    return false;
  }
  gateway::PollPlan plan;
  for (int i = 0; i < kTcpUnits; ++i) {
    const std::string address =
        "127.78." + std::to_string((1 + i) / 256) + "." + std::to_string((1 + i) % 256);
    plan.units.push_back({true, 0, address});
  }
  CadenceRecord record;
  const Stopwatch watch;
  {
    gateway::PollScheduler scheduler(plan, record);
    scheduler.Start();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    scheduler.Stop();
  }
  const double wall = watch.WallMs();
  const double cpu = watch.CpuMs();
  int polls = 0;
  const double ratio = record.WorstRatio(static_cast<double>(plan.period.count()), polls);
  PrintFigure(out, "monitor.tcp_100.cadence_ratio", ratio);
  PrintFigure(out, "monitor.tcp_100.cpu_share", cpu / wall);
  PrintFigure(out, "monitor.tcp_100.polls", polls);
  return polls > 0;
}

}  // namespace zemra::bench
