#pragma once

#include <optional>
#include <string>

#include "net/UnitDiscovery.h"

namespace zemra {

// Why a unit given these IP settings could no longer be reached, as a sentence for the user;
// nothing when they are settings a working network could use. Accepted:
// - an address of a single host (not 0.0.0.0 or anything else in 0/8, not multicast 224/4, not
//   reserved 240/4 or the limited broadcast) that is neither the network nor the broadcast
//   address of its subnet (a /31 or /32 has neither);
// - a mask of 1 to 32 leading ones without gaps;
// - gateway 0.0.0.0, meaning none, or an address of a single host in the same subnet.
// Loopback addresses pass: they name a single host, and the units of a test bench live there.
std::optional<std::string> UnreachableIpSettings(const UnitInfo& settings);

// True when the mask's ones all come first: 255.255.255.0 is, 255.0.255.0 is not.
bool IsContiguousMask(std::uint32_t mask);

}  // namespace zemra
