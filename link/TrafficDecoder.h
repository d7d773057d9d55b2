#pragma once

#include <string>

#include "link/TrafficObserver.h"

namespace zemra {

// What the transfers of the link say, for a person watching them: a sent frame as "read HTP",
// "set EMS 950" or "probe"; a reply as the value of the command it answers ("HTP = 1200"),
// "error reply", "no reply", or the probe's answer. It remembers the last frame sent, since a
// reply does not name its command.
class TrafficDecoder {
 public:
  std::string Decode(const TrafficEntry& entry);

 private:
  std::string DecodeSent(const std::string& text);
  std::string DecodeReply(const TrafficEntry& entry);

  std::string m_asked;  // the command of the last read frame; "" after a set frame
  bool m_probing = false;
};

// The bytes in hex, two digits each, separated by spaces.
std::string TrafficHex(const std::vector<std::uint8_t>& bytes);
// The bytes as text: printable characters as they are, the framing characters named (<STX>,
// <ETX>, <CR>, <LF>, <NUL>), any other byte as <xx> in hex.
std::string TrafficText(const std::vector<std::uint8_t>& bytes);

}  // namespace zemra
