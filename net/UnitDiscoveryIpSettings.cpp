#include <array>
#include <optional>

#include "net/UnitDiscovery.h"

namespace zemra {

int CUnitDiscovery::SetIpSettings(const UnitInfo& unit, std::string_view password) {
  lastRefusal_.clear();
  const UnitInfo* found = FindUnit(unit.macAddress);
  if (found == nullptr) return kUnitNotFound;
  const std::optional<addp::Ipv4Bytes> destination = addp::ParseDottedQuad(found->ipAddress);
  const std::optional<addp::MacAddress> mac = addp::ParseMac(unit.macAddress);
  const std::optional<addp::Ipv4Bytes> address = addp::ParseDottedQuad(unit.ipAddress);
  const std::optional<addp::Ipv4Bytes> mask = addp::ParseDottedQuad(unit.subnetMask);
  const std::optional<addp::Ipv4Bytes> gateway = addp::ParseDottedQuad(unit.gateway);
  // A part out of range would otherwise be cut to a byte and give the unit an address nobody
  // typed, possibly one it can no longer be reached at.
  if (!destination || !mac || !address || !mask || !gateway) return kUnitSettingsInvalid;
  if (!CanBeAddressed(*found)) return kUnitNotAddressable;

  // Every datagram goes to the address the unit has now; the new one takes effect only after
  // the restart.
  const std::uint32_t to = addp::ToHostOrder(*destination);
  if (!SendAndRead(to, addp::BuildDiscoveryRequest(*mac))) return kUnitSendFailed;
  // A unit told to restart without having taken the settings would only drop off the network
  // for nothing: its answer decides.
  const int configured = SendAndAwaitAnswer(
      to, addp::BuildNetworkConfigRequest(*address, *mask, *gateway, *mac, password),
      addp::kNetworkConfigReplyType, *mac, false);
  if (configured != kUnitRequestsSent) return configured;
  // The unit needs this long to store the new settings before it is told to restart.
  clock_.Wait(kRebootPauseMs);
  const std::size_t index = static_cast<std::size_t>(found - units_.data());
  const int rebooted = Reboot(*found, password);
  if (rebooted == kUnitRequestsSent) {
    UnitInfo& entry = units_[index];
    entry.ipAddress = unit.ipAddress;
    entry.subnetMask = unit.subnetMask;
    entry.gateway = unit.gateway;
    entry.isStatic = true;  // the addresses were given by hand
  }
  return rebooted;
}

int CUnitDiscovery::Reboot(const UnitInfo& unit, std::string_view password) {
  lastRefusal_.clear();
  const std::optional<addp::Ipv4Bytes> destination = addp::ParseDottedQuad(unit.ipAddress);
  const std::optional<addp::MacAddress> mac = addp::ParseMac(unit.macAddress);
  if (!destination || !mac) return kUnitSettingsInvalid;
  // Linux hands a datagram to 0.0.0.0 to this machine itself, and one to a broadcast or group
  // address to every unit there: none of them may pass for a request to this one unit.
  if (!CanBeAddressed(unit)) return kUnitNotAddressable;

  const std::uint32_t to = addp::ToHostOrder(*destination);
  if (!SendAndRead(to, addp::BuildDiscoveryRequest(*mac))) return kUnitSendFailed;
  // A unit may go down before it answers a restart; only a refusal says it did not restart.
  return SendAndAwaitAnswer(to, addp::BuildRebootRequest(*mac, password), addp::kRebootReplyType,
                            *mac, true);
}

bool CUnitDiscovery::SendAndRead(std::uint32_t address, std::span<const std::uint8_t> datagram) {
  // The read that follows is to wait for this request's answer, not to return at once with an
  // extra answer to the one before.
  DropStaleReplies();
  if (!Send(address, datagram)) return false;
  clock_.Wait(kReplyPauseMs);
  ReadOneReply();
  return true;
}

int CUnitDiscovery::SendAndAwaitAnswer(std::uint32_t address,
                                       std::span<const std::uint8_t> datagram,
                                       std::uint16_t answerType, const addp::MacAddress& mac,
                                       bool silenceIsOk) {
  DropStaleReplies();
  if (!Send(address, datagram)) return kUnitSendFailed;
  clock_.Wait(kReplyPauseMs);
  const std::optional<addp::ResultReply> answer = ReadAnswer(answerType, mac);
  if (!answer) return silenceIsOk ? kUnitRequestsSent : kUnitNoAnswer;
  if (!answer->ok) {
    lastRefusal_ = answer->message;
    return kUnitRefused;
  }
  return kUnitRequestsSent;
}

std::optional<addp::ResultReply> CUnitDiscovery::ReadAnswer(std::uint16_t type,
                                                            const addp::MacAddress& mac) {
  // Other datagrams (a late answer to the search, another unit's) are passed over, but the
  // wait for this answer stays the one second of a single read.
  std::array<std::uint8_t, kReplyBufferSize> buffer{};
  const std::uint32_t start = clock_.TickCount();
  for (std::size_t read = 0; read < kMaxStaleDatagrams; ++read) {
    const UdpReceived received = socket_->ReceiveFrom(buffer);
    if (received.status == UdpReceived::Status::kTimedOut ||
        received.status == UdpReceived::Status::kFailed) {
      return std::nullopt;
    }
    if (received.status == UdpReceived::Status::kDatagram) {
      std::optional<addp::ResultReply> answer =
          addp::ParseResultReply(std::span(buffer.data(), received.size), type);
      if (answer && answer->mac == mac) return answer;
    }
    if (clock_.TickCount() - start >= kReceiveTimeoutMs) return std::nullopt;
  }
  return std::nullopt;
}

void CUnitDiscovery::ReadOneReply() {
  // The answer to a unit's own discovery request carries nothing this program acts on; the
  // read gives the unit its turn and takes the answer off the socket.
  std::array<std::uint8_t, kReplyBufferSize> buffer{};
  socket_->ReceiveFrom(buffer);
}

}  // namespace zemra
