#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/ParameterTypes.h"

namespace zemra {

class CQRVSerialPort;

// What came back to one probe frame during a bus scan.
enum class ProbeVerdict {
  kSilent,        // nothing
  kAnswered,      // one whole reply from the address probed, with its "*"
  kWrongAddress,  // one whole reply, but carrying another unit's address byte
  kGarbled,       // bytes that are no single reply: noise, or two units talking at once
};

// Judges the raw bytes that answered a probe of `address`. Pure: no line, no clock.
ProbeVerdict JudgeProbeAnswer(std::string_view bytes, std::uint8_t address);

// Who a unit is: what the window reads when it has connected. What the unit would not tell
// stays unknown.
struct UnitIdentity {
  bool identified = false;  // "IFO 1" answered with an information text
  std::string identityLine;
  Thermometer record;  // kind, range, unit: valid when identified
  std::optional<std::int32_t> serialNumber;
};

// Asks the unit the link addresses for its information text and serial number.
UnitIdentity IdentifyUnit(CQRVSerialPort& link);

// One unit that answered a scan.
struct FoundUnit {
  int address = 0;
  int baudIndex = 0;
  UnitIdentity identity;
};

struct ScanRequest {
  std::uint16_t port = 1;
  int from = 1;  // never below 1: every unit answers address 0 at once
  int to = 254;
  std::vector<int> baudIndices = {3};  // each speed is scanned in this order
};

struct ScanProgress {
  int baudIndex = 0;
  int address = 0;  // the address just done
  int done = 0;     // addresses done, over every speed
  int total = 0;
  int found = 0;
};

// Watches a scan from the thread that runs it.
class ScanObserver {
 public:
  virtual ~ScanObserver() = default;
  virtual void Progress(const ScanProgress&) {}
  virtual void Found(const FoundUnit&) {}
  // Asked between two addresses; true ends the scan there.
  virtual bool StopRequested() { return false; }
};

struct ScanOutcome {
  std::vector<FoundUnit> units;
  struct Collision {
    int address;
    int baudIndex;
  };
  std::vector<Collision> collisions;  // addresses where replies kept arriving garbled
  int strayReplies = 0;               // whole replies carrying another address byte
  bool stopped = false;               // ended by StopRequested
  bool lineFailed = false;            // the line could not be opened or failed under way
  std::string error;                  // what failed, for the user
};

// Scans the addresses of `request` on the serial line, at each of its speeds: a probe frame
// per address, waiting only as long as a reply to a read frame needs, then the identification
// of each unit that answers ("IFO 1" and the serial number). Sends no set frame and no store,
// and never addresses 0. Stops between two addresses when asked; a line that fails ends the
// scan with what was found so far.
ScanOutcome ScanBus(CQRVSerialPort& link, const ScanRequest& request,
                    ScanObserver* observer = nullptr);

}  // namespace zemra
