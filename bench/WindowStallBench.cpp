// The window kept from its timers: the stall probe's runs, with the programs they run against.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ChildProcess.h"
#include "bench/Figures.h"
#include "bench/WindowBench.h"
#include "bench/WindowFolder.h"

namespace zemra::bench {

namespace {

// Three connection attempts on a silent line take about half a minute, ten polls about 25 s.
constexpr int kStallTimeoutMs = 200000;
constexpr std::uint32_t kReadBaudRate = 9600;
constexpr int kBaudIndex9600 = 0;  // the first line speed of the link's table
const char* const kPollAddress = "127.77.0.2";

// COM1 at 9600, one unit at address 1: what the probe's serial line is reached as.
CommsSettings SerialSettings() {
  CommsSettings settings;
  settings.UseTcpMode = false;
  settings.SerialPort = 1;
  settings.SerialAddress = 1;
  settings.SerialBaudRate = kBaudIndex9600;
  return settings;
}

CommsSettings TcpSettings() {
  CommsSettings settings;
  settings.UseTcpMode = true;
  settings.IpAddress = kPollAddress;
  return settings;
}

// Starts the probe with `args` after the data folder and waits for its `lines` report lines.
bool RunProbe(const std::string& probePath, const std::string& mode, const std::string& folder,
              const CommsSettings& settings, const std::vector<std::string>& extra, int lines,
              ChildProcess& probe) {
  if (!MakeWindowDataFolder(folder, settings)) {
    std::fprintf(stderr, "bench: window %s: cannot make %s\n", mode.c_str(), folder.c_str());
    return false;
  }
  std::vector<std::string> args = {"--stall", mode, folder + "/"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::string error;
  if (!probe.Start(probePath, args, lines, 0, error, kStallTimeoutMs)) {
    std::fprintf(stderr, "bench: window %s: %s\n", mode.c_str(), error.c_str());
    return false;
  }
  // The whole report as a note: when the longest gap came, and what else the probe counted.
  std::string report;
  for (const std::string& line : probe.OutputLines()) report += (report.empty() ? "" : ", ") + line;
  std::fprintf(stderr, "bench: window %s: %s\n", mode.c_str(), report.c_str());
  return true;
}

// "max_stall_ms" of the probe's report, as the worst of the runs, and the CPU time the window's
// thread used within that gap (the most of any run's).
bool AddStall(const ChildProcess& probe, const std::string& name, Figures& figures) {
  double stall = 0;
  double cpu = 0;
  if (!ProbeValue(probe, "max_stall_ms", stall) || !ProbeValue(probe, "max_stall_cpu_ms", cpu))
    return false;
  figures.Add(name + ".max_stall_ms", stall, Figures::Reduce::kMaximum);
  figures.Add(name + ".max_stall_cpu_ms", cpu, Figures::Reduce::kMaximum);
  return true;
}

bool MeasureWaiting(const WindowPrograms& programs, const std::string& folder, Figures& figures) {
  ChildProcess probe;
  return RunProbe(programs.probe, "waiting", folder, SerialSettings(), {}, 5, probe) &&
         AddStall(probe, "serial_waiting", figures);
}

bool MeasurePolls(const WindowPrograms& programs, const std::string& folder, Figures& figures) {
  ChildProcess sim;
  std::string error;
  if (!sim.Start(programs.sim, {"--tcp", kPollAddress}, 0, 1, error)) {
    std::fprintf(stderr, "bench: window poll: %s\n", error.c_str());
    return false;
  }
  ChildProcess probe;
  return RunProbe(programs.probe, "poll", folder, TcpSettings(), {}, 5, probe) &&
         AddStall(probe, "poll", figures);
}

bool MeasureRead(const WindowPrograms& programs, const std::string& folder, Figures& figures) {
  ChildProcess sim;
  ChildProcess line;
  std::string error;
  const std::string baud = std::to_string(kReadBaudRate);
  bool started = sim.Start(programs.sim, {"--pty", folder + ".pty"}, 1, 0, error) &&
                 line.Start(programs.line, {sim.OutputLines().front(), baud}, 1, 0, error);
  if (!started) {
    std::fprintf(stderr, "bench: window read: %s\n", error.c_str());
    return false;
  }
  ChildProcess probe;
  const std::vector<std::string> device = {line.OutputLines().front(), baud};
  if (!RunProbe(programs.probe, "read", folder, SerialSettings(), device, 10, probe) ||
      !AddStall(probe, "read_config", figures)) {
    return false;
  }
  double wall = 0;
  double floor = 0;
  double beyond = 0;
  if (!ProbeValue(probe, "read_wall_ms", wall) || !ProbeValue(probe, "read_floor_ms", floor) ||
      !ProbeValue(probe, "read_wire_beyond_waits_ms", beyond)) {
    return false;
  }
  figures.Add("read_config.ratio", wall / floor);
  figures.Add("read_config.wall_ms", wall);
  figures.Add("read_config.floor_ms", floor);
  figures.Add("read_config.wire_beyond_waits_ms", beyond);
  return true;
}

}  // namespace

bool RunWindowStallBench(const WindowPrograms& programs, const std::string& workFolder, int repeats,
                         std::FILE* out) {
  if (programs.probe.empty()) {
    std::fputs("bench: window: the window program is not built here; no stall figures\n", stderr);
    return true;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Figures figures("window");
  bool ok = true;
  // Each run takes half a minute: fewer repeats, and the worst stall of them is reported.
  const int runs = std::max(1, (repeats + 1) / 2);
  for (int run = 0; run < runs; ++run) {
    const std::string base = workFolder + "/stall" + std::to_string(run);
    ok = MeasureWaiting(programs, base + "waiting", figures) && ok;
    ok = MeasurePolls(programs, base + "poll", figures) && ok;
    ok = MeasureRead(programs, base + "read", figures) && ok;
  }
  figures.Print(out);
  return ok;
}

}  // namespace zemra::bench
