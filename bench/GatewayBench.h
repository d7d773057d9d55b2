#pragma once

#include <cstdio>
#include <string>

namespace zemra::bench {

// The programs the gateway benchmarks run as children.
struct GatewayPrograms {
  std::string sim;   // zemrasim
  std::string line;  // zemra_bench_line
};

// A bus scan of addresses 1 to 254 at 9600 baud through the paced line, against zemrasim's bus
// of three units: wall time, its floor (every wait the scan asks for, plus the wire time beyond
// them), their ratio, and the whole scan's time. Figures "scan.serial_9600.*".
bool RunScanBench(const GatewayPrograms& programs, const std::string& workFolder, int repeats,
                  std::FILE* out);

// 100 Ethernet units on loopback watched at once for `seconds`: the longest time between two
// poll starts of a unit over the period plus that poll's floor, and CPU time over wall time.
// Figures "monitor.tcp_100.*".
bool RunMonitorBench(const GatewayPrograms& programs, int seconds, std::FILE* out);

}  // namespace zemra::bench
