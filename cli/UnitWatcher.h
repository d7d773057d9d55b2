#pragma once

#include <string>
#include <thread>

#include "cli/Interrupt.h"
#include "cli/Session.h"
#include "gateway/UnitEvents.h"

namespace zemra::cli {

// Watches one unit on a thread of its own, the way the window watches its thermometer: it
// connects, identifies the unit and reads its configuration, then polls (a full poll, ten quick
// ones, a full one again) two seconds apart. A unit that stops answering is reported once and
// tried again every two seconds; when it answers again it is identified anew.
class UnitWatcher {
 public:
  UnitWatcher(int index, ConnectionPlan plan, gateway::UnitEvents& events, Interrupt& stop);
  ~UnitWatcher();
  UnitWatcher(const UnitWatcher&) = delete;
  UnitWatcher& operator=(const UnitWatcher&) = delete;

  void Start();
  // Waits for the thread, which ends after the exchange under way once `stop` is requested.
  void Join();

 private:
  void Run();
  bool Connect(Session& session, std::string& why);
  bool Identify(Session& session, gateway::UnitDescription& unit, std::string& why);
  std::string PollUntilLost(Session& session, gateway::UnitDescription& unit);

  int index_;
  ConnectionPlan plan_;
  gateway::UnitEvents& events_;
  Interrupt& stop_;
  std::thread thread_;
};

}  // namespace zemra::cli
