#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link/CQRVSerialPort.h"
#include "ui/LinkWorker.h"

namespace zemra {

// What a poll takes from the window when it is queued.
struct PollInputs {
  bool full = false;              // the full poll, every eleventh
  bool analogueSelected = false;  // the panel shows the emissivity control on the analogue input
  // The live values as the window has them; a read that brings nothing keeps them.
  double temperature = 0.0;
  std::int32_t internalTemperature = 0;
  std::uint32_t flags = 0;
};

// What one poll brought back to the window.
struct PollResult {
  LinkResult code = LinkResult::kOk;  // of the first failed read, which ends the poll
  LinkErrors errors;
  bool full = false;
  double temperature = 0.0;
  std::int32_t internalTemperature = 0;
  std::uint32_t flags = 0;
  // The quick poll, while the emissivity follows an analogue input: what the unit uses now.
  std::optional<double> liveEmissivity;
  // The full poll.
  std::string information, label;
  std::int32_t timeFunction = -1;
  OutputData output;
  // After the poll proper; their failures are not reported.
  bool laserRead = false;
  bool laserOn = false;
  bool secondInternalRead = false;
  std::int32_t secondInternal = 0;
};

// One poll, on the link worker: the quick poll (HTP, IAC, ANC, the live emissivity, FLG) or the
// full poll (the link's Poll), then the laser state and a second internal reading.
PollResult RunPoll(CQRVSerialPort& link, const PollInputs& inputs);

}  // namespace zemra
