#pragma once

#include <cstdint>
#include <ctime>

#include "link/CQRVSerialPort.h"

namespace zemra::gateway {

// One poll's live readings of one unit.
struct UnitReading {
  std::time_t when = 0;
  int milliseconds = 0;  // within the second of `when`
  double temperature = 0.0;
  std::int32_t internalTemperature = 0;
  std::uint32_t flags = 0;
  bool laser = false;
  bool fahrenheit = false;  // the temperatures are in degrees F
  bool fullPoll = false;    // this poll was the full one (information, label, output span)
};

// The window's live poll of one unit, reading for reading and in the same order: a full poll
// first, then ten quick polls and a full poll again. The caller owns the timing between polls.
class UnitPoller {
 public:
  static constexpr int kQuickPollsPerCycle = 10;

  explicit UnitPoller(CQRVSerialPort& link) : link_(&link) {}

  // Polls over another link (the same unit reached anew); the cycle goes on where it was.
  void UseLink(CQRVSerialPort& link) { link_ = &link; }
  // The next poll is a full one, as after a new connection.
  void Restart() { cycle_ = kQuickPollsPerCycle; }
  bool NextIsFull() const { return cycle_ >= kQuickPollsPerCycle; }
  // Kind, range and unit as the last full poll's information text gave them.
  const Thermometer& LastRecord() const { return record_; }

  LinkResult Next(UnitReading& reading);

 private:
  LinkResult QuickPoll(UnitReading& r);
  LinkResult FullPoll(UnitReading& r);

  CQRVSerialPort* link_;
  int cycle_ = kQuickPollsPerCycle;
  bool fahrenheit_ = false;
  Thermometer record_;
};

}  // namespace zemra::gateway
