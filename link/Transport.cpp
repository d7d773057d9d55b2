/*
 * Fills in the link's transport operations for the serial port and the Ethernet client. The serial
 * side goes through SerialPort, whose reads and writes reach its traffic log and observer; the
 * Ethernet side tells its observer of each frame sent and each reply received itself. Both judge a
 * probe answer with ProbeAnswered over the reply buffer.
 */
#include "link/Transport.h"

#include <algorithm>

#include "link/SerialPort.h"
#include "net/CLWSocket.h"

namespace zemra {

bool SerialTransport::Prepare() {
  // The output purge runs only when the input purge succeeded.
  return port_.PurgeInput() == 0 && port_.PurgeOutput() == 0;
}

bool SerialTransport::Send(const Frame& frame) {
  // Only -1 counts as a failed write.
  return port_.WriteBytes(frame.data(), static_cast<int>(frame.size())) != -1;
}

int SerialTransport::Receive(std::uint8_t* buffer, int maxLength) {
  int count = port_.ReadBytes(buffer, maxLength);
  // buffer[count] lies within the buffer only because maxLength is kept at or below
  // kReplyBufferSize - 1, leaving room for the zero byte.
  if (count >= 1) {
    count = std::min(count, maxLength);
    buffer[count] = 0;
  }
  return count;
}

bool SerialTransport::ReceiveProbeAnswer(std::uint8_t* buffer) {
  const int count = port_.ReadBytes(buffer, kReplyBufferSize);
  return count > 0 && ProbeAnswered(buffer, std::min(count, kReplyBufferSize));
}

bool SerialTransport::Close() {
  return port_.ClosePort() == 0;
}

bool EthernetTransport::Send(const Frame& frame) {
  client_.Send(frame.data(), static_cast<int>(frame.size()));
  TellTransfer(traffic_, TransferKind::Wrote, TrafficLine::kEthernet,
               static_cast<int>(frame.size()), frame.data(), frame.size());
  return true;
}

void EthernetTransport::TellReceived(int count, const std::uint8_t* buffer, int bufferSize) {
  if (!traffic_) return;
  // 0: bytes may have come without the ETX that ends a reply; they are what the buffer holds.
  std::size_t held = count > 0 ? static_cast<std::size_t>(count) : 0;
  // With count 0, held counts bytes up to the first zero, never past bufferSize; with -1 it stays
  // 0.
  if (count == 0)
    while (held < static_cast<std::size_t>(bufferSize) && buffer[held] != 0) ++held;
  TellTransfer(traffic_, TransferKind::Read, TrafficLine::kEthernet, static_cast<int>(held), buffer,
               held);
}

int EthernetTransport::Receive(std::uint8_t* buffer, int maxLength) {
  const int count = client_.ReceiveReply(buffer, maxLength);
  TellReceived(count, buffer, maxLength);
  return count;
}

bool EthernetTransport::ReceiveProbeAnswer(std::uint8_t* buffer) {
  const int count = client_.ReceiveReply(buffer, kReplyBufferSize);
  TellReceived(count, buffer, kReplyBufferSize);
  if (count > 0) return ProbeAnswered(buffer, std::min(count, kReplyBufferSize));
  // 0 means bytes came but no ETX ended them; they still count. The buffer was zero-filled,
  // so whatever it holds was received.
  return count == 0 && ProbeAnswered(buffer, kReplyBufferSize);
}

}  // namespace zemra
