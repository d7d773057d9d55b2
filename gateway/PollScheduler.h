#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gateway/UnitPoller.h"
#include "link/BusScan.h"
#include "link/Configuration.h"
#include "link/ParameterTypes.h"

// Several units watched at once: the units on one serial line take turns on it, Ethernet units
// are polled side by side, each over its own connection. Each unit gets the window's poll
// pattern and period. What happens is told to a PollListener; nothing is printed or stored here,
// so the command-line monitor and a publisher can both sit on top.

namespace zemra::gateway {

using SteadyTime = std::chrono::steady_clock::time_point;

// Where one unit is: an address on the plan's serial line, or an Ethernet unit's IP address.
struct UnitLocation {
  bool ethernet = false;
  std::int32_t address = 0;  // serial: the bus address (0: the one unit of a one-to-one line)
  std::string ipAddress;     // Ethernet: the unit's address; TCP port 2101

  // "address 3" or "192.168.1.40", as a user names the unit.
  std::string Name() const;
};

// The serial line the plan's serial units share.
struct SerialLine {
  std::uint16_t port = 1;  // n of COMn
  std::string device;      // a device path; empty: COMn through the system's resolver
  std::int32_t baudIndex = 3;
};

// Who a unit is, as it told when it came online (link/BusScan.h).
using zemra::UnitIdentity;

// Told of everything that happens to the units. Calls come from the scheduler's threads, but
// never two at once, so a listener needs no lock of its own. `unit` indexes the plan's units.
// Keep the calls short: a unit's line waits for them.
class PollListener {
 public:
  virtual ~PollListener() = default;
  // Just before OnOnline, when the plan reads configurations: the unit's whole configuration as
  // read, with the record (kind, range, unit) it was read with.
  virtual void OnConfiguration(int /*unit*/, const Configuration&, const Thermometer&) {}
  // The unit answers (first contact, or back after it went offline), with who it is.
  virtual void OnOnline(int /*unit*/, const UnitIdentity&) {}
  // The unit stopped answering (or never did): told once, until it is back.
  virtual void OnOffline(int /*unit*/, LinkResult /*result*/, const std::string& /*why*/) {}
  virtual void OnReading(int /*unit*/, const UnitReading&) {}
  // A poll that the unit refused (an error reply): the unit stays online, polling goes on.
  virtual void OnRefused(int /*unit*/, LinkResult /*result*/, int /*messageNumber*/) {}
  // Every poll and retry, for timing: when it started and ended.
  virtual void OnPollDone(int /*unit*/, SteadyTime /*started*/, SteadyTime /*ended*/) {}
};

struct PollPlan {
  std::optional<SerialLine> line;  // needed when a unit is not Ethernet
  std::vector<UnitLocation> units;
  std::chrono::milliseconds period{2000};  // from the end of a unit's poll to its next start
  std::optional<long> pollsPerUnit;        // stop a unit after this many polls and retries
  // Also read each unit's whole configuration (read frames only, never a set frame) when it
  // comes online, and again when a full poll shows its kind, range or unit changed; each time
  // it is told online anew. A unit that does not tell its serial number and its configuration
  // then stays offline and is tried again at its next turn.
  bool readConfiguration = false;
};

class PollWorker;

// Runs a plan on threads of its own: one per serial line, one per Ethernet unit.
class PollScheduler {
 public:
  PollScheduler(PollPlan plan, PollListener& listener);
  ~PollScheduler();  // stops and joins
  PollScheduler(const PollScheduler&) = delete;
  PollScheduler& operator=(const PollScheduler&) = delete;

  void Start();
  // Each line ends after the poll under way; returns once every thread has ended.
  void Stop();
  // True once every unit has made pollsPerUnit polls (never without a count).
  bool Finished();
  // Waits up to `timeout` for Finished(); true when it is.
  bool WaitFinished(std::chrono::milliseconds timeout);

  const PollPlan& Plan() const { return plan_; }

  // --- For the workers ---
  // Sleeps until `until` or Stop(); false once stopping.
  bool SleepUntil(SteadyTime until);
  bool Stopping();
  void WorkerFinished();
  // Runs a listener call under the one lock that keeps them apart.
  template <typename Call>
  void Tell(Call call) {
    std::lock_guard lock(tellMutex_);
    call(listener_);
  }

 private:
  PollPlan plan_;
  PollListener& listener_;
  std::mutex tellMutex_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  int running_ = 0;
  std::vector<std::unique_ptr<PollWorker>> workers_;
  std::vector<std::thread> threads_;
};

}  // namespace zemra::gateway
