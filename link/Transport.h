#pragma once

#include <cstdint>

#include "link/Frames.h"
#include "link/TrafficObserver.h"

namespace zemra {

class CLWSocket;
class SerialPort;

// The waits and lengths in which the serial line and Ethernet differ, in milliseconds and
// bytes. The thermometer needs every one of them; none may be shortened.
struct TransportTimings {
  std::uint32_t replyWait;  // after a read frame, before its reply is read
  std::uint32_t readGap;    // between two exchanges of a read sequence
  std::uint32_t writeGap;   // between two exchanges of a configuration write
  int omxReplyLength;       // bytes asked for the reply to OMX
};

inline constexpr TransportTimings kSerialTimings{100, 50, 50, 8};
inline constexpr TransportTimings kEthernetTimings{50, 5, 20, 30};

// The line beneath the link's exchanges, the one table of operations that the serial line and
// the Ethernet client each fill in. The frame rules above it never ask which one they talk
// over. `buffer` is always the link's reply buffer of kReplyBufferSize bytes.
class LinkTransport {
 public:
  virtual ~LinkTransport() = default;

  // Readies the line for an exchange. False when it could not be readied (a failed purge has
  // closed the port and stored its message): the exchange goes on and fails at its write.
  virtual bool Prepare() = 0;
  // Writes the whole frame; false when the write failed.
  virtual bool Send(const Frame& frame) = 0;
  // Reads one reply of at most maxLength bytes (1 to kReplyBufferSize - 1) into buffer, ended
  // by a zero byte. Returns the count, 0 when nothing or no complete reply came, -1 when the
  // read failed.
  virtual int Receive(std::uint8_t* buffer, int maxLength) = 0;
  // Reads the answer to a probe frame into the zero-filled buffer; true when it holds "*".
  virtual bool ReceiveProbeAnswer(std::uint8_t* buffer) = 0;
  // Ends the link's use of the line; false when closing failed.
  virtual bool Close() = 0;
  virtual const TransportTimings& Timings() const = 0;
};

// Over the link's own serial port; every transfer lands in its traffic log.
class SerialTransport final : public LinkTransport {
 public:
  explicit SerialTransport(SerialPort& port) : port_(port) {}
  bool Prepare() override;
  bool Send(const Frame& frame) override;
  int Receive(std::uint8_t* buffer, int maxLength) override;
  bool ReceiveProbeAnswer(std::uint8_t* buffer) override;
  bool Close() override;
  const TransportTimings& Timings() const override { return kSerialTimings; }

 private:
  SerialPort& port_;
};

// Over TCP through the Ethernet client. The client reports its own failures through the reply
// that does not come, so a send never fails here; its traffic is not logged, but an observer is
// told of it.
class EthernetTransport final : public LinkTransport {
 public:
  explicit EthernetTransport(CLWSocket& client) : client_(client) {}
  bool Prepare() override { return true; }
  bool Send(const Frame& frame) override;
  int Receive(std::uint8_t* buffer, int maxLength) override;
  bool ReceiveProbeAnswer(std::uint8_t* buffer) override;
  // The TCP connection stays up until the next Open replaces it.
  bool Close() override { return true; }
  const TransportTimings& Timings() const override { return kEthernetTimings; }
  void SetTrafficObserver(TrafficObserver* observer) { traffic_ = observer; }

 private:
  void TellReceived(int count, const std::uint8_t* buffer, int bufferSize);

  CLWSocket& client_;
  TrafficObserver* traffic_ = nullptr;
};

}  // namespace zemra
