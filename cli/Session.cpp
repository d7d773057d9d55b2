/*
 * Turns the connection options into a `ConnectionPlan`, taken from the command line or from
 * CommsSettings.cfg, and opens a thermometer link for one command. A `Session` owns a
 * `CQRVSerialPort` and a shared `Events` record, which the link's poster marks whenever an event
 * is posted. `OpenEthernet` waits on that record for the connect outcome, while `OpenSerial` gets
 * its answer from `Open` alone. Failures are turned into a message and an exit status through
 * `Report`, and `Fail` uses the link's own error fields for this.
 */
#include "cli/Session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "cli/ExitStatus.h"
#include "files/CommsSettingsFile.h"
#include "files/FileLayer.h"
#include "lang/StringTable.h"
#include "platform/Clock.h"
#include "platform/DataFolder.h"

namespace zemra::cli {

namespace {

constexpr int kMsgFormatError = 53;
// The link's error number for a failed port open is this base plus the port number, so COM3 gives
// 204.
constexpr int kMsgOpenPortBase = 201;
// A connect to a host that does not answer is given up after this long; the system's own
// time-out would keep the command waiting for minutes.
constexpr std::chrono::milliseconds kConnectWait{30000};
// Used only in the text that `Where` builds.
constexpr std::uint16_t kEthernetPort = 2101;

// Port n of a --serial connection is always this one device.
class DeviceResolver final : public PortResolver {
 public:
  explicit DeviceResolver(std::string device) : device_(std::move(device)) {}
  // The port number is ignored, so every port resolves to the device given.
  std::string DevicePath(unsigned) override { return device_; }

 private:
  std::string device_;
};

PlanResult PlanFailure(int exit, std::string message) {
  return {std::nullopt, exit, std::move(message)};
}

struct SettingsRead {
  std::optional<CommsSettings> settings;
  int exit = 0;
  std::string message;
};

SettingsRead ReadSettings(const ConnectionOptions& options) {
  const bool folderGiven = options.dataFolder.has_value();
  const std::string path = SettingsFolder(options) + std::string(kCommsSettingsFileName);
  const FileContents contents = ReadFileHead(path);
  if (contents.error) {
    // A missing file in the program's own folder falls back to the defaults. A missing file in a
    // folder named by `--data-folder`, or any other read failure, is an error.
    if (contents.error->step == FileStep::kOpen && !folderGiven) {
      return {CommsSettings::FileDefaults(), 0, {}};
    }
    return {std::nullopt, kExitFileError, contents.error->Description()};
  }
  // Parsing starts from a default-constructed `CommsSettings`, not from `FileDefaults`.
  const CommsParse parsed = ParseCommsSettings(contents.bytes, CommsSettings{});
  if (parsed.status != TextFormat::kOk) {
    return {std::nullopt, kExitFileError, path + ": " + std::string(StringText(kMsgFormatError))};
  }
  return {parsed.settings, 0, {}};
}

}  // namespace

std::string SettingsFolder(const ConnectionOptions& options) {
  // The trailing slash lets `ReadSettings` append the file name directly.
  return options.dataFolder ? WithTrailingSlash(*options.dataFolder) : ProgramDataFolder();
}

PlanResult PlanConnection(const ConnectionOptions& options) {
  using T = ConnectionOptions::Transport;
  ConnectionPlan plan;
  switch (options.transport) {
    case T::kSerialDevice:
      plan.device = options.device;
      break;
    case T::kComPort:
      plan.port = static_cast<std::uint16_t>(options.comPort);
      break;
    case T::kTcp:
      plan.ethernet = true;
      plan.ipAddress = options.ipAddress;
      break;
    case T::kSettingsFile: {
      SettingsRead read = ReadSettings(options);
      if (!read.settings) return PlanFailure(read.exit, read.message);
      const CommsSettings& s = *read.settings;
      plan.ethernet = s.UseTcpMode;
      plan.ipAddress = s.IpAddress;
      plan.address = s.SerialAddress;
      plan.baudIndex = s.SerialBaudRate;
      // The range check applies only to serial mode. Over Ethernet the port is copied as it
      // stands.
      if (!plan.ethernet && (s.SerialPort < 1 || s.SerialPort > 0xFFFF)) {
        return PlanFailure(kExitNoThermometer, "CommsSettings.cfg names serial port COM" +
                                                   std::to_string(s.SerialPort) +
                                                   ", which cannot exist.");
      }
      plan.port = static_cast<std::uint16_t>(s.SerialPort);
      break;
    }
  }
  // Address and speed given on the command line override those from every source, including the
  // settings file.
  if (options.address) plan.address = *options.address;
  if (options.baudIndex) plan.baudIndex = *options.baudIndex;
  return {plan, 0, {}};
}

std::string CheckSerialDevice(const std::string& device) {
  struct stat info {};
  // A path that cannot be examined is left to the link to report.
  if (stat(device.c_str(), &info) != 0) return {};
  const std::string notSerial = device + " is not a serial device";
  if (!S_ISCHR(info.st_mode)) return notSerial;
  // O_NONBLOCK: a modem line without carrier must not hold this check up.
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  const bool terminal = isatty(fd) != 0;
  close(fd);
  return terminal ? std::string() : notSerial;
}

// A flag guarded by a mutex, plus a condition variable to wake a waiter. It is held through a
// shared pointer, so the poster's copy keeps it alive.
struct Session::Events {
  std::mutex mutex;
  std::condition_variable posted;
  bool any = false;

