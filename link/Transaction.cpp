#include <algorithm>
#include <array>
#include <utility>

#include "link/CQRVSerialPort.h"

namespace zemra {

namespace {

constexpr std::array<std::int32_t, 5> kBaudRates = {9600, 19200, 38400, 57600, 115200};

// The thermometer's Ethernet interface always listens here; the IpPort setting is only shown.
constexpr std::uint16_t kEthernetPort = 2101;

// Fixed waits of the protocol, in milliseconds, the same over either transport. The thermometer
// needs them to answer or to act on a frame; they must never be shortened.
constexpr std::uint32_t kSetIntWait = 100;
constexpr std::uint32_t kSetTextWait = 50;
constexpr std::uint32_t kProbeWait = 50;
constexpr std::uint32_t kBaudConfirmWait = 50;

constexpr int kMsgBaudIndexRange = 175;

bool IsBaudIndex(std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < kBaudRates.size();
}

}  // namespace

CQRVSerialPort::CQRVSerialPort(EventPoster poster, Clock& clock)
    : m_clock(clock), m_poster(std::move(poster)) {
  m_baudRate = 9600;
}

CQRVSerialPort::CQRVSerialPort(EventPoster poster, Clock& clock,
                               std::unique_ptr<SerialBackend> backend,
                               std::shared_ptr<PortResolver> resolver, TrafficLog log)
    : SerialPort(std::move(backend), std::move(resolver), std::move(log)),
      m_clock(clock),
      m_poster(std::move(poster)) {
  m_baudRate = 9600;
}

CQRVSerialPort::~CQRVSerialPort() {
  // In Ethernet mode the open flag stands for the TCP connection; there is no serial port
  // for the base class to close.
  if (IsEthernet()) m_open = false;
}

LinkResult CQRVSerialPort::Open(std::uint16_t port, std::int32_t address, std::int32_t baudIndex,
                                bool ethernet, const std::string& ipAddress) {
  const bool wasEthernet = IsEthernet();
  m_baudIndex = baudIndex;
  // An index outside the table leaves the line speed as it was rather than reading past the
  // table; a serial Open then refuses below, before the port is touched.
  if (IsBaudIndex(baudIndex)) m_baudRate = static_cast<std::uint32_t>(kBaudRates[baudIndex]);
  m_terminator = std::string(1, static_cast<char>(kEtx));
  m_addressPrefix = AddressPrefix(address);
  m_portNumber = port;
  m_ipAddress = ipAddress;

  if (ethernet) return OpenEthernet(wasEthernet);
  m_transport = &m_serialTransport;
  // Over Ethernet the open flag stood for the TCP connection, not for a port.
  if (wasEthernet) m_open = false;
  if (!IsBaudIndex(baudIndex)) return Fail(LinkResult::kOutOfRange, kMsgBaudIndexRange);
  return OpenSerial();
}

LinkResult CQRVSerialPort::OpenEthernet(bool wasEthernet) {
  // The serial port is not needed over Ethernet and must not stay claimed behind it.
  if (!wasEthernet && m_open) ClosePort();
  if (!m_client) {
    m_client = std::make_unique<CLWSocket>(m_poster, kSocketEventCommand, m_clock);
    m_ethernetTransport = std::make_unique<EthernetTransport>(*m_client);
    m_ethernetTransport->SetTrafficObserver(m_trafficObserver);
  } else {
    m_client->Close();
  }
  m_transport = m_ethernetTransport.get();
  m_client->Start();
  m_client->Connect(m_ipAddress, kEthernetPort);
  m_open = true;
  // The outcome arrives later as a socket event.
  return LinkResult::kIoFailed;
}

// Probe, confirm the baud rate, store: a unit that does not take all three is not connected.
LinkResult CQRVSerialPort::OpenSerial() {
  // The port reports its own failure as -1, with its message number stored.
  if (OpenPort() != 0) return LinkResult::kIoFailed;
  if (!Probe()) {
    ClosePort();
    return LinkResult::kNoReply;
  }
  LinkResult result = SetBRT(m_baudIndex);
  if (result == LinkResult::kOk) {
    Wait(kBaudConfirmWait);
    result = StoreToMemory();
  }
  if (result != LinkResult::kOk) ClosePort();
  return result;
}

LinkResult CQRVSerialPort::Close() {
  const bool closed = m_transport->Close();
  m_open = false;
  return closed ? LinkResult::kOk : LinkResult::kIoFailed;
}

void CQRVSerialPort::SetTrafficObserver(TrafficObserver* observer) {
  m_trafficObserver = observer;
  SerialPort::SetTrafficObserver(observer);
  if (m_ethernetTransport) m_ethernetTransport->SetTrafficObserver(observer);
}

void CQRVSerialPort::PrepareExchange() {
  if (m_transport->Prepare()) m_replyBuffer.fill(0);
}

bool CQRVSerialPort::Stopping() const {
  return m_observer && !m_stopIgnored && m_observer->StopRequested();
}

void CQRVSerialPort::ExchangeDone() {
  if (m_observer) m_observer->ExchangeDone();
}

LinkResult CQRVSerialPort::Transact(const std::string& command, std::string& reply,
                                    int maxReplyLength) {
  // Asked to stop, the link sends nothing more: the sequence ends after the exchange it was in.
  if (Stopping()) return LinkResult::kIoFailed;
  const int size = std::clamp(maxReplyLength, 1, kReplyBufferSize - 1);
  struct Done {
    CQRVSerialPort& link;
    ~Done() { link.ExchangeDone(); }
  } done{*this};
  PrepareExchange();
  if (!m_transport->Send(BuildReadFrame(m_addressPrefix, command, m_terminator[0]))) {
    return LinkResult::kIoFailed;
  }
  Wait(m_transport->Timings().replyWait);
  const int count = m_transport->Receive(m_replyBuffer.data(), size);
  if (count < 0) return LinkResult::kIoFailed;

  const std::size_t held =
      count > 0 ? std::min<std::size_t>(count, m_replyBuffer.size()) : m_replyBuffer.size();
  reply = StripReplyFrame(BufferText(m_replyBuffer.data(), held));
  if (count == 0) return Probe() ? LinkResult::kOk : LinkResult::kNoReply;

  const LinkResult verdict = JudgeReply(reply);
  if (verdict != LinkResult::kOk) m_replyErrorMessage = kMsgErrorReply;
  return verdict;
}

LinkResult CQRVSerialPort::SetInt(const std::string& mnemonic, std::int32_t value) {
  if (Stopping()) return LinkResult::kIoFailed;
  PrepareExchange();
  const Frame frame =
      BuildSetFrame(m_addressPrefix, FormatSetInt(mnemonic, value), m_terminator[0]);
  if (!m_transport->Send(frame)) return LinkResult::kIoFailed;
  Wait(kSetIntWait);
  ExchangeDone();
  return LinkResult::kOk;
}

LinkResult CQRVSerialPort::SetText(const std::string& mnemonic, const std::string& text) {
  if (Stopping()) return LinkResult::kIoFailed;
  PrepareExchange();
  const Frame frame =
      BuildSetFrame(m_addressPrefix, FormatSetText(mnemonic, text), m_terminator[0]);
  const bool sent = m_transport->Send(frame);
  Wait(kSetTextWait);
  ExchangeDone();
  return sent ? LinkResult::kOk : LinkResult::kIoFailed;
}

// Whether the probe frame went out is not asked: an answer tells.
bool CQRVSerialPort::Probe() {
  if (Stopping()) return false;
  m_transport->Send(BuildProbeFrame(m_addressPrefix, m_terminator[0]));
  Wait(kProbeWait);
  m_replyBuffer.fill(0);
  const bool answered = m_transport->ReceiveProbeAnswer(m_replyBuffer.data());
  ExchangeDone();
  return answered;
}

void CQRVSerialPort::Wait(std::uint32_t milliseconds) {
  m_clock.Wait(milliseconds);
}

LinkResult CQRVSerialPort::Fail(LinkResult result, int message) {
  m_lastErrorMessage = message;
  return result;
}

std::vector<std::int32_t> CQRVSerialPort::GetBaudRates() {
  return std::vector<std::int32_t>(kBaudRates.begin(), kBaudRates.end());
}

}  // namespace zemra
