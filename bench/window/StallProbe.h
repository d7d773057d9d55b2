#pragma once

#include <QString>
#include <string>

namespace zemra::bench {

// What the stall probe runs the window through, with the window's own timers and link worker:
// - kWaiting: a serial line where no unit answers (a pty the probe holds and never reads), for
//   three connection attempts;
// - kPoll: ten polls of the unit the data folder's settings name (zemrasim over loopback TCP),
//   once connected, with the program's own link;
// - kRead: once connected to `device` at `baudRate`, a whole read started by F5.
struct StallRun {
  enum class Mode { kWaiting, kPoll, kRead };
  Mode mode = Mode::kWaiting;
  std::string dataFolder;  // ends in '/'
  std::string device;      // kRead
  unsigned baudRate = 9600;
  QString moduleFolder;
};

// Runs the window offscreen until the run is done and prints "name value" lines: max_stall_ms
// (the longest gap between ticks of a 10 ms timer on the window's thread while the run was
// measured), with when it ended (max_stall_at_ms) and the thread's CPU time within it
// (max_stall_cpu_ms), ticks, and what the mode counts (attempts, polls; for the read its wall time, and
// the waits and wire time its floor is made of). 0 when done, 1 when the window never got there.
int RunStallProbe(const StallRun& run);

}  // namespace zemra::bench
