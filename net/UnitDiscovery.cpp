#include "net/UnitDiscovery.h"

#include <array>
#include <cstdio>
#include <optional>
#include <utility>

namespace zemra {

UnitInfo UnitInfoFromReply(const addp::DiscoveryReply& reply) {
  return {addp::FormatIpv4(reply.address), addp::FormatIpv4(reply.mask), addp::FormatMac(reply.mac),
          addp::FormatIpv4(reply.gateway), reply.isStatic};
}

bool CanBeAddressed(const UnitInfo& unit) {
  const std::optional<addp::Ipv4Bytes> address = addp::ParseDottedQuad(unit.ipAddress);
  const std::optional<addp::Ipv4Bytes> mask = addp::ParseDottedQuad(unit.subnetMask);
  return address && mask && addp::IsUnicastHost(*address, *mask);
}

CUnitDiscovery::CUnitDiscovery() : CUnitDiscovery(SystemAdapters, SystemUdp(), SystemClock()) {}

CUnitDiscovery::CUnitDiscovery(AdapterProvider adapters, UdpApi& udp, Clock& clock, AddpPorts ports)
    : adapters_(std::move(adapters)), udp_(udp), clock_(clock), ports_(ports) {
  units_.reserve(kMaxUnits);
}

CUnitDiscovery::~CUnitDiscovery() = default;

int CUnitDiscovery::InitSocket() {
  socket_.reset();
  int error = 0;
  std::unique_ptr<UdpSocket> socket = udp_.Open(error);
  if (!socket) {
    socketError_ = error;
    return 1;
  }
  if (const int broadcastError = socket->EnableBroadcast(); broadcastError != 0) {
    socketError_ = broadcastError;
    return 1;
  }
  // Without the time-out a search could wait for ever on a silent network; it is reported but
  // not fatal, as the socket still works.
  if (const int timeoutError = socket->SetReceiveTimeout(kReceiveTimeoutMs); timeoutError != 0) {
    std::fprintf(stderr, "Error: %s\n", UdpErrorText(timeoutError).c_str());
  }
  if (const int bindError = socket->Bind({0, ports_.local}); bindError != 0) {
    socketError_ = bindError;
    return 1;
  }
  socket_ = std::move(socket);
  socketError_ = 0;
  return 0;
}

int CUnitDiscovery::Discover() {
  units_.clear();
  lastSearch_ = Search();
  return Count();
}

SearchOutcome CUnitDiscovery::Search() {
  if (!socket_) return SocketFailure();
  const std::vector<Adapter> adapters = adapters_ ? adapters_() : std::vector<Adapter>{};
  if (adapters.empty()) return {SearchResult::kNoBroadcastAdapter, 0, {}};
  const auto request = addp::BuildDiscoveryRequest(addp::kAllUnits);
  // A unit listed by an earlier search, or at an address it has since left, must not be listed
  // again from an answer that was still waiting on the socket.
  DropStaleReplies();
  // Adapters on one network each get the request; the table's IP check keeps every unit once.
  for (const Adapter& adapter : adapters) {
    if (!Send(DirectedBroadcast(adapter), request)) return SocketFailure();
    clock_.Wait(kReplyPauseMs);
    CollectReplies();
  }
  return {units_.empty() ? SearchResult::kNoneAnswered : SearchResult::kUnitsFound, 0, {}};
}

SearchOutcome CUnitDiscovery::SocketFailure() const {
  return {SearchResult::kSocketFailed, socketError_,
          socketError_ != 0 ? UdpErrorText(socketError_) : std::string()};
}

const UnitInfo* CUnitDiscovery::FindUnit(const std::string& macAddress) const {
  const std::optional<addp::MacAddress> wanted = addp::ParseMac(macAddress);
  if (!wanted) return nullptr;
  for (const UnitInfo& unit : units_) {
    if (addp::ParseMac(unit.macAddress) == wanted) return &unit;
  }
  return nullptr;
}

bool CUnitDiscovery::Send(std::uint32_t address, std::span<const std::uint8_t> datagram) {
  if (!socket_) return false;
  const int error = socket_->SendTo({address, ports_.unit}, datagram);
  if (error == 0) return true;
  GiveUpSocket(error);
  return false;
}

void CUnitDiscovery::GiveUpSocket(int error) {
  // A socket that failed a send is given up for this object's life (until InitSocket again):
  // later searches and settings changes then send nothing.
  socket_.reset();
  socketError_ = error;
}

void CUnitDiscovery::DropStaleReplies() {
  if (socket_) socket_->DiscardPending(kMaxStaleDatagrams);
}

void CUnitDiscovery::CollectReplies() {
  std::array<std::uint8_t, kReplyBufferSize> buffer{};
  const std::uint32_t start = clock_.TickCount();
  while (clock_.TickCount() - start < kMaxListenMs) {
    const UdpReceived received = socket_->ReceiveFrom(buffer);
    switch (received.status) {
      case UdpReceived::Status::kTimedOut:
      case UdpReceived::Status::kFailed:
        return;
      case UdpReceived::Status::kTooLarge:
        // No reply is that long; a stray datagram must not end the search for the others.
        continue;
      case UdpReceived::Status::kDatagram:
        break;
    }
    // Only the datagram's own bytes are parsed, never what an earlier, longer one left in the
    // buffer.
    const auto reply = addp::ParseDiscoveryReply(std::span(buffer.data(), received.size));
    if (reply) AddUnit(UnitInfoFromReply(*reply));
  }
}

void CUnitDiscovery::AddUnit(UnitInfo unit) {
  for (const UnitInfo& known : units_) {
    if (known.ipAddress == unit.ipAddress) return;
  }
  // Further units are still read (so their replies do not linger on the socket) but the table
  // holds no more.
  if (units_.size() < kMaxUnits) units_.push_back(std::move(unit));
}

}  // namespace zemra
