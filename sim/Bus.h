#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/FaultPlan.h"
#include "sim/FrameCodec.h"
#include "sim/Replies.h"
#include "sim/Thermometer.h"

namespace zemra::sim {

// One thermometer on a shared serial line, and how it misbehaves there.
struct BusUnit {
  ThermometerConfig config;
  int lateMs = 0;              // every reply comes this much later
  bool silent = false;         // answers nothing at all
  bool probeOnly = false;      // answers the probe, nothing else
  std::uint32_t baudRate = 0;  // answers only while the line runs at this speed (0: any)
};

// "3:ratio,7:single:late=80,12:neither:silent,5:single:baud=19200": address and kind, then any
// of late=MS, silent, probe-only, baud=RATE, sn=N. Units get serial numbers 10001 upward unless
// sn= says otherwise. Two units may share an address: their replies collide.
std::optional<std::vector<BusUnit>> ParseBusUnits(const std::string& text, std::string& error);

// Several thermometers on one line. Every unit a frame is addressed to answers it; when more
// than one does, their replies overlap on the wire and arrive garbled, as on a real RS-485 line.
class Bus {
 public:
  explicit Bus(const std::vector<BusUnit>& units);

  // What comes back on the line, at `lineBaud` (0 when unknown).
  std::vector<Outgoing> Answer(const Frame& frame, const Faults& faults, std::uint32_t lineBaud);

  // Silences the unit (a cable pulled at its end) or lets it answer again. Any thread.
  void SetSilent(int index, bool silent);

  int Size() const { return static_cast<int>(units_.size()); }
  Thermometer& Model(int index) { return *models_[static_cast<std::size_t>(index)]; }

 private:
  std::vector<BusUnit> units_;
  std::vector<std::unique_ptr<Thermometer>> models_;
  std::mutex silencedMutex_;
  std::vector<bool> silenced_;
};

// Two replies sent at once, the second a character behind the first: each byte on the wire is
// what both drivers leave of it.
std::string Collide(const std::string& first, const std::string& second);

}  // namespace zemra::sim
