#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/PublishEvents.h"
#include "cli/UnitWatcher.h"
#include "files/FileLayer.h"
#include "gateway/MqttPublisher.h"
#include "gateway/Topics.h"
#include "gateway/UnitsFile.h"

namespace zemra::cli {

namespace {

// On Ctrl-C the readings still queued get this long to reach the broker.
constexpr std::chrono::seconds kDrainOnStop{3};

// Ends the units' polling when the user interrupts or the broker turned the gateway away.
class GatewayStop final : public Interrupt {
 public:
  explicit GatewayStop(Interrupt& user) : user_(user) {}

  bool Requested() override { return stopped_ || user_.Requested(); }
  bool Sleep(std::uint32_t ms) override {
    std::unique_lock lock(mutex_);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!Requested() && std::chrono::steady_clock::now() < until) {
      // The user's interrupt does not wake this wait: look at it every 100 ms.
      changed_.wait_until(
          lock, std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(100)));
    }
    return !Requested();
  }
  void Stop() {
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  Interrupt& user_;
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
};

struct UnitList {
  std::vector<ConnectionPlan> plans;
  std::vector<std::string> labels;
  int exit = kExitOk;
  std::string problem;
};

ConnectionPlan PlanFor(const gateway::UnitAddress& unit) {
  ConnectionPlan plan;
  plan.ethernet = unit.ethernet;
  plan.ipAddress = unit.ipAddress;
  plan.device = unit.device;
  plan.address = unit.busAddress;
  if (unit.baudIndex) plan.baudIndex = *unit.baudIndex;
  return plan;
}

UnitList FromUnitsFile(const std::string& path) {
  const FileContents contents = ReadFileHead(path, 1 << 20);
  if (contents.error) return {{}, {}, kExitFileError, contents.error->Description()};
  gateway::UnitsFileParse parsed = gateway::ParseUnitsFile(contents.bytes, path);
  if (!parsed.problems.empty()) {
    std::string problem;
    for (const std::string& line : parsed.problems) problem += (problem.empty() ? "" : "\n") + line;
    return {{}, {}, kExitUsage, problem + "\nNo unit was started."};
  }
  UnitList list;
  for (const gateway::UnitAddress& unit : parsed.units) {
    list.plans.push_back(PlanFor(unit));
    list.labels.push_back(gateway::UnitLabel(unit));
  }
  return list;
}

std::string LabelOf(const ConnectionPlan& plan) {
  if (plan.ethernet) return plan.ipAddress;
  return "address " + std::to_string(plan.address) + " on " +
         (plan.device.empty() ? "COM" + std::to_string(plan.port) : plan.device);
}

UnitList FromCommandLine(const Invocation& inv) {
  const ConnectionOptions& c = inv.connection;
  if (inv.publish.unitsFile) {
    if (c.transport != ConnectionOptions::Transport::kSettingsFile || c.address) {
      return {{}, {}, kExitUsage, "give the units either in --units FILE or on the command line"};
    }
    return FromUnitsFile(*inv.publish.unitsFile);
  }
  UnitList list;
  if (c.transport == ConnectionOptions::Transport::kTcp) {
    for (const std::string& ip : c.ipAddresses) {
      ConnectionPlan plan;
      plan.ethernet = true;
      plan.ipAddress = ip;
      list.plans.push_back(plan);
    }
  } else {
    const PlanResult planned = PlanConnection(c);
    if (!planned.plan) return {{}, {}, planned.exit, planned.message};
    list.plans.push_back(*planned.plan);
  }
  for (std::size_t i = 0; i < list.plans.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (list.plans[i] == list.plans[j]) {
        return {{}, {}, kExitUsage, LabelOf(list.plans[i]) + " is given twice"};
      }
    }
    list.labels.push_back(LabelOf(list.plans[i]));
  }
  return list;
}

// Several units on one serial line take turns on it; this gateway polls each line as one unit.
std::string SharedLineProblem(const std::vector<ConnectionPlan>& plans) {
  for (std::size_t i = 0; i < plans.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (!plans[i].ethernet && !plans[j].ethernet && plans[i].device == plans[j].device &&
          plans[i].port == plans[j].port) {
        return "units " + LabelOf(plans[j]) + " and " + LabelOf(plans[i]) +
               " share a serial line; publish polls one unit per serial line";
      }
    }
  }
  return {};
}

std::string DefaultClientId() {
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  std::string id = "zemractl-";
  for (const char c : std::string(host)) {
    id += gateway::ClientIdProblem(std::string(1, c)).empty() ? c : '-';
  }
  return id;
}

struct Credentials {
  std::optional<std::string> password;
  std::string problem;
};

// The password is the file's first line, so that it never shows in the process list.
Credentials ReadPassword(const PublishOptions& options) {
  if (!options.passwordFile) return {};
  const FileContents contents = ReadFileHead(*options.passwordFile, 4096);
  if (contents.error) return {std::nullopt, contents.error->Description()};
  std::string password = contents.bytes.substr(0, contents.bytes.find('\n'));
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return {password, {}};
}

gateway::PublisherSettings SettingsFor(const PublishOptions& options, const Credentials& login) {
  gateway::PublisherSettings settings;
  gateway::MqttSettings& broker = settings.broker;
  broker.host = options.brokerHost;
  broker.port = options.brokerPort;
  broker.clientId = options.clientId.value_or(DefaultClientId());
  broker.username = options.username;
  broker.password = login.password;
  broker.caFile = options.caFile;
  const std::string status = gateway::GatewayStatusTopic(options.prefix, broker.clientId);
  broker.will = {status, "offline"};
  settings.online = {status, "online"};
  settings.queueLimit = options.queueLimit;
  return settings;
}

}  // namespace

int RunPublish(const Invocation& inv, CommandIo& io) {
  const UnitList units = FromCommandLine(inv);
  if (units.plans.empty()) return Report(io, units.exit, units.problem);
  if (std::string problem = SharedLineProblem(units.plans); !problem.empty()) {
    return Report(io, kExitUsage, problem);
  }
  const Credentials login = ReadPassword(inv.publish);
  if (!login.problem.empty()) return Report(io, kExitFileError, login.problem);

  std::mutex sayMutex;
  auto say = [&](const std::string& line) {
    std::lock_guard lock(sayMutex);
    Report(io, kExitOk, line);
  };
  gateway::MqttPublisher publisher(SettingsFor(inv.publish, login), say);
  if (std::string problem = publisher.Start(); !problem.empty()) {
    return Report(io, kExitFileError, problem);
  }
  PublishEvents events(publisher, inv.publish.prefix, units.labels, say);
  GatewayStop stop(io.interrupt);
  std::vector<std::unique_ptr<UnitWatcher>> pollers;
  for (std::size_t i = 0; i < units.plans.size(); ++i) {
    pollers.push_back(
        std::make_unique<UnitWatcher>(static_cast<int>(i), units.plans[i], events, stop));
    pollers.back()->Start();
  }
  while (!publisher.Fatal() && io.interrupt.Sleep(200)) {
  }
  stop.Stop();
  for (auto& poller : pollers) poller->Join();
  if (const auto fatal = publisher.Fatal()) {
    publisher.Stop();
    return Report(io, kExitBrokerRefused, *fatal);
  }
  publisher.Stop(kDrainOnStop);
  return kExitOk;
}

}  // namespace zemra::cli
