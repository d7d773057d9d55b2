#pragma once

#include "link/LinkResult.h"

namespace zemra::cli {

// zemractl's exit statuses. Scripts branch on them, so they never change meaning.
inline constexpr int kExitOk = 0;
// No thermometer answered, the connection was lost, or (diff, --verify) the thermometer does
// not hold what the file says.
inline constexpr int kExitNoThermometer = 1;
// publish: the broker turned the gateway away for good (its credentials, QoS 1 refused).
inline constexpr int kExitBrokerRefused = 1;
inline constexpr int kExitRefused = 2;     // the thermometer sent an error reply
inline constexpr int kExitOutOfRange = 3;  // a value outside its allowed range
inline constexpr int kExitFileError = 4;   // a file could not be read or written, or its format
inline constexpr int kExitUsage = 64;      // the command line itself is wrong (EX_USAGE)

// The exit status for a link result: a lost thermometer (no reply, a failed transfer), a
// refusal, a value out of range.
constexpr int ExitForLinkResult(LinkResult result) {
  switch (result) {
    case LinkResult::kOk:
      return kExitOk;
    case LinkResult::kErrorReply:
      return kExitRefused;
    case LinkResult::kOutOfRange:
      return kExitOutOfRange;
    case LinkResult::kIoFailed:
    case LinkResult::kNoReply:
      break;
  }
  return kExitNoThermometer;
}

}  // namespace zemra::cli
