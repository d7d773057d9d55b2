#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/SerialBackend.h"

namespace zemra::bench {

class CountingClock;

// One exchange on the line: the frame written, what was read back before the next frame, and
// where the clock's record of waits stood when the frame went out (the wait at that index, if
// any came before the next frame, is the one the frame and its reply overlap).
struct ExchangeBytes {
  std::uint64_t written = 0;
  std::uint64_t read = 0;
  std::size_t waitIndex = 0;
};

// Bytes that crossed the serial line, both ways, in all and exchange by exchange.
struct LineBytes {
  std::uint64_t written = 0;
  std::uint64_t read = 0;
  std::vector<ExchangeBytes> exchanges;
};

// The least time a run can take on a line that carries a byte in `msPerByte`: every wait the
// clock recorded, plus, for each exchange, the time its frame and reply spend on the wire
// beyond the wait that follows the frame. A reply that is in before that wait ends costs
// nothing extra; an exchange with no wait after its frame overlaps nothing. `wireMs` receives
// the whole wire time, `beyondMs` the part the floor counts.
double LineFloorMs(const std::vector<std::uint32_t>& waits, const LineBytes& bytes,
                   double msPerByte, double& wireMs, double& beyondMs);

// Passes every call to the real backend and counts the bytes the line carried, so a run's
// time on the wire can be worked out from what was actually sent and received. The counts
// live outside the backend because the link owns the backend. With `clock` (the link's), each
// exchange notes which of its waits followed the frame; counts and clock are touched on the
// link's thread only.
class CountingSerialBackend final : public SerialBackend {
 public:
  CountingSerialBackend(std::unique_ptr<SerialBackend> inner, std::shared_ptr<LineBytes> bytes,
                        const CountingClock* clock = nullptr);

  bool Open(const std::string& device) override { return inner_->Open(device); }
  bool Close() override { return inner_->Close(); }
  bool GetState(LineSettings& settings) override { return inner_->GetState(settings); }
  bool SetState(const LineSettings& settings) override { return inner_->SetState(settings); }
  bool GetTimeouts(PortTimeouts& timeouts) override { return inner_->GetTimeouts(timeouts); }
  bool SetTimeouts(const PortTimeouts& timeouts) override { return inner_->SetTimeouts(timeouts); }
  bool PurgeInput() override { return inner_->PurgeInput(); }
  bool PurgeOutput() override { return inner_->PurgeOutput(); }
  bool Read(std::uint8_t* buffer, std::size_t count, std::size_t& got) override;
  bool Write(const std::uint8_t* bytes, std::size_t count, std::size_t& written) override;
  std::string LastErrorText() override { return inner_->LastErrorText(); }

 private:
  std::unique_ptr<SerialBackend> inner_;
  std::shared_ptr<LineBytes> bytes_;
  const CountingClock* clock_;
};

// A resolver that gives one device for every port number.
class FixedPortResolver final : public PortResolver {
 public:
  explicit FixedPortResolver(std::string device) : device_(std::move(device)) {}
  std::string DevicePath(unsigned) override { return device_; }

 private:
  std::string device_;
};

}  // namespace zemra::bench
