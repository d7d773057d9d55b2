/*
 * Counts the bytes crossing a serial line by wrapping another backend, and derives a run's least
 * possible time from those counts. Each Write opens a new exchange tagged with how many waits the
 * clock had recorded so far. Each Read adds to the latest exchange, and LineFloorMs later pairs
 * each exchange with the wait that followed its frame.
 */
#include "bench/CountingSerialBackend.h"

#include <algorithm>
#include <utility>

#include "bench/CountingClock.h"

namespace zemra::bench {

double LineFloorMs(const std::vector<std::uint32_t>& waits, const LineBytes& bytes,
                   double msPerByte, double& wireMs, double& beyondMs) {
  wireMs = 0;
  beyondMs = 0;
  double waitMs = 0;
  for (const std::uint32_t wait : waits) waitMs += wait;
  const std::vector<ExchangeBytes>& exchanges = bytes.exchanges;
  for (std::size_t i = 0; i < exchanges.size(); ++i) {
    const ExchangeBytes& exchange = exchanges[i];
    const double wire = static_cast<double>(exchange.written + exchange.read) * msPerByte;
    // The wait recorded next after the frame is its own if it came before the next frame.
    const std::size_t end = i + 1 < exchanges.size() ? exchanges[i + 1].waitIndex : waits.size();
    // With waits {100} and exchanges at waitIndex 0 and 1, the first exchange overlaps 100 ms. The
    // second has index 1, equal to the number of waits, so it overlaps nothing.
    const bool overlaps = exchange.waitIndex < std::min(end, waits.size());
    const double overlapped = overlaps ? waits[exchange.waitIndex] : 0.0;
    wireMs += wire;
    // Only the part of the wire time that outlasts the wait is added; 30 ms on the wire under a
    // 100 ms wait adds 0.
    beyondMs += std::max(0.0, wire - overlapped);
  }
  return waitMs + beyondMs;
}

CountingSerialBackend::CountingSerialBackend(std::unique_ptr<SerialBackend> inner,
                                             std::shared_ptr<LineBytes> bytes,
                                             const CountingClock* clock)
    : inner_(std::move(inner)), bytes_(std::move(bytes)), clock_(clock) {}

bool CountingSerialBackend::Read(std::uint8_t* buffer, std::size_t count, std::size_t& got) {
  const bool ok = inner_->Read(buffer, count, got);
  bytes_->read += got;
  // Bytes read before any write belong to no exchange and count only in the total.
  if (!bytes_->exchanges.empty()) bytes_->exchanges.back().read += got;
  return ok;
}

bool CountingSerialBackend::Write(const std::uint8_t* bytes, std::size_t count,
                                  std::size_t& written) {
  const bool ok = inner_->Write(bytes, count, written);
  bytes_->written += written;
  // Without a clock every exchange gets waitIndex 0. The exchange is recorded even when the write
  // fails, with whatever count the inner backend reported.
  bytes_->exchanges.push_back(ExchangeBytes{written, 0, clock_ ? clock_->Waits().size() : 0});
  return ok;
}

}  // namespace zemra::bench
