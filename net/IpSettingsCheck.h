#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/UnitDiscovery.h"
#include "platform/Adapters.h"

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

// UnreachableIpSettings, and what only this computer's adapters can tell: an address that one
// of `adapters` has already (the unit would clash with this computer), and a loopback address
// (127/8) for a unit that is not on loopback now, as a real unit never is: loopback never
// leaves a computer. `current` is the unit as the search found it.
std::optional<std::string> RefusedIpSettings(const UnitInfo& settings, const UnitInfo& current,
                                             const std::vector<Adapter>& adapters);

// What the user is to weigh before settings that are not refused are sent; empty when nothing.
// Today one thing: the new address lies on no network of `adapters`.
std::vector<std::string> IpSettingsWarnings(const UnitInfo& settings,
                                            const std::vector<Adapter>& adapters);

inline constexpr char kNoLocalNetworkWarning[] =
    "This computer has no address on that network; you will not reach the unit until it has "
    "one.";

// True when the mask's ones all come first: 255.255.255.0 is, 255.0.255.0 is not.
bool IsContiguousMask(std::uint32_t mask);

}  // namespace zemra
