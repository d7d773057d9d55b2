/*
 * Entry point of the command-line tool: it parses the arguments, answers help and version itself,
 * and hands discover, set-ip and publish to their own runners. Every other command runs against a
 * thermometer connection planned from the invocation. Commands found in the local runner table get
 * one Session on that plan, while scan and a monitor of several units take the plan directly.
 */
#include "cli/Cli.h"

#include "cli/CommandTable.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Help.h"
#include "cli/Options.h"
#include "cli/Session.h"

namespace zemra::cli {

namespace {

using ThermometerCommand = int (*)(const Invocation&, Session&, CommandIo&);

// Maps a name to its runner by a linear scan of a static table; names not listed, scan among them,
// yield null.
ThermometerCommand ThermometerCommandFor(const std::string& name) {
  struct Entry {
    std::string_view name;
    ThermometerCommand run;
  };
  static constexpr Entry kEntries[] = {
      {"identify", RunIdentify},
      {"read-config", RunReadConfig},
      {"write-config", RunWriteConfig},
      {"diff", RunDiff},
      {"monitor", RunMonitor},
      {"get", RunGet},
      {"set", RunSet},
      {"store", RunStore},
  };
  for (const Entry& entry : kEntries) {
    if (entry.name == name) return entry.run;
  }
  return nullptr;
}

// Prints a command's own help when the named command is in the table; an empty or unknown name
// falls back to the overview.
int ShowHelp(const Invocation& inv, CommandIo& io) {
  const CommandSpec* command = inv.command.empty() ? nullptr : FindCommand(inv.command);
  io.out << (command ? CommandHelp(*command) : OverviewHelp());
  io.out.flush();
  return kExitOk;
}

// The connection is planned first, so a bad connection fails with its own exit status before any
// command starts; scan and several-unit monitor work from the plan, every other command from one
// Session on it.
int RunThermometerCommand(const Invocation& inv, ThermometerCommand run, CommandIo& io) {
  const PlanResult planned = PlanConnection(inv.connection);
  if (!planned.plan) return Report(io, planned.exit, planned.message);
  if (inv.command == "scan") return RunScan(inv, *planned.plan, io);
  if (inv.command == "monitor" && NamesSeveralUnits(inv.connection)) {
    return RunMonitorMany(inv, *planned.plan, io);
  }
  Session session(*planned.plan);
  return run(inv, session, io);
}

}  // namespace

int RunCli(const std::vector<std::string>& args, CommandIo& io) {
  const ParseResult parsed = ParseCommandLine(args);
  if (!parsed.invocation) {
    // The command the user meant, if the line names one, for a pointed hint.
    std::string command;
    // Takes the first argument that names a command, so a line that failed to parse for any reason
    // still points at that command's usage.
    for (const std::string& arg : args) {
      if (FindCommand(arg) != nullptr) {
        command = arg;
        break;
      }
    }
    return Report(io, kExitUsage, parsed.error + "\n" + UsageHint(command));
  }
  const Invocation& inv = *parsed.invocation;
  switch (inv.action) {
    case Invocation::Action::kHelp:
      return ShowHelp(inv, io);
    case Invocation::Action::kVersion:
      io.out << VersionText() << std::flush;
      return kExitOk;
    case Invocation::Action::kRun:
      break;
  }
  // These three need no single thermometer connection and return before the runner lookup.
  if (inv.command == "discover") return RunDiscover(inv, io);
  if (inv.command == "set-ip") return RunSetIp(inv, io);
  if (inv.command == "publish") return RunPublish(inv, io);
  const ThermometerCommand run = ThermometerCommandFor(inv.command);
  // Scan is the one name let through with a null runner; RunThermometerCommand dispatches it
  // before it would ever call run.
  if (run == nullptr && inv.command != "scan")
    return Report(io, kExitUsage, "unknown command \"" + inv.command + "\"");
  return RunThermometerCommand(inv, run, io);
}

}  // namespace zemra::cli
