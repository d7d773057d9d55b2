/*
 * Runs `publish`: builds the units and their labels from a units file or from the connection
 * options, lets PublishPolling plan them, reads the broker password from a file, then starts an
 * MqttPublisher whose last will marks the gateway offline. PublishEvents links polling to the
 * publisher until Ctrl-C or a fatal broker problem; polling stops first, then the publisher,
 * draining its queue only on a normal stop.
 */
#include <unistd.h>

#include <memory>
#include <mutex>

#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/PublishEvents.h"
#include "cli/PublishPolling.h"
#include "files/FileLayer.h"
#include "gateway/MqttPublisher.h"
#include "gateway/Topics.h"
#include "gateway/UnitsFile.h"

namespace zemra::cli {

namespace {

// On Ctrl-C the readings still queued get this long to reach the broker.
constexpr std::chrono::seconds kDrainOnStop{3};

// `plans` and `labels` run in parallel; RunPublish takes an empty `plans` as failure and reports
// `exit` and `problem`.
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
  // Without a baud index in the file the plan keeps its own default.
  if (unit.baudIndex) plan.baudIndex = *unit.baudIndex;
  return plan;
}

UnitList FromUnitsFile(const std::string& path) {
  // At most 1 << 20 bytes (1 MiB) of the file are read.
  const FileContents contents = ReadFileHead(path, 1 << 20);
  if (contents.error) return {{}, {}, kExitFileError, contents.error->Description()};
  gateway::UnitsFileParse parsed = gateway::ParseUnitsFile(contents.bytes, path);
  if (!parsed.problems.empty()) {
    std::string problem;
    // Every problem is joined, one per line, and then "No unit was started." is added.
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
    // A units file excludes any transport option and --address.
    if (c.transport != ConnectionOptions::Transport::kSettingsFile || c.address) {
      return {{}, {}, kExitUsage, "give the units either in --units FILE or on the command line"};
    }
    return FromUnitsFile(*inv.publish.unitsFile);
  }
  const PlanResult planned = PlanConnection(c);
  if (!planned.plan) return {{}, {}, planned.exit, planned.message};
  UnitList list;
  const ConnectionPlan& line = *planned.plan;
  // For an Ethernet plan the line itself adds nothing; every TCP unit comes from `ipAddresses`
  // below.
  if (!line.ethernet) {
    // --address 3,7,12: every unit on the line; one address (or none): that one.
    const std::vector<std::int32_t> addresses =
        c.addresses.empty() ? std::vector<std::int32_t>{line.address} : c.addresses;
    for (const std::int32_t address : addresses) {
      ConnectionPlan plan = line;
      plan.address = address;
      list.plans.push_back(plan);
    }
  }
  for (const std::string& ip : c.ipAddresses) {
    ConnectionPlan plan;
    plan.ethernet = true;
    plan.ipAddress = ip;
    list.plans.push_back(plan);
  }
  // Each plan is compared with all earlier ones; the first repeat ends the whole list with a usage
  // error.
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

std::string DefaultClientId() {
  char host[256] = {};
  // Leaving the last byte of the zeroed buffer untouched keeps the name terminated even if
  // truncated; on failure the ID is just "zemractl-".
  gethostname(host, sizeof host - 1);
  std::string id = "zemractl-";
  for (const char c : std::string(host)) {
    // Each host-name character that ClientIdProblem rejects on its own becomes '-'.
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
  // Without a newline the whole content is the password; a trailing '\r' from CRLF files is
  // dropped, and an empty file gives an empty password.
  std::string password = contents.bytes.substr(0, contents.bytes.find('\n'));
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return {password, {}};
}

gateway::PublisherSettings SettingsFor(const PublishOptions& options, const Credentials& login) {
  gateway::PublisherSettings settings;
  gateway::MqttSettings& broker = settings.broker;
  broker.host = options.brokerHost;
  broker.port = options.brokerPort;
  // value_or's argument is evaluated eagerly, so DefaultClientId runs even when --client-id is
  // given.
  broker.clientId = options.clientId.value_or(DefaultClientId());
  broker.username = options.username;
  broker.password = login.password;
  broker.caFile = options.caFile;
  const std::string status = gateway::GatewayStatusTopic(options.prefix, broker.clientId);
  // The broker publishes "offline" on the status topic if the connection is lost; "online" on the
  // same topic is sent through `settings.online`.
  broker.will = {status, "offline"};
  settings.online = {status, "online"};
  settings.queueLimit = options.queueLimit;
  return settings;
}

}  // namespace

int RunPublish(const Invocation& inv, CommandIo& io) {
  const UnitList units = FromCommandLine(inv);
  if (units.plans.empty()) return Report(io, units.exit, units.problem);
  PublishPolling polling;
  // Planning and the password come before the broker connection, so these problems are reported
  // without any network use.
  if (std::string problem = polling.Plan(units.plans, units.labels); !problem.empty()) {
    return Report(io, kExitUsage, problem);
  }
  const Credentials login = ReadPassword(inv.publish);
  if (!login.problem.empty()) return Report(io, kExitFileError, login.problem);

  std::mutex sayMutex;
  // The lock lets only one Report at a time write, so lines from the publisher and from the events
  // do not interleave.
  auto say = [&](const std::string& line) {
    std::lock_guard lock(sayMutex);
    Report(io, kExitOk, line);
  };
  gateway::MqttPublisher publisher(SettingsFor(inv.publish, login), say);
  if (std::string problem = publisher.Start(); !problem.empty()) {
    return Report(io, kExitFileError, problem);
  }
  PublishEvents events(publisher, inv.publish.prefix, units.labels, say);
  polling.Start(events);
  // Checks every 200 ms until the publisher reports a fatal problem or the interrupt ends the
  // sleep.
  while (!publisher.Fatal() && io.interrupt.Sleep(200)) {
  }
  polling.Stop();
  if (const auto fatal = publisher.Fatal()) {
    // A fatal broker problem stops the publisher without the drain, since the queue cannot reach
    // the broker.
    publisher.Stop();
    return Report(io, kExitBrokerRefused, *fatal);
  }
  publisher.Stop(kDrainOnStop);
  return kExitOk;
}

}  // namespace zemra::cli