  void Post() {
    {
      std::lock_guard lock(mutex);
      any = true;
    }
    posted.notify_all();
  }
};

Session::Session(ConnectionPlan plan)
    : plan_(std::move(plan)), events_(std::make_shared<Events>()) {
  // The lambda holds its own shared pointer to the record and ignores the event number. Every
  // event just sets the flag.
  EventPoster poster = [events = events_](int) { events->Post(); };
  if (!plan_.device.empty()) {
    // With `--serial`, the link uses the termios backend and a resolver that always answers with
    // the given device. Otherwise the link's default construction is used.
    link_ = std::make_unique<CQRVSerialPort>(poster, SystemClock(), MakeTermiosBackend(),
                                             std::make_shared<DeviceResolver>(plan_.device),
                                             TrafficLog());
  } else {
    link_ = std::make_unique<CQRVSerialPort>(poster);
  }
}

Session::~Session() = default;

int Session::Open(CommandIo& io) {
  return plan_.ethernet ? OpenEthernet(io) : OpenSerial(io);
}

std::string Session::Where() const {
  if (plan_.ethernet) return plan_.ipAddress + " port " + std::to_string(kEthernetPort);
  return plan_.device.empty() ? "COM" + std::to_string(plan_.port) : plan_.device;
}

int Session::OpenSerial(CommandIo& io) {
  if (!plan_.device.empty()) {
    if (const std::string problem = CheckSerialDevice(plan_.device); !problem.empty()) {
      return Report(io, kExitUsage, problem);
    }
  }
  // `false` with an empty address selects serial mode.
  const LinkResult result = link_->Open(plan_.port, plan_.address, plan_.baudIndex, false, {});
  if (result == LinkResult::kOk) return kExitOk;
  if (result == LinkResult::kNoReply) {
    return Report(io, kExitNoThermometer,
                  "No thermometer answers at unit address " + std::to_string(plan_.address) +
                      " on " + Where() + ".");
  }
  // For example, on port 1 an error number of 202 marks a failed open. Only with `--serial` does
  // this get the device-specific message; every other failure goes to `Fail`.
  const bool portFailed =
      result == LinkResult::kIoFailed && link_->LastErrorMessage() == kMsgOpenPortBase + plan_.port;
  if (portFailed && !plan_.device.empty()) {
    return Report(
        io, kExitNoThermometer,
        "The serial device " + plan_.device + " could not be opened.\n" + link_->SystemErrorText());
  }
  return Fail(io, result);
}

int Session::OpenEthernet(CommandIo& io) {
  {
    // The flag is cleared before `Open`, so a post left over from earlier cannot end the first
    // wait early.
    std::lock_guard lock(events_->mutex);
    events_->any = false;
  }
  // Over Ethernet Open only starts the connect; its outcome comes as a socket event.
  Ignore(link_->Open(plan_.port, plan_.address, plan_.baudIndex, true, plan_.ipAddress));
  CLWSocket* client = link_->EthernetClient();
  const auto deadline = std::chrono::steady_clock::now() + kConnectWait;
  while (!io.interrupt.Requested() && std::chrono::steady_clock::now() < deadline) {
    {
      std::unique_lock lock(events_->mutex);
      // Each pass waits at most 50 ms for a post, then polls the client whether or not one came.
      // The interrupt and the deadline are therefore checked at least that often.
      events_->posted.wait_for(lock, std::chrono::milliseconds(50), [&] { return events_->any; });
      events_->any = false;
    }
    const int event = client->TakeEvent();
    if (event == kEventConnected) return kExitOk;
    if (event == kEventConnectFailed) {
      std::string cause = client->LastDiagnostic();
      // The cause shown is the text after the last " = " in the diagnostic, or the generic
      // connect-failed text when there is none.
      const std::size_t equals = cause.rfind(" = ");
      cause = equals == std::string::npos ? CLWSocket::ErrorText(kEventConnectFailed)
                                          : cause.substr(equals + 3);
      return Report(io, kExitNoThermometer, "Cannot connect to " + Where() + ": " + cause);
    }
  }
  // An interrupt is reported as such. Otherwise the loop ended because 30 seconds passed without
  // an outcome.
  if (io.interrupt.Requested()) return Report(io, kExitNoThermometer, "Interrupted.");
  return Report(io, kExitNoThermometer,
                "Cannot connect to " + Where() + ": " + CLWSocket::ErrorText(kEventConnectFailed));
}

int Session::Fail(CommandIo& io, LinkResult result, const RangeLimits& limits) {
  LinkErrorFields fields = ErrorFieldsOf(*link_);
  // Only the serial port records a system text; over Ethernet one left from earlier is stale.
  if (plan_.ethernet) fields.systemErrorText.clear();
  std::string message = LinkErrorMessage(result, fields, limits);
  // When the link gives no message of its own, one is built from the result and the connection's
  // place.
  if (message.empty()) {
    message = result == LinkResult::kNoReply
                  ? "The thermometer at " + Where() + " does not answer."
                  : "The exchange with the thermometer at " + Where() + " failed.";
  }
  // The exit status comes from the link result itself, not from the message chosen.
  return Report(io, ExitForLinkResult(result), message);
}

}  // namespace zemra::cli
