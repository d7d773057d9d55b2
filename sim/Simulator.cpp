/*
 * Owns one reactor and runs it on a thread of its own, after opening on it, in this order, the TCP
 * transports for the listed addresses, one per tcpUnits thermometer, the pty and the ADDP
 * responder. Every transport shares the one FaultPlan and Recorder; the pty and the listed
 * addresses also share the one thermometer. Calls that touch a transport after Start go through
 * OnLoop, which runs them on the reactor's thread and waits for the result. Stop quits and joins
 * that thread before destroying the transports, then the reactor.
 */
#include "sim/Simulator.h"

#include <future>

#include "sim/AddpMessages.h"
#include "sim/AddpResponder.h"
#include "sim/PtyTransport.h"
#include "sim/TcpTransport.h"

namespace zemra::sim {

Simulator::Simulator(SimulatorOptions options)
    : options_(std::move(options)), model_(std::make_unique<Thermometer>(options_.thermometer)) {
  faults_.Set(options_.faults);
  model_->SetSignal(options_.signalC);
}

Simulator::~Simulator() {
  Stop();
}

bool Simulator::Start(std::string* error) {
  std::string message;
  if (Running()) {
    message = "already running";
  } else if (OpenTransports(message)) {
    // Started only once every transport is open, so a caller can connect as soon as Start returns
    // true; Running() is true from here on, since it tests thread_.joinable().
    thread_ = std::thread([this] { reactor_->Run(); });
    return true;
  }
  // Whatever OpenTransports got as far as opening is torn down, transports before the reactor they
  // watch on, so a failed Start leaves nothing running.
  pty_.reset();
  tcp_.clear();
  addp_.reset();
  reactor_.reset();
  if (error != nullptr) *error = message;
  return false;
}

bool Simulator::OpenTransports(std::string& error) {
  // A fresh reactor on each Start, since Stop and a failed Start both reset it.
  reactor_ = std::make_unique<Reactor>();
  if (!reactor_->Ok()) return error = "cannot make the event loop's pipe", false;
  if (!options_.traceFile.empty() && !recorder_.TraceTo(options_.traceFile)) {
    return error = "cannot write the trace file " + options_.traceFile, false;
  }
  for (const std::string& address : options_.tcpAddresses) {
    if (!OpenTcp(address, *model_, error)) return false;
  }
  // Cleared so a second Start does not add models on top; the index-th model, with serialNumber
  // plus index, serves TcpUnitAddress(index).
  tcpModels_.clear();
  for (int i = 0; i < options_.tcpUnits; ++i) {
    ThermometerConfig config = options_.thermometer;
    config.serialNumber += i;
    tcpModels_.push_back(std::make_unique<Thermometer>(config));
    if (!OpenTcp(TcpUnitAddress(i), *tcpModels_.back(), error)) return false;
  }
  // With no TCP transport at all, TcpPort() still reports the configured port.
  if (tcp_.empty()) tcpPort_ = options_.tcpPort;
  if (options_.ptyLink) {
    pty_ =
        std::make_unique<PtyTransport>(*reactor_, *model_, faults_, recorder_, *options_.ptyLink);
    if (!options_.busUnits.empty()) {
      bus_ = std::make_unique<Bus>(options_.busUnits);
      pty_->ServeBus(bus_.get());
    }
    if (!pty_->Open(error)) return false;
  }
  if (options_.addpUnits > 0) {
    addp_ = std::make_unique<AddpResponder>(*reactor_, faults_, recorder_, options_);
    if (!addp_->Open(error)) return false;
  }
  return true;
}

bool Simulator::OpenTcp(const std::string& address, Thermometer& model, std::string& error) {
  if (!options_.allowAnyAddress && !IsLoopbackAddress(address)) {
    return error = address + " is not a loopback address (127.0.0.0/8); " +
                   "give --allow-any-address to listen there anyway",
           false;
  }
  // The first transport takes the configured port (0: the system picks one) and each later one
  // reuses the port the first ended up on, so all TCP addresses share one port.
  const std::uint16_t port = tcpPort_ != 0 ? tcpPort_ : options_.tcpPort;
  auto tcp = std::make_unique<TcpTransport>(*reactor_, model, faults_, recorder_, address, port);
  if (!tcp->Open(error)) return false;
  tcpPort_ = tcp->Port();
  tcp_.push_back(std::move(tcp));
  return true;
}

Thermometer* Simulator::TcpUnitModel(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= tcpModels_.size()) return nullptr;
  return tcpModels_[static_cast<std::size_t>(index)].get();
}

std::string Simulator::TcpUnitAddress(int index) const {
  auto ip = ParseIp(options_.tcpFirstAddress).value_or(Ipv4{127, 0, 2, 1});
  std::uint32_t value = (std::uint32_t{ip[0]} << 24) | (std::uint32_t{ip[1]} << 16) |
                        (std::uint32_t{ip[2]} << 8) | ip[3];
  value += static_cast<std::uint32_t>(index);
  return IpText({static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                 static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}

void Simulator::Stop() {
  if (!Running()) return;
  // Quit, then join, so no callback of the loop runs while the transports below are destroyed.
  reactor_->Quit();
  thread_.join();
  // The transports unwatch themselves from the reactor, so they go first.
  addp_.reset();
  pty_.reset();
  tcp_.clear();
  reactor_.reset();
}

template <typename F>
auto Simulator::OnLoop(F f) -> decltype(f()) {
  // Without a loop thread, before Start or after Stop, f runs on the caller's thread.
  if (!Running()) return f();
  std::packaged_task<decltype(f())()> task(std::move(f));
  auto result = task.get_future();
  // The task is captured by reference; this holds because result.get() below waits until the loop
  // has run it.
  reactor_->Post([&task] { task(); });
  return result.get();
}

std::string Simulator::PtyPath() const {
  return pty_ ? pty_->DevicePath() : std::string();
}

void Simulator::HangUpPty(int reopenMs) {
  if (!pty_) return;
  // Runs on the loop's thread, where the pty's descriptors and timers live.
  OnLoop([this, reopenMs] { pty_->HangUp(reopenMs); });
}

void Simulator::OnPtyChanged(std::function<void(const std::string&)> callback) {
  if (!pty_) return;
  // callback is captured by reference and moved from on the loop's thread; OnLoop waits, so the
  // parameter still lives then.
  OnLoop([this, &callback] { pty_->OnDeviceChanged(std::move(callback)); });
}

int Simulator::UnitCount() const {
  return addp_ ? addp_->UnitCount() : 0;
}

Thermometer* Simulator::UnitModel(int index) {
  return addp_ ? addp_->UnitModel(index) : nullptr;
}

void Simulator::OnUnitBack(std::function<void(int, const AddpUnitView&)> callback) {
  if (!addp_) return;
  OnLoop([this, &callback] { addp_->OnUnitBack(std::move(callback)); });
}

std::optional<AddpUnitView> Simulator::Unit(int index) {
  if (!addp_) return std::nullopt;
  // The view is copied out on the loop's thread and returned by value.
  return OnLoop([this, index] { return addp_->View(index); });
}

}  // namespace zemra::sim
