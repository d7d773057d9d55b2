/*
 * Times the window program's start-up. Each repeat makes a fresh data folder pointed at a silent
 * loopback address, runs the probe on it, and adds its report values to Figures under the "window"
 * prefix. The figures are printed once, after every repeat has succeeded; any failure stops the
 * repeats and returns false without printing.
 */
#include "bench/WindowBench.h"

#include <cstdlib>
#include <string>

#include "bench/ChildProcess.h"
#include "bench/Figures.h"
#include "bench/WindowFolder.h"

namespace zemra::bench {

namespace {

constexpr int kProbeTimeoutMs = 60000;

bool MeasureOnce(const std::string& probePath, const std::string& folder, Figures& figures) {
  if (!MakeWindowDataFolder(folder, NowhereSettings())) {
    std::fprintf(stderr, "bench: window: cannot make %s\n", folder.c_str());
    return false;
  }
  ChildProcess probe;
  std::string error;
  // Waits for the four report lines read below, for at most a minute.
  if (!probe.Start(probePath, {folder + "/"}, 4, 0, error, kProbeTimeoutMs)) {
    std::fprintf(stderr, "bench: window: %s\n", error.c_str());
    return false;
  }
  double paintedNs = 0;
  double rss = 0;
  double peak = 0;
  double prompts = 0;
  if (!ProbeValue(probe, "painted_ns", paintedNs) || !ProbeValue(probe, "rss_kib", rss) ||
      !ProbeValue(probe, "peak_rss_kib", peak) || !ProbeValue(probe, "prompts", prompts)) {
    std::fputs("bench: window: the probe's report is incomplete\n", stderr);
    return false;
  }
  // Both times are in nanoseconds, so a paint at 1.25e9 after a spawn at 1.0e9 gives 250 ms.
  figures.Add("first_paint_ms", (paintedNs - static_cast<double>(probe.SpawnedAtNs())) / 1e6);
  figures.Add("rss_kib", rss);
  figures.Add("peak_rss_kib", peak);
  figures.Add("prompts_before_paint", prompts, Figures::Reduce::kMaximum);
  return true;
}

}  // namespace

bool RunWindowBench(const WindowPrograms& programs, const std::string& workFolder, int repeats,
                    std::FILE* out) {
  const std::string& probe = programs.probe;
  if (probe.empty()) {
    std::fputs("bench: window: the window program is not built here; no start-up figures\n",
               stderr);
    return true;
  }
  // No display inside the namespace; the offscreen platform paints all the same.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Figures figures("window");
  for (int run = 0; run < repeats; ++run) {
    if (!MeasureOnce(probe, workFolder + "/window" + std::to_string(run), figures)) return false;
  }
  figures.Print(out);
  return true;
}

}  // namespace zemra::bench
