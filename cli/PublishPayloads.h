#pragma once

#include <cstdint>
#include <string>

#include "gateway/UnitEvents.h"

// The JSON texts `zemractl publish` sends, one object per message, keys in a fixed order.

namespace zemra::cli {

// PREFIX/SERIAL/reading: {"seq", "time" (ISO 8601 with the offset from UTC), "temperature",
// "unit" ("C" or "F"), "internal", "flags" (the status word as a number), "over_range",
// "under_range", "laser"}.
std::string ReadingPayload(std::uint64_t seq, const gateway::LiveReading& reading);

// PREFIX/SERIAL/info: {"serial", "identity", "type_number", "kind", "range_low", "range_high",
// "unit", "laser_fitted", then "address" and "line" for a serial unit or "ip" for an Ethernet
// one, and "configuration", the ".zcf" text of the configuration as read}.
std::string InfoPayload(const gateway::UnitDescription& identity);

}  // namespace zemra::cli
