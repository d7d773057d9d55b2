#include "link/CQRVSerialPort.h"

namespace zemra {

namespace {

constexpr int kMsgBaudIndexRange = 175;
// A reply that has begun when the window closes is still taken whole: bytes already on the
// wire are part of the answer, not of the next address's.
constexpr int kAnswerLimit = 256;
constexpr int kBitsPerCharacter = 10;

}  // namespace

LinkResult CQRVSerialPort::OpenLine(std::uint16_t port, std::int32_t baudIndex) {
  const std::vector<std::int32_t> rates = GetBaudRates();
  if (baudIndex < 0 || static_cast<std::size_t>(baudIndex) >= rates.size()) {
    return Fail(LinkResult::kOutOfRange, kMsgBaudIndexRange);
  }
  if (IsEthernet()) m_open = false;
  m_transport = &m_serialTransport;
  m_baudIndex = baudIndex;
  m_baudRate = static_cast<std::uint32_t>(rates[static_cast<std::size_t>(baudIndex)]);
  m_terminator = std::string(1, static_cast<char>(kEtx));
  m_portNumber = port;
  return OpenPort() == 0 ? LinkResult::kOk : LinkResult::kIoFailed;
}

void CQRVSerialPort::SetUnitAddress(std::int32_t address) {
  m_addressPrefix = AddressPrefix(address);
}

std::uint32_t CQRVSerialPort::QuickProbeWindow() const {
  const std::uint32_t baud = m_baudRate == 0 ? 9600 : m_baudRate;
  const std::uint32_t bits = static_cast<std::uint32_t>(
      BuildProbeFrame(m_addressPrefix, m_terminator[0]).size() * kBitsPerCharacter);
  return kSerialTimings.replyWait + (bits * 1000 + baud - 1) / baud;
}

LinkResult CQRVSerialPort::QuickProbe(std::string& answer) {
  answer.clear();
  if (Stopping()) return LinkResult::kIoFailed;
  struct Done {
    CQRVSerialPort& link;
    ~Done() { link.ExchangeDone(); }
  } done{*this};
  PrepareExchange();
  const Frame frame = BuildProbeFrame(m_addressPrefix, m_terminator[0]);
  if (WriteBytes(frame.data(), static_cast<int>(frame.size())) == -1) {
    return LinkResult::kIoFailed;
  }
  std::uint8_t buffer[kAnswerLimit + 1] = {};
  int count = ReadWithin(buffer, kAnswerLimit, QuickProbeWindow());
  if (count < 0) return LinkResult::kIoFailed;
  // Bytes without an ETX yet: the rest of that reply is on its way.
  if (count > 0 && (buffer[count - 1] != kEtx || count <= 2)) {
    const int more = ReadBytes(buffer + count, kAnswerLimit - count);
    if (more > 0) count += more;
  }
  answer.assign(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
  return LinkResult::kOk;
}

}  // namespace zemra
