/*
 * Measures the gateway's publishing under load. It writes a broker configuration on a free
 * loopback port, starts simulators of up to 250 Ethernet units each and a mosquitto broker, then
 * runs the gateway twice through PublishFor: once with one unit, once with all of them. In each
 * run a libmosquitto subscriber thread records every reading's seq and arrival time per topic into
 * a mutex-guarded Arrivals. The gateway's CPU and peak memory are read from /proc before it is
 * stopped. Summarise turns each topic's arrivals into a median interval and a loss count for the
 * printed figures.
 */
#include "bench/PublishBench.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "bench/ChildProcess.h"
#include "bench/Figures.h"

// Passed to posix_spawnp so each spawned program inherits this process's environment.
extern char** environ;

namespace zemra::bench {

namespace {

using Clock = std::chrono::steady_clock;

// The broker's listener and the free-port probe both bind to this one loopback address.
constexpr const char* kBrokerAddress = "127.78.0.1";
// Units per simulator process, and also the span of one third octet in UnitAddress.
constexpr int kUnitsPerSimulator = 250;

// A program whose output goes to a file: the gateway and the broker talk all the time.
class LoggedProcess {
 public:
  // Spawns `program`, found on PATH, with stdout opened onto `log` (truncated, owner-only) and
  // stderr then duplicated onto it, so both streams land in the file. On failure pid_ is set to
  // -1, so Stop and the destructor do nothing.
  bool Start(const std::string& program, const std::vector<std::string>& args,
             const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const int spawned =
        posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) pid_ = -1;
    return spawned == 0;
  }
  ~LoggedProcess() { Stop(); }
  // SIGTERM, then a blocking wait, so the child is reaped before the next run. A second call
  // returns at once because pid_ has been reset.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

std::string UnitAddress(int unit) {
  return "127.0." + std::to_string(1 + unit / kUnitsPerSimulator) + "." +
         std::to_string(1 + unit % kUnitsPerSimulator);
}

// Lets the kernel choose the port. sin_port stays 0 from the value-initialisation, so bind assigns
// an unused port on the broker address. getsockname reads that port back, and the socket is closed
// so the broker can take it.
std::uint16_t FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  inet_pton(AF_INET, kBrokerAddress, &where.sin_addr);
  socklen_t size = sizeof where;
  bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where);
  getsockname(fd, reinterpret_cast<sockaddr*>(&where), &size);
  close(fd);
  return ntohs(where.sin_port);
}

// Every reading's arrival, per topic, as the subscriber saw them.
struct Arrivals {
  std::mutex mutex;
  std::map<std::string, std::vector<std::pair<long, double>>> byTopic;  // seq, seconds
  // Arrival times are seconds since this Arrivals was made, just before the subscriber connects.
  Clock::time_point start = Clock::now();
};

// Runs on the subscriber's loop thread. The seq is the number after the payload's first ':'; with
// no ':', find gives npos, which plus one wraps to 0, so the whole payload is parsed. Appends
// happen under the mutex because PublishFor copies the map from its own thread.
void OnMessage(mosquitto*, void* object, const mosquitto_message* message) {
  auto* arrivals = static_cast<Arrivals*>(object);
  const std::string payload(static_cast<const char*>(message->payload),
                            static_cast<std::size_t>(message->payloadlen));
  const long seq = std::atol(payload.c_str() + payload.find(':') + 1);
  const double at = std::chrono::duration<double>(Clock::now() - arrivals->start).count();
  std::lock_guard lock(arrivals->mutex);
  arrivals->byTopic[message->topic].emplace_back(seq, at);
}

// Subscribing inside the connect callback means a reconnect subscribes again. It uses QoS 1 on
// every unit's reading topic.
void OnConnect(mosquitto* handle, void*, int) {
  mosquitto_subscribe(handle, nullptr, "zemra/+/reading", 1);
}

// The figures of one unit's arrivals: its median time between readings and its missing seqs.
struct UnitFigures {
  double medianInterval = 0;
  long lost = 0;
};

// Keeps only the first arrival of each seq, since emplace ignores repeats, so QoS 1 duplicates
// count once, in seq order. Lost is the highest seq minus the distinct seqs seen: seqs 1, 2, 4
// give 4 - 3 = 1. Intervals run between consecutive received seqs, so a gap lengthens one interval
// instead of adding one.
UnitFigures Summarise(const std::vector<std::pair<long, double>>& arrivals) {
  std::map<long, double> first;
  for (const auto& [seq, at] : arrivals) first.emplace(seq, at);
  UnitFigures figures;
  figures.lost = first.empty() ? 0 : first.rbegin()->first - static_cast<long>(first.size());
  std::vector<double> intervals;
  for (auto it = first.begin(); std::next(it) != first.end() && it != first.end(); ++it) {
    intervals.push_back(std::next(it)->second - it->second);
  }
  figures.medianInterval = intervals.empty() ? 0 : Median(intervals);
  return figures;
}

struct GatewayUse {
  double cpuSeconds = 0;
  double rssMb = 0;
};

