// zemra_bench_window: starts the window program as zemranet does and, at the end of the main
// window's first paint, prints the time on the steady clock and the resident memory, then
// ends. zemra_bench starts it and takes the start-up time from its own clock at the spawn.
// With --stall it runs the window against a unit instead and measures how long its thread was
// kept from a 10 ms timer (StallProbe.h).
//
// Usage: zemra_bench_window DATA_FOLDER/
//        zemra_bench_window --stall waiting|poll DATA_FOLDER/
//        zemra_bench_window --stall read DATA_FOLDER/ DEVICE BAUD
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FirstPaintWatch.h"
#include "StallProbe.h"
#include "app/CQorvelControllerApp.h"
#include "ui/CQorvelControllerDlg.h"
#include "widgets/ScriptedPrompts.h"

namespace {

struct Memory {
  long residentKib = -1;  // VmRSS
  long peakKib = -1;      // VmHWM
};

// Both read from one look at /proc/self/status, so that they describe the same moment.
Memory ReadMemory() {
  Memory memory;
  std::ifstream status("/proc/self/status");
  std::string line;
  const auto field = [&line](const char* name, long& value) {
    const std::string key = std::string(name) + ":";
    if (line.rfind(key, 0) == 0) value = std::strtol(line.c_str() + key.size(), nullptr, 10);
  };
  while (std::getline(status, line)) {
    field("VmRSS", memory.residentKib);
    field("VmHWM", memory.peakKib);
  }
  return memory;
}

long long SteadyNanoseconds() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr const char* kUsage =
    "usage: zemra_bench_window DATA_FOLDER/\n"
    "       zemra_bench_window --stall waiting|poll DATA_FOLDER/\n"
    "       zemra_bench_window --stall read DATA_FOLDER/ DEVICE BAUD\n";

// "--stall MODE FOLDER [DEVICE BAUD]"; false when the arguments are not that.
bool ParseStallRun(int argc, char** argv, zemra::bench::StallRun& run) {
  using Mode = zemra::bench::StallRun::Mode;
  if (argc < 4 || std::string(argv[1]) != "--stall") return false;
  const std::string mode = argv[2];
  run.dataFolder = argv[3];
  run.moduleFolder = QString::fromUtf8(ZEMRA_PROGRAM_DIR);
  if (mode == "waiting" || mode == "poll") {
    run.mode = mode == "poll" ? Mode::kPoll : Mode::kWaiting;
    return argc == 4;
  }
  if (mode != "read" || argc != 6) return false;
  run.mode = Mode::kRead;
  run.device = argv[4];
  run.baudRate = static_cast<unsigned>(std::strtoul(argv[5], nullptr, 10));
  return run.baudRate > 0;
}

}  // namespace

int main(int argc, char** argv) {
  zemra::bench::StallRun stall;
  const bool stallRun = ParseStallRun(argc, argv, stall);
  if (!stallRun && argc != 2) {
    std::fputs(kUsage, stderr);
    return 64;
  }
  QApplication application(argc, argv);
  if (stallRun) return zemra::bench::RunStallProbe(stall);
  const std::string dataFolder = argv[1];
  // Whatever the start-up asks never waits for a user.
  zemra::ScriptedPrompts prompts;
  zemra::AppOptions options;
  options.prompts = &prompts;
  options.moduleFolders = {QString::fromUtf8(ZEMRA_PROGRAM_DIR)};
  options.dataFolder = dataFolder;
  bool painted = false;
  options.run = [&painted, &prompts](zemra::CQorvelControllerDlg& window) {
    zemra::bench::FirstPaintWatch watch(&window, [&painted, &prompts] {
      const long long at = SteadyNanoseconds();
      const Memory memory = ReadMemory();
      // A prompt shown on the way would have held a user's start-up until answered.
      std::printf("painted_ns %lld\nrss_kib %ld\npeak_rss_kib %ld\nprompts %zu\n", at,
                  memory.residentKib, memory.peakKib, prompts.shown().size());
      std::fflush(stdout);
      painted = true;
      QCoreApplication::exit(0);
    });
    // A window that never paints must not hold the benchmark up.
    QTimer::singleShot(30000, [] { QCoreApplication::exit(1); });
    return window.DoModal();
  };
  zemra::CQorvelControllerApp app(std::move(options));
  app.InitInstance();
  if (!painted) {
    std::fputs("zemra_bench_window: the window never painted\n", stderr);
    for (const auto& shown : prompts.shown()) {
      std::fprintf(stderr, "zemra_bench_window: it said: %s\n", shown.text.toUtf8().constData());
    }
  }
  return painted ? 0 : 1;
}
