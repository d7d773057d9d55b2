#pragma once

#include <cstdio>
#include <string>

namespace zemra::bench {

struct PublishBenchSetup {
  std::string sim;       // zemrasim
  std::string zemractl;  // the gateway
  std::string work;      // a folder for the broker's files and the units file
  int units = 500;
  int seconds = 60;
};

// `zemractl publish` of many Ethernet units of zemrasim to a real mosquitto, with a subscriber
// that checks every reading arrives: publish.tcp_N.cadence_ratio (the slowest unit's median time
// between readings over that of one unit published alone), .lost (gaps in the units' "seq"),
// .readings, .cpu_share and .rss_mb of the gateway.
bool RunPublishBench(const PublishBenchSetup& setup, std::FILE* out);

}  // namespace zemra::bench