// Must run while the gateway is alive, because /proc/<pid> goes once it is reaped. The stat text
// is split after the last ')' so a process name containing spaces cannot shift the fields. That
// makes f[0] the state, and f[11] and f[12] the user and system times in clock ticks. VmHWM is the
// peak resident size in kB, here converted to MiB.
GatewayUse UseOf(pid_t pid) {
  GatewayUse use;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
  if (f.size() > 13) {
    use.cpuSeconds =
        (std::stod(f[11]) + std::stod(f[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) use.rssMb = std::stod(line.substr(6)) / 1024.0;
  }
  return use;
}

struct Run {
  std::map<std::string, std::vector<std::pair<long, double>>> arrivals;
  GatewayUse use;
  bool ok = false;
};

// Publishes `units` units for `seconds` and collects what arrived.
Run PublishFor(const PublishBenchSetup& setup, int units, int seconds, std::uint16_t port) {
  Run run;
  Arrivals arrivals;
  mosquitto* subscriber = mosquitto_new("bench-subscriber", true, &arrivals);
  mosquitto_connect_callback_set(subscriber, OnConnect);
  mosquitto_message_callback_set(subscriber, OnMessage);
  if (mosquitto_connect(subscriber, kBrokerAddress, port, 30) != MOSQ_ERR_SUCCESS ||
      mosquitto_loop_start(subscriber) != MOSQ_ERR_SUCCESS) {
    std::fprintf(stderr, "bench: publish: no subscriber\n");
    mosquitto_destroy(subscriber);
    return run;
  }
  // Gives the subscription time to take effect before the gateway publishes its first readings.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string unitsFile = setup.work + "/units" + std::to_string(units) + ".conf";
  {
    std::ofstream file(unitsFile);
    for (int unit = 0; unit < units; ++unit) file << "tcp " << UnitAddress(unit) << '\n';
  }
  LoggedProcess gateway;
  const std::string broker = std::string(kBrokerAddress) + ":" + std::to_string(port);
  run.ok = gateway.Start(setup.zemractl, {"publish", "--broker", broker, "--units", unitsFile},
                         setup.work + "/gateway" + std::to_string(units) + ".log");
  const auto started = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  run.use = UseOf(gateway.Pid());
  // Turns CPU seconds into a share of one core: 3 s of CPU over a 60 s run gives 0.05.
  run.use.cpuSeconds /= std::chrono::duration<double>(Clock::now() - started).count();
  gateway.Stop();  // SIGTERM: the gateway sends what it still holds, then ends
  // Leaves time for the gateway's last readings to pass through the broker to the subscriber
  // before it disconnects.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  mosquitto_disconnect(subscriber);
  // false: the disconnect above ends the network loop, so the thread is joined rather than
  // cancelled.
  mosquitto_loop_stop(subscriber, false);
  mosquitto_destroy(subscriber);
  // The lock orders this copy after any callback still holding the mutex.
  std::lock_guard lock(arrivals.mutex);
  run.arrivals = arrivals.byTopic;
  return run;
}

}  // namespace

bool RunPublishBench(const PublishBenchSetup& setup, std::FILE* out) {
  mosquitto_lib_init();
  const std::uint16_t port = FreePort();
  const std::string conf = setup.work + "/mosquitto.conf";
  // max_queued_messages is raised so the broker queues messages for the subscriber, rather than
  // dropping them, when the subscriber falls behind.
  std::ofstream(conf) << "user root\nlistener " << port << ' ' << kBrokerAddress
                      << "\nallow_anonymous true\nmax_queued_messages 1000000\n";
  LoggedProcess broker;
  std::vector<std::unique_ptr<ChildProcess>> sims;
  for (int first = 0; first < setup.units; first += kUnitsPerSimulator) {
    const int count = std::min(kUnitsPerSimulator, setup.units - first);
    auto sim = std::make_unique<ChildProcess>();
    std::string error;
    // Each simulator's units count their serial numbers up from a base of its own.
    const std::vector<std::string> args = {"--addp",          std::to_string(count),
                                           "--addp-first",    UnitAddress(first),
                                           "--serial-number", std::to_string(100000 + first)};
    if (!sim->Start(setup.sim, args, 0, count, error)) {
      std::fprintf(stderr, "bench: publish: %s\n", error.c_str());
      return false;
    }
    sims.push_back(std::move(sim));
  }
  // The broker starts after the simulators, then gets half a second to open its listener before
  // the first run.
  if (!broker.Start("mosquitto", {"-c", conf}, setup.work + "/mosquitto.log")) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  // One unit alone sets the cadence the scheduler keeps for a unit.
  const Run alone = PublishFor(setup, 1, 25, port);
  const Run all = PublishFor(setup, setup.units, setup.seconds, port);
  if (!alone.ok || !all.ok || alone.arrivals.empty()) return false;
  // The reference cadence is the median interval of the lone unit's only topic.
  const double reference = Summarise(alone.arrivals.begin()->second).medianInterval;
  double slowest = 0;
  long lost = 0;
  long readings = 0;
  for (const auto& [topic, arrivals] : all.arrivals) {
    const UnitFigures unit = Summarise(arrivals);
    slowest = std::max(slowest, unit.medianInterval);
    lost += unit.lost;
    readings += static_cast<long>(arrivals.size());
  }
  const std::string name = "publish.tcp_" + std::to_string(setup.units);
  // Counts the topics that delivered at least one reading.
  PrintFigure(out, name + ".units_heard", static_cast<double>(all.arrivals.size()));
  PrintFigure(out, name + ".readings", static_cast<double>(readings));
  PrintFigure(out, name + ".lost", static_cast<double>(lost));
  // Slowest unit's median over the lone unit's median: 1.0 s alone and a slowest 1.3 s give 1.3.
  // The figure is 0 when the lone run had too few readings for an interval.
  PrintFigure(out, name + ".cadence_ratio", reference > 0 ? slowest / reference : 0);
  PrintFigure(out, name + ".cpu_share", all.use.cpuSeconds);
  PrintFigure(out, name + ".rss_mb", all.use.rssMb);
  return true;
}

}  // namespace zemra::bench
