/*
 * Scans serial bus addresses at one or more speeds and judges each probe's raw answer. ScanBus
 * builds a Scan over the request's clamped address range. Run walks the speeds in order, ScanSpeed
 * opens the line and walks the addresses, and ScanAddress probes each one, asking again on garbled
 * answers and identifying each unit that answers. Progress, found units and stop checks go to the
 * optional observer, and outcome_ gathers units, collisions, stray replies and failures. The first
 * speed that fails or is stopped ends the whole scan.
 */
#include "link/BusScan.h"

#include <algorithm>

#include "link/CQRVSerialPort.h"
#include "link/Frames.h"
#include "link/Information.h"
#include "platform/IntText.h"

namespace zemra {

namespace {

// A garbled answer is asked again: noise passes, two units on one address garble every time.
constexpr int kGarbledRetries = 2;
constexpr int kInformationReply = 2048;
constexpr int kSerialNumberReply = 1024;

// JudgeProbeAnswer treats a frame byte inside the reply text as garbling.
bool HoldsFrameByte(std::string_view text) {
  return text.find(static_cast<char>(kStx)) != std::string_view::npos ||
         text.find(static_cast<char>(kEtx)) != std::string_view::npos;
}

class Scan {
 public:
  Scan(CQRVSerialPort& link, const ScanRequest& request, ScanObserver* observer)
      : link_(link), request_(request), observer_(observer) {
    // Clamped to 1..254, so address 0 is never probed: from 1 to 254 at two speeds gives a total
    // of 254 × 2 = 508, and an empty range gives 0.
    from_ = std::max(1, request.from);
    to_ = std::min(254, request.to);
    progress_.total = std::max(0, to_ - from_ + 1) * static_cast<int>(request.baudIndices.size());
  }

  ScanOutcome Run() {
    for (const int baudIndex : request_.baudIndices) {
      if (!ScanSpeed(baudIndex)) break;
    }
    return std::move(outcome_);
  }

 private:
  bool Stop() {
    if (observer_ == nullptr || !observer_->StopRequested()) return false;
    outcome_.stopped = true;
    return true;
  }

  // Records the failure, appends the link's system error text when there is one, closes the line
  // and returns false so that every caller unwinds.
  bool FailLine(const std::string& what) {
    outcome_.lineFailed = true;
    outcome_.error = what;
    const std::string& cause = link_.SystemErrorText();
    if (!cause.empty()) outcome_.error += ": " + cause;
    Ignore(link_.Close());
    return false;
  }

  bool ScanSpeed(int baudIndex) {
    if (Stop()) return false;
    if (link_.OpenLine(request_.port, baudIndex) != LinkResult::kOk) {
      return FailLine("The serial line could not be opened");
    }
    progress_.baudIndex = baudIndex;
    for (int address = from_; address <= to_; ++address) {
      // On a stop request the loop breaks, the line is still closed below, and the false return
      // keeps Run from starting the next speed.
      if (Stop()) break;
      if (!ScanAddress(address, baudIndex)) return false;
      progress_.address = address;
      ++progress_.done;
      progress_.found = static_cast<int>(outcome_.units.size());
      if (observer_) observer_->Progress(progress_);
    }
    Ignore(link_.Close());
    return !outcome_.stopped;
  }

  // False when the line failed.
  bool ScanAddress(int address, int baudIndex) {
    link_.SetUnitAddress(address);
    ProbeVerdict verdict = ProbeVerdict::kGarbled;
    // Up to kGarbledRetries + 1 = 3 probes while the answer stays garbled; any other verdict ends
    // the loop after that probe.
    for (int attempt = 0; attempt <= kGarbledRetries && verdict == ProbeVerdict::kGarbled;
         ++attempt) {
      std::string answer;
      if (link_.QuickProbe(answer) != LinkResult::kOk) {
        return FailLine("The serial line failed at address " + std::to_string(address));
      }
      verdict = JudgeProbeAnswer(answer, static_cast<std::uint8_t>(address));
      // Something else answered for this address: not ours, and asking again tells nothing.
      if (verdict == ProbeVerdict::kWrongAddress) ++outcome_.strayReplies;
    }
    // Only an address that stayed garbled on all three probes counts as a collision; silent and
    // wrong-address ones are passed over.
    if (verdict == ProbeVerdict::kGarbled) outcome_.collisions.push_back({address, baudIndex});
    if (verdict != ProbeVerdict::kAnswered) return true;
    FoundUnit unit{address, baudIndex, IdentifyUnit(link_)};
    outcome_.units.push_back(unit);
    if (observer_) observer_->Found(unit);
    return true;
  }

  CQRVSerialPort& link_;
  const ScanRequest& request_;
  ScanObserver* observer_;
  int from_ = 1;
  int to_ = 254;
  ScanProgress progress_;
  ScanOutcome outcome_;
};

}  // namespace

ProbeVerdict JudgeProbeAnswer(std::string_view bytes, std::uint8_t address) {
  if (bytes.empty()) return ProbeVerdict::kSilent;
  // STX, the address byte (which may be any value), a text with no frame byte in it, ETX.
  const bool framed = bytes.size() >= 3 && bytes.front() == static_cast<char>(kStx) &&
                      bytes.back() == static_cast<char>(kEtx);
  // The text lies between the address byte and the final ETX. For the answer STX, 5, '*', ETX the
  // text is "*", which gives kAnswered when address is 5 and kWrongAddress otherwise.
  const std::string_view text = framed ? bytes.substr(2, bytes.size() - 3) : std::string_view();
  if (!framed || HoldsFrameByte(text) || text.find('*') == std::string_view::npos) {
    return ProbeVerdict::kGarbled;
  }
  return static_cast<std::uint8_t>(bytes[1]) == address ? ProbeVerdict::kAnswered
                                                        : ProbeVerdict::kWrongAddress;
}

UnitIdentity IdentifyUnit(CQRVSerialPort& link) {
  UnitIdentity identity;
  std::string reply;
  if (link.Transact("IFO 1", reply, kInformationReply) == LinkResult::kOk) {
    if (std::optional<std::string> text = ExtractInformationText(reply)) {
      identity.identified = true;
      identity.identityLine = ExtractIdentityLine(reply);
      identity.record = ParseInformation(*text);
    }
  }
  // Not ReadTSN: a unit that answers only its probe gives an empty reply, which must stay "not
  // known" rather than read as serial number 0.
  reply.clear();
  if (link.Transact("TSN", reply, kSerialNumberReply) == LinkResult::kOk) {
    identity.serialNumber = ScanInt(reply);
  }
  return identity;
}

ScanOutcome ScanBus(CQRVSerialPort& link, const ScanRequest& request, ScanObserver* observer) {
  return Scan(link, request, observer).Run();
}

}  // namespace zemra
