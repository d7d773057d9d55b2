#pragma once

#include <ostream>

#include "link/LinkResult.h"

namespace zemra {

// Lets a failed expectation name the result rather than dump its bytes.
inline void PrintTo(LinkResult result, std::ostream* os) {
  switch (result) {
    case LinkResult::kOk:
      *os << "kOk";
      return;
    case LinkResult::kIoFailed:
      *os << "kIoFailed";
      return;
    case LinkResult::kErrorReply:
      *os << "kErrorReply";
      return;
    case LinkResult::kOutOfRange:
      *os << "kOutOfRange";
      return;
    case LinkResult::kNoReply:
      *os << "kNoReply";
      return;
  }
  *os << "LinkResult(" << ToCode(result) << ")";
}

inline std::ostream& operator<<(std::ostream& os, LinkResult result) {
  PrintTo(result, &os);
  return os;
}

}  // namespace zemra
