#pragma once

#include <string>
#include <string_view>

// The topics the gateway publishes under:
//   PREFIX/SERIAL/reading   every poll, QoS 1, not retained
//   PREFIX/SERIAL/info      the unit's identity and configuration, retained
//   PREFIX/SERIAL/status    "online" or "offline", retained
//   PREFIX/gateway/CLIENT-ID/status   the gateway's own presence, with "offline" as last will

namespace zemra::gateway {

inline constexpr std::string_view kDefaultPrefix = "zemra";

// Empty when `prefix` can stand in front of the gateway's topics; else why not. A prefix is one
// or more levels separated by "/", none of them empty, without the wildcards "#" and "+", without
// NUL, in UTF-8, and not starting with "$" (the broker's own topics).
std::string PrefixProblem(std::string_view prefix);

// Empty when `clientId` is a client ID the gateway can use and put in its status topic: not
// empty, at most 65535 bytes, printable ASCII without "/", "#" and "+".
std::string ClientIdProblem(std::string_view clientId);

// A text from a unit (its serial number) as one topic level: every byte that could change the
// topic's meaning or is not printable ASCII ("/", "+", "#", "%", "$", space, control and
// non-ASCII bytes) is written as "%" and two hex digits, so different texts never share a level.
// An empty text is "%", which no escaped text can be.
std::string EscapeTopicLevel(std::string_view text);

std::string UnitTopic(std::string_view prefix, std::string_view serial, std::string_view leaf);
std::string GatewayStatusTopic(std::string_view prefix, std::string_view clientId);

}  // namespace zemra::gateway
