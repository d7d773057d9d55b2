/*
 * Turns the command line into an Invocation in two passes. Tokenize only sorts the arguments into
 * known options with their values and into operands. ParseCommandLine then takes the first operand
 * as the command, settles help and version, and checks the operand count against the command's
 * table entry. It applies each option in the order given, checking the option's scope against the
 * command before giving it meaning. CheckCombination runs last, on the finished Invocation, for
 * rules that involve several options. Every stage returns its first problem as text, and any
 * problem ends parsing with no Invocation.
 */
#include "cli/Options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "cli/CommandTable.h"

namespace zemra::cli {

namespace {

// The rates are listed in index order: --baud takes the index, --baud-rate takes the rate, and
// both store the index.
constexpr std::array<std::int32_t, 5> kBaudRates = {9600, 19200, 38400, 57600, 115200};

enum class Scope { kConnection, kAdapter, kCommand, kMeta };

// One row of kOptions: whether the option takes a value, and which rule decides the commands it
// may be used with.
struct OptionSpec {
  std::string_view name;
  bool takesValue;
  Scope scope;
  unsigned commandOption;  // for kCommand: the CommandOption bit
};

// Names are matched exactly, without the leading dashes. Several publish options share one
// CommandOption bit, so they are allowed or refused together.
constexpr OptionSpec kOptions[] = {
    {"serial", true, Scope::kConnection, 0},
    {"com", true, Scope::kConnection, 0},
    {"tcp", true, Scope::kConnection, 0},
    {"address", true, Scope::kConnection, 0},
    {"baud", true, Scope::kConnection, 0},
    {"baud-rate", true, Scope::kConnection, 0},
    {"data-folder", true, Scope::kConnection, 0},
    {"adapter", true, Scope::kAdapter, 0},
    {"json", false, Scope::kCommand, kOptionJson},
    {"csv", false, Scope::kCommand, kOptionCsv},
    {"count", true, Scope::kCommand, kOptionCount},
    {"verify", false, Scope::kCommand, kOptionVerify},
    {"password-file", true, Scope::kCommand, kOptionPasswordFile},
    {"from", true, Scope::kCommand, kOptionFrom},
    {"to", true, Scope::kCommand, kOptionTo},
    {"all-speeds", false, Scope::kCommand, kOptionAllSpeeds},
    {"broker", true, Scope::kCommand, kOptionPublish},
    {"prefix", true, Scope::kCommand, kOptionPublish},
    {"client-id", true, Scope::kCommand, kOptionPublish},
    {"username", true, Scope::kCommand, kOptionPublish},
    {"cafile", true, Scope::kCommand, kOptionPublish},
    {"queue", true, Scope::kCommand, kOptionPublish},
    {"units", true, Scope::kCommand, kOptionPublish},
    {"help", false, Scope::kMeta, 0},
    {"version", false, Scope::kMeta, 0},
};

const OptionSpec* FindOption(std::string_view name) {
  for (const OptionSpec& command : kOptions) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

struct GivenOption {
  const OptionSpec* command;
  std::string value;
};

// The arguments sorted into options and operands, before any meaning is given to them.
struct Tokens {
  std::vector<GivenOption> options;
  std::vector<std::string> operands;
  std::string error;
};

// Arguments such as -5 or -.5 count as operands, not options.
bool LooksLikeNegativeNumber(std::string_view arg) {
  return arg.size() > 1 && arg[0] == '-' &&
         (std::isdigit(static_cast<unsigned char>(arg[1])) || arg[1] == '.');
}

Tokens Tokenize(const std::vector<std::string>& args) {
  Tokens tokens;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Everything after -- is an operand, even if it starts with a dash.
    if (arg == "--") {
      tokens.operands.insert(tokens.operands.end(), args.begin() + i + 1, args.end());
      break;
    }
    // -h is the only single-dash option; any other argument of two or more characters that starts
    // with a single dash is an error.
    if (arg == "-h") {
      tokens.options.push_back({FindOption("help"), {}});
      continue;
    }
    if (arg.size() < 2 || arg[0] != '-' || LooksLikeNegativeNumber(arg)) {
      tokens.operands.push_back(arg);
      continue;
    }
    if (arg[1] != '-') {
      tokens.error = "unknown option " + arg;
      return tokens;
    }
    const std::size_t equals = arg.find('=');
    // For --count=3, equals is 7 and the name is the five characters from index 2, "count".
    // Without '=', the name runs to the end of the argument.
    const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
    const OptionSpec* command = FindOption(name);
    if (command == nullptr) {
      tokens.error = "unknown option --" + name;
      return tokens;
    }
    if (!command->takesValue && equals != std::string::npos) {
      tokens.error = "option --" + name + " takes no value";
      return tokens;
    }
    GivenOption given{command, {}};
    if (command->takesValue) {
      if (equals != std::string::npos) {
        given.value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        given.value = args[++i];
      } else {
        tokens.error = "option --" + name + " needs a value";
        return tokens;
      }
    }
    tokens.options.push_back(std::move(given));
  }
  return tokens;
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// Checks an option against the command it is given to.
std::string OptionNotFor(const OptionSpec& option, const CommandSpec& command) {
  bool allowed = false;
  switch (option.scope) {
    case Scope::kConnection:
      allowed = command.target == CommandTarget::kThermometer;
      break;
    case Scope::kAdapter:
      allowed = command.target == CommandTarget::kNetwork;
      break;
    case Scope::kCommand:
      allowed = (command.options & option.commandOption) != 0;
      break;
    case Scope::kMeta:
      allowed = true;
      break;
  }
  if (allowed) return {};
  return "option --" + std::string(option.name) + " does not apply to " + std::string(command.name);
}

std::string RangeError(std::string_view option, const std::string& value, std::string_view range) {
  return "--" + std::string(option) + " must be " + std::string(range) + ", not " + Quoted(value);
}

std::string ApplyTransport(ConnectionOptions& c, ConnectionOptions::Transport transport) {
  using T = ConnectionOptions::Transport;
  if (c.transport != T::kSettingsFile && c.transport != transport) {
    // Ethernet units beside a serial line: the line keeps the transport, the units their list.
    if ((c.transport == T::kTcp) != (transport == T::kTcp)) {
      c.serialAndTcp = true;
      if (transport != T::kTcp) c.transport = transport;
      return {};
    }
    return "give only one of --serial, --com and --tcp";
  }
  c.transport = transport;
  return {};
}

// "3" or "3,7,12"; a list names bus units, so 0 (every unit at once) has no place in it.
std::string ApplyAddresses(ConnectionOptions& c, const std::string& value) {
  std::vector<std::int32_t> addresses;
  std::size_t start = 0;
  // A comma switches to list rules: each part must be 1 to 254, while a single address may be 0 to
  // 254. An empty part, as in "3,,7", fails to parse.
  const bool list = value.find(',') != std::string::npos;
  for (;;) {
    const std::size_t comma = value.find(',', start);
    const std::string part =
        value.substr(start, comma == std::string::npos ? comma : comma - start);
    const auto n = ParseInteger(part);
    if (!n || *n < (list ? 1 : 0) || *n > 254) {
      return RangeError("address", value,
                        list ? "a list of unit addresses from 1 to 254, such as 3,7,12"
                             : "a unit address from 0 to 254");
    }
    addresses.push_back(static_cast<std::int32_t>(*n));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // address keeps the first entry, so a one-element list and a plain address give the same result.
  c.address = addresses.front();
  c.addresses = std::move(addresses);
  return {};
}

std::string ApplyConnectionOption(ConnectionOptions& c, std::string_view name,
                                  const std::string& value, bool& baudGivenTwice) {
  using T = ConnectionOptions::Transport;
  if (name == "serial") {
    if (value.empty()) return "--serial needs a device path";
    c.device = value;
    return ApplyTransport(c, T::kSerialDevice);
  }
  if (name == "com") {
    const auto n = ParseInteger(value);
    if (!n || *n < 1 || *n > 8) return RangeError(name, value, "a port number from 1 to 8");
    c.comPort = static_cast<int>(*n);
    return ApplyTransport(c, T::kComPort);
  }
  if (name == "tcp") {
    if (!ParseDottedQuad(value)) return RangeError(name, value, "an IPv4 address such as 10.0.0.5");
    // The first --tcp also fills ipAddress, and every --tcp is appended to ipAddresses.
    if (c.ipAddresses.empty()) c.ipAddress = value;
    c.ipAddresses.push_back(value);
    return ApplyTransport(c, T::kTcp);
  }
  if (name == "address") return ApplyAddresses(c, value);
  if (name == "baud" || name == "baud-rate") {
    // The flag is set when a baud index already exists, so --baud 1 --baud-rate 19200, or --baud
    // given twice, is caught. The message comes from CheckCombination, so a value error in any
    // option is reported first.
    baudGivenTwice = baudGivenTwice || c.baudIndex.has_value();
    const auto n = ParseInteger(value);
    if (name == "baud") {
      if (!n || *n < 0 || *n > 4) return RangeError(name, value, "an index from 0 to 4");
      c.baudIndex = static_cast<std::int32_t>(*n);
      return {};
    }
    // A rate maps to its position in kBaudRates, so 57600 gives index 3.
    const auto* rate = n ? std::find(kBaudRates.begin(), kBaudRates.end(), *n) : kBaudRates.end();
    if (rate == kBaudRates.end()) {
      return RangeError(name, value, "one of 9600, 19200, 38400, 57600 and 115200");
    }
    c.baudIndex = static_cast<std::int32_t>(rate - kBaudRates.begin());
    return {};
  }
  // Only data-folder reaches this point, because every other connection option is handled above.
  if (value.empty()) return "--data-folder needs a folder";
  c.dataFolder = value;
  return {};
}

std::string ApplyOption(Invocation& inv, const GivenOption& given, bool& baudGivenTwice) {
  const std::string_view name = given.command->name;
  switch (given.command->scope) {
    case Scope::kConnection:
      return ApplyConnectionOption(inv.connection, name, given.value, baudGivenTwice);
    case Scope::kAdapter: {
      const auto adapter = ParseAdapter(given.value);
      if (!adapter)
        return RangeError(name, given.value, "ADDRESS/MASK such as 127.0.0.1/255.0.0.0");
      inv.adapters.push_back(*adapter);
      return {};
    }
    case Scope::kCommand:
      // The publish options, and --password-file when the command is publish, are handed to the
      // publish parser instead of being stored here.
      if (given.command->commandOption == kOptionPublish ||
          (name == "password-file" && inv.command == "publish")) {
        return ApplyPublishOption(inv.publish, name, given.value);
      }
      if (name == "json") inv.json = true;
      if (name == "csv") inv.csv = true;
      if (name == "verify") inv.verify = true;
      if (name == "password-file") {
        if (given.value.empty()) return "--password-file needs a file";
        inv.passwordFile = given.value;
      }
      if (name == "all-speeds") inv.allSpeeds = true;
      if (name == "from" || name == "to") {
        const auto n = ParseInteger(given.value);
        if (!n || *n < 1 || *n > 254) return RangeError(name, given.value, "from 1 to 254");
        (name == "from" ? inv.from : inv.to) = static_cast<int>(*n);
      }
      if (name == "count") {
        const auto n = ParseInteger(given.value);
        // --count 0 is refused. Leaving count unset is what lets the monitor loop poll until it is
        // interrupted.
        if (!n || *n < 1) return RangeError(name, given.value, "a positive number of polls");
        inv.count = *n;
      }
      return {};
    case Scope::kMeta:
      return {};
  }
  return {};
}

std::string CheckOperands(const CommandSpec& command, std::size_t given) {
  // A command taking one to three operands accepts 1, 2 or 3. If it takes none, the message says
  // so; otherwise the message names the operands expected.
  if (given >= command.minOperands && given <= command.maxOperands) return {};
  const std::string name(command.name);
  if (command.maxOperands == 0) return name + " takes no arguments";
  if (given < command.minOperands) return name + " needs " + std::string(command.operands);
  return "too many arguments for " + name + " (it takes " + std::string(command.operands) + ")";
}

// Runs once all options are applied, so rules between options hold whatever order the options came
// in. The checks run in a fixed order and the first one that fails is reported.
std::string CheckCombination(const Invocation& inv, bool baudGivenTwice) {
  const ConnectionOptions& c = inv.connection;
  if (inv.csv && inv.json) return "give only one of --csv and --json";
  // Several units are allowed only with monitor and publish. For any other command, serial plus
  // TCP gets the single-transport message, and an address list or repeated --tcp gets this one.
  if (NamesSeveralUnits(c) && inv.command != "monitor" && inv.command != "publish") {
    if (c.serialAndTcp) return "give only one of --serial, --com and --tcp";
    return inv.command + " talks to one unit: an address list or --tcp given twice goes " +
           "only with monitor and publish";
  }
  if (inv.from && inv.to && *inv.from > *inv.to) return "--from must not be above --to";
  if (std::string error = CheckPublishOptions(inv.publish); !error.empty()) return error;
  if (baudGivenTwice) return "give only one of --baud and --baud-rate";
  // A baud rate beside --tcp is refused only when no serial line is given alongside it.
  if (c.transport == ConnectionOptions::Transport::kTcp && !c.serialAndTcp && c.baudIndex) {
    return "--baud and --baud-rate apply to a serial connection, not to --tcp";
  }
  return {};
}

// Gives every option its meaning for the command; the first problem found, if any.
std::string ApplyOptions(Invocation& inv, const CommandSpec& command,
                         const std::vector<GivenOption>& options) {
  bool baudGivenTwice = false;
  for (const GivenOption& given : options) {
    if (std::string error = OptionNotFor(*given.command, command); !error.empty()) return error;
    if (std::string error = ApplyOption(inv, given, baudGivenTwice); !error.empty()) return error;
  }
  return CheckCombination(inv, baudGivenTwice);
}

ParseResult Failure(std::string error) {
  return {std::nullopt, std::move(error)};
}

bool Given(const Tokens& tokens, std::string_view name) {
  return std::any_of(tokens.options.begin(), tokens.options.end(),
                     [name](const GivenOption& o) { return o.command->name == name; });
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  Tokens tokens = Tokenize(args);
  if (!tokens.error.empty()) return Failure(tokens.error);
  Invocation inv;
  std::vector<std::string>& operands = tokens.operands;
  if (!operands.empty()) {
    inv.command = operands.front();
    inv.operands.assign(operands.begin() + 1, operands.end());
  }
  // "help COMMAND" turns its operand into the command to describe, and --help anywhere asks for
  // help on the command given. --version applies only when neither help form is present, and it
  // skips every other check.
  if (inv.command == "help") {
    if (inv.operands.size() > 1) return Failure("help takes at most one COMMAND");
    inv.command = inv.operands.empty() ? std::string() : inv.operands.front();
    inv.operands.clear();
    inv.action = Invocation::Action::kHelp;
  } else if (Given(tokens, "help")) {
    inv.action = Invocation::Action::kHelp;
    inv.operands.clear();
  } else if (Given(tokens, "version")) {
    inv.action = Invocation::Action::kVersion;
    return {inv, {}};
  }
  if (inv.command.empty()) {
    // Help with no command is valid and gives the general help; any other invocation needs a
    // command.
    if (inv.action == Invocation::Action::kHelp) return {inv, {}};
    return Failure("no command given");
  }
  const CommandSpec* command = FindCommand(inv.command);
  if (command == nullptr) return Failure("unknown command " + Quoted(inv.command));
  // Help for a known command skips the operand and option-scope checks, though unknown options
  // were already refused by Tokenize.
  if (inv.action == Invocation::Action::kHelp) return {inv, {}};

  if (std::string error = CheckOperands(*command, inv.operands.size()); !error.empty()) {
    return Failure(error);
  }
  if (std::string error = ApplyOptions(inv, *command, tokens.options); !error.empty()) {
    return Failure(error);
  }
  return {inv, {}};
}

// Several units means more than one bus address, more than one --tcp, or a serial line together
// with TCP.
bool NamesSeveralUnits(const ConnectionOptions& c) {
  return c.addresses.size() > 1 || c.ipAddresses.size() > 1 || c.serialAndTcp;
}

std::optional<long> ParseInteger(const std::string& text) {
  // Leading whitespace is refused here because strtol would skip it. The end-pointer check refuses
  // trailing text and errno catches values outside long, so "12" and "-3" parse but " 12", "12x"
  // and "" do not.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> ParseDecimal(const std::string& text) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
  // Only plain decimal notation: no hexadecimal floats, infinities or NaNs.
  if (text.find_first_not_of("0123456789.+-eE") != std::string::npos) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::uint32_t> ParseDottedQuad(const std::string& text) {
  std::uint32_t address = 0;
  std::size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != '.') return std::nullopt;
      ++pos;
    }
    std::size_t digits = 0;
    unsigned value = 0;
    // Each part has at most three digits, and leading zeros are allowed. "010" reads as 10, while
    // "1234.0.0.1" fails because the fourth digit is not a dot.
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && digits < 3) {
      value = value * 10 + static_cast<unsigned>(text[pos] - '0');
      ++pos;
      ++digits;
    }
    if (digits == 0 || value > 255) return std::nullopt;
    address = (address << 8) | value;
  }
  // Any text after the fourth part, as in "1.2.3.4.5", makes the whole address invalid.
  if (pos != text.size()) return std::nullopt;
  return address;
}

std::optional<AdapterOption> ParseAdapter(const std::string& text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const auto address = ParseDottedQuad(text.substr(0, slash));
  const auto mask = ParseDottedQuad(text.substr(slash + 1));
  if (!address || !mask) return std::nullopt;
  return AdapterOption{*address, *mask};
}

}  // namespace zemra::cli
