#pragma once

#include <cstdio>
#include <string>

namespace zemra::bench {

// The programs the window's figures need: the probe, the simulator and the paced line.
struct WindowPrograms {
  std::string probe;
  std::string sim;
  std::string line;
};

// Starts the window probe (the window program's start-up with a watch on its first paint)
// `repeats` times and prints the time from the start of the process to the end of the main
// window's first paint, and the resident memory at that moment. With no probe built (no Qt,
// or no window yet) it says so on standard error and prints no figure.
bool RunWindowBench(const WindowPrograms& programs, const std::string& workFolder, int repeats,
                    std::FILE* out);

// The window kept from its timers: the longest gap between ticks of a 10 ms timer on its
// thread while it waits for a serial unit that is not there (three connection attempts), while
// it polls zemrasim over loopback TCP (ten polls), and during a whole read at 9600 baud on the
// paced line, with that read's wall time against its floor. Each run is the real window with its
// own timers and link worker.
bool RunWindowStallBench(const WindowPrograms& programs, const std::string& workFolder, int repeats,
                         std::FILE* out);

}  // namespace zemra::bench
