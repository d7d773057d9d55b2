#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "link/TrafficLog.h"

namespace zemra {

enum class TrafficLine { kSerial, kEthernet };

// One transfer of the link: for the serial line exactly what its traffic log writes as an entry
// (the count in its heading and the bytes it lists), for Ethernet the frame sent or the reply
// received.
struct TrafficEntry {
  TransferKind kind = TransferKind::Wrote;
  TrafficLine line = TrafficLine::kSerial;
  int count = 0;
  std::vector<std::uint8_t> bytes;
  std::chrono::system_clock::time_point when;
};

// Told of every transfer, on the thread that makes it (the link worker's). It must not block:
// it runs between the bytes of an exchange.
class TrafficObserver {
 public:
  virtual ~TrafficObserver() = default;
  virtual void OnTransfer(const TrafficEntry& entry) = 0;
};

// Tells `observer`, when there is one, of a transfer of `byteCount` bytes at `bytes`.
void TellTransfer(TrafficObserver* observer, TransferKind kind, TrafficLine line, int count,
                  const std::uint8_t* bytes, std::size_t byteCount);

}  // namespace zemra
