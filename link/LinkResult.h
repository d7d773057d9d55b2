#pragma once

#include <cstdint>

namespace zemra {

// What every link operation returns. The numbers are the protocol's own result codes, passed on
// unchanged from the exchange that failed through every sequence built on it.
enum class LinkResult : std::int32_t {
  kOk = 0,
  // Writing a frame, reading a reply or opening the serial port failed. Also every Ethernet
  // Open: its outcome arrives later as a socket event.
  kIoFailed = -1,
  kErrorReply = -2,  // the thermometer answered "*...": reply error message 190 is stored
  kOutOfRange = -3,  // a value outside its allowed range; nothing was sent
  kNoReply = -4,     // no reply, and no answer to the probe either
};

constexpr bool Failed(LinkResult result) {
  return result != LinkResult::kOk;
}

// The thermometer is gone: the window drops the connection and tries again. Any other failure
// is reported and the connection kept.
constexpr bool IsConnectionLost(LinkResult result) {
  return result == LinkResult::kIoFailed || result == LinkResult::kNoReply;
}

// The code as the protocol numbers it, for a message or a script's log.
constexpr std::int32_t ToCode(LinkResult result) {
  return static_cast<std::int32_t>(result);
}

// Says at the call that the result of a link operation is not wanted there.
constexpr void Ignore(LinkResult) {}

}  // namespace zemra
