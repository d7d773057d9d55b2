/*
 * Decides whether proposed IP settings for a unit may be sent, and gives one sentence for the user
 * naming the first fault found. UnreachableIpSettings parses the three texts, then checks the
 * mask, the address against that mask, and the gateway against both, in that order, since the
 * later checks read the mask's bits as a valid prefix. RefusedIpSettings adds the faults that only
 * this computer's adapters reveal. IpSettingsWarnings separately flags an address that lies on
 * none of their networks, which does not block the change.
 */
#include "net/IpSettingsCheck.h"

#include <bit>
#include <cstdint>

#include "net/AddpMessages.h"

namespace zemra {

namespace {

using addp::FormatIpv4;
using addp::Ipv4Bytes;

// "192.168.1.0/24".
std::string SubnetText(std::uint32_t address, std::uint32_t mask) {
  return FormatIpv4(address & mask) + "/" + std::to_string(std::popcount(mask));
}

// Why `address` is no single host's whatever the mask; empty when it may be one.
std::string NotAHost(const Ipv4Bytes& address) {
  const std::string text = FormatIpv4(address);
  if (address[0] == 0) return text + " does not name a host (addresses beginning with 0 do not)";
  // Tested before the 240 range so that the limited broadcast gets its own reason.
  if (address == Ipv4Bytes{255, 255, 255, 255}) return text + " is the broadcast to every host";
  if (address[0] >= 224 && address[0] < 240) return text + " is a multicast (group) address";
  if (address[0] >= 240) return text + " is a reserved address, not a host's";
  return {};
}

std::optional<std::string> CheckAddress(const Ipv4Bytes& address, std::uint32_t mask) {
  if (std::string why = NotAHost(address); !why.empty()) {
    return "The IP address " + why + ": the unit could not be reached at it.";
  }
  const std::uint32_t host = addp::ToHostOrder(address);
  const std::uint32_t hostBits = ~mask;
  // A /31 or /32 has no network or broadcast address of its own.
  if (std::popcount(hostBits) < 2) return std::nullopt;
  const std::string subnet = SubnetText(host, mask);
  if ((host & hostBits) == 0) {
    return "The IP address " + FormatIpv4(address) + " is the network address of the subnet " +
           subnet + ", not a host's: the unit could not be reached at it.";
  }
  if ((host & hostBits) == hostBits) {
    return "The IP address " + FormatIpv4(address) + " is the broadcast address of the subnet " +
           subnet + ": the unit could not be reached at it.";
  }
  return std::nullopt;
}

std::optional<std::string> CheckMask(const Ipv4Bytes& maskBytes) {
  const std::uint32_t mask = addp::ToHostOrder(maskBytes);
  // Zero must be caught here, because its inverse plus one wraps to 0 and IsContiguousMask(0) is
  // true.
  if (mask == 0) {
    return "The subnet mask 0.0.0.0 leaves the unit no network of its own: it could not be "
           "reached.";
  }
  if (!IsContiguousMask(mask)) {
    return "The subnet mask " + FormatIpv4(maskBytes) +
           " is not a mask: its ones must come first, without gaps (for example 255.255.255.0).";
  }
  return std::nullopt;
}

std::optional<std::string> CheckGateway(const Ipv4Bytes& gateway, const Ipv4Bytes& address,
                                        std::uint32_t mask) {
  if (gateway == Ipv4Bytes{0, 0, 0, 0}) return std::nullopt;  // no gateway
  const std::uint32_t at = addp::ToHostOrder(gateway);
  const std::uint32_t own = addp::ToHostOrder(address);
  const std::string subnet = SubnetText(own, mask);
  if ((at & mask) != (own & mask)) {
    return "The gateway " + FormatIpv4(gateway) + " is not in the unit's subnet " + subnet +
           ", so the unit could not reach it. Use 0.0.0.0 for no gateway.";
  }
  // Inside the subnet the address checks say whether it is a host's.
  if (CheckAddress(gateway, mask)) {
    // CheckAddress's own sentence is dropped for one that speaks of the gateway.
    return "The gateway " + FormatIpv4(gateway) + " is not the address of a single host of the " +
           "subnet " + subnet + ". Use 0.0.0.0 for no gateway.";
  }
  return std::nullopt;
}

bool IsLoopback(const Ipv4Bytes& address) {
  return address[0] == 127;
}

}  // namespace

std::optional<std::string> RefusedIpSettings(const UnitInfo& settings, const UnitInfo& current,
                                             const std::vector<Adapter>& adapters) {
  if (auto fault = UnreachableIpSettings(settings)) return fault;
  // Cannot be empty here: UnreachableIpSettings would already have returned a fault for text that
  // does not parse.
  const Ipv4Bytes address = *addp::ParseDottedQuad(settings.ipAddress);
  const std::uint32_t host = addp::ToHostOrder(address);
  for (const Adapter& adapter : adapters) {
    // The adapter's address is compared with the number that ToHostOrder gives.
    if (adapter.address == host) {
      return "The IP address " + settings.ipAddress + " is this computer's own (" + adapter.name +
             "): the unit and this computer would clash.";
    }
  }
  const std::optional<Ipv4Bytes> now = addp::ParseDottedQuad(current.ipAddress);
  // A unit already on loopback, as on a test bench, may stay there. A current address that does
  // not parse counts as not loopback.
  if (IsLoopback(address) && !(now && IsLoopback(*now))) {
    return "The IP address " + settings.ipAddress +
           " is a loopback address, which never leaves a computer: the unit could not be "
           "reached at it.";
  }
  return std::nullopt;
}

std::vector<std::string> IpSettingsWarnings(const UnitInfo& settings,
                                            const std::vector<Adapter>& adapters) {
  const std::optional<Ipv4Bytes> address = addp::ParseDottedQuad(settings.ipAddress);
  // Text that does not parse gets no warning, since the refusal checks report it.
  if (!address) return {};
  const std::uint32_t host = addp::ToHostOrder(*address);
  for (const Adapter& adapter : adapters) {
    // One adapter whose network holds the address is enough. With no adapters at all, the warning
    // is always given.
    if ((host & adapter.netmask) == (adapter.address & adapter.netmask)) return {};
  }
  return {kNoLocalNetworkWarning};
}

bool IsContiguousMask(std::uint32_t mask) {
  // Leading ones then zeros: the inverted mask plus one is a power of two (or zero).
  const std::uint32_t hostBits = ~mask;
  return (hostBits & (hostBits + 1)) == 0;
}

std::optional<std::string> UnreachableIpSettings(const UnitInfo& settings) {
  const std::optional<Ipv4Bytes> address = addp::ParseDottedQuad(settings.ipAddress);
  const std::optional<Ipv4Bytes> mask = addp::ParseDottedQuad(settings.subnetMask);
  const std::optional<Ipv4Bytes> gateway = addp::ParseDottedQuad(settings.gateway);
  // Parse failures are reported in address, mask, gateway order, and only the first is given.
  if (!address) return "The IP address " + settings.ipAddress + " is not an IPv4 address.";
  if (!mask) return "The subnet mask " + settings.subnetMask + " is not an IPv4 address.";
  if (!gateway) return "The gateway " + settings.gateway + " is not an IPv4 address.";
  if (auto fault = CheckMask(*mask)) return fault;
  const std::uint32_t maskBits = addp::ToHostOrder(*mask);
  if (auto fault = CheckAddress(*address, maskBits)) return fault;
  return CheckGateway(*gateway, *address, maskBits);
}

}  // namespace zemra
