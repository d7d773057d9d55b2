/*
 * Applies the options of the publish command one at a time, then checks them as a whole.
 * `ApplyPublishOption` takes one option name and its value, stores the result in `PublishOptions`,
 * and returns either an error message or an empty string. `CheckPublishOptions` is meant to run
 * after every option has been applied. It checks the prefix and client id through the gateway's
 * rules, and checks that `--password-file` comes with `--username`. Any name not matched earlier
 * is taken as the units file.
 */
#include "cli/Options.h"
#include "gateway/Topics.h"

namespace zemra::cli {

namespace {

// On failure this returns before changing `options`, so a bad value leaves the earlier host and
// port as they were.
std::string Broker(PublishOptions& options, const std::string& value) {
  const std::string problem =
      "--broker must be HOST or HOST:PORT (PORT from 1 to 65535), not \"" + value + "\"";
  std::string host = value;
  std::string port;
  if (!value.empty() && value.front() == '[') {
    // An IPv6 address in brackets, as in a URL: [::1]:1883.
    const std::size_t close = value.find(']');
    if (close == std::string::npos) return problem;
    // For "[::1]:1883" the bracket closes at index 4, giving host "::1" and rest ":1883". For "[]"
    // the host is empty and is refused further down.
    host = value.substr(1, close - 1);
    const std::string rest = value.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return problem;
    if (!rest.empty()) port = rest.substr(1);
    // A lone ":" after the bracket would leave the port empty and skip the number check, so it is
    // refused here.
    if (rest == ":") return problem;
  } else if (const std::size_t colon = value.rfind(':'); colon != std::string::npos) {
    // "a:b:c" has its first and last colons at different places, so it is refused rather than
    // split at the last one.
    if (value.find(':') != colon) return problem;  // an IPv6 address needs its brackets
    host = value.substr(0, colon);
    port = value.substr(colon + 1);
    if (port.empty()) return problem;
  }
  if (host.empty()) return problem;
  // Without a port, `brokerPort` keeps whatever value it already had.
  if (!port.empty()) {
    const auto number = ParseInteger(port);
    // The range is checked before the cast, so a value such as 70000 is refused instead of
    // wrapping into 16 bits.
    if (!number || *number < 1 || *number > 65535) return problem;
    options.brokerPort = static_cast<std::uint16_t>(*number);
  }
  options.brokerHost = host;
  return {};
}

std::string NotEmpty(std::optional<std::string>& field, std::string_view name,
                     const std::string& value, std::string_view what) {
  // An empty value is refused, which keeps the field's "not given" state (nullopt) apart from a
  // value that was given.
  if (value.empty()) return "--" + std::string(name) + " needs " + std::string(what);
  field = value;
  return {};
}

}  // namespace

std::string ApplyPublishOption(PublishOptions& options, std::string_view name,
                               const std::string& value) {
  if (name == "broker") return Broker(options, value);
  if (name == "prefix") {
    options.prefix = value;
    return {};
  }
  if (name == "client-id") {
    options.clientId = value;
    return {};
  }
  if (name == "queue") {
    const auto n = ParseInteger(value);
    // Zero and negative values are refused, as is any text that `ParseInteger` cannot read.
    if (!n || *n < 1) return "--queue must be a positive number of readings, not \"" + value + "\"";
    options.queueLimit = static_cast<std::size_t>(*n);
    return {};
  }
  if (name == "username") return NotEmpty(options.username, name, value, "a user name");
  if (name == "password-file") return NotEmpty(options.passwordFile, name, value, "a file");
  if (name == "cafile") return NotEmpty(options.caFile, name, value, "a file");
  // Every name not matched above ends up here, so the message uses the name as it was passed.
  return NotEmpty(options.unitsFile, name, value, "a file");
}

std::string CheckPublishOptions(const PublishOptions& options) {
  if (std::string problem = gateway::PrefixProblem(options.prefix); !problem.empty()) {
    return "--prefix: " + problem;
  }
  if (options.clientId) {
    if (std::string problem = gateway::ClientIdProblem(*options.clientId); !problem.empty()) {
      return "--client-id: " + problem;
    }
  }
  // A password file alone is refused. A username alone is accepted.
  if (options.passwordFile && !options.username) return "--password-file needs --username";
  return {};
}

}  // namespace zemra::cli
