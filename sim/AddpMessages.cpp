/*
 * Reads the requests and builds the replies of a simulated unit's discovery protocol. Each message
 * is an eight-byte header ("DIGI", then a big-endian type and payload length) followed by a
 * payload. Replies are built as type-length-value fields, and Header is prepended once the
 * payload's size is known; requests are read at fixed offsets.
 */
#include "sim/AddpMessages.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zemra::sim {
namespace {

// The magic, type and payload length; ParseAddpRequest takes the payload's size from the
// datagram's size, not from the length field.
constexpr std::size_t kHeader = 8;

// Field types of the payload.
enum : std::uint8_t {
  kFieldMac = 0x01,
  kFieldIp = 0x02,
  kFieldMask = 0x03,
  kFieldName = 0x04,
  kFieldResultMessage = 0x09,
  kFieldResultFlag = 0x0a,
  kFieldGateway = 0x0b,
  kFieldDhcp = 0x10,
  kFieldLease = 0x1c,
  kFieldVersion = 0x08,
  kFieldPort = 0x1d,
  // A field of no meaning that clients skip by its length; it fills a static unit's reply to
  // its payload length of 0x60.
  kFieldFiller = 0xff,
};

// Big-endian, high byte first.
void Put16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value & 0xff));
}

// The length byte is the value's size cut to one byte, so values must stay within 255 bytes; the
// name and message are cut to fit.
template <typename Bytes>
void Field(std::string& out, std::uint8_t type, const Bytes& value) {
  out.push_back(static_cast<char>(type));
  out.push_back(static_cast<char>(value.size()));
  out.append(reinterpret_cast<const char*>(value.data()), value.size());
}

std::string Header(std::uint16_t type, std::size_t payload) {
  std::string out = "DIGI";
  Put16(out, type);
  Put16(out, static_cast<std::uint16_t>(payload));
  return out;
}

template <std::size_t N>
std::array<std::uint8_t, N> Take(const std::uint8_t* data) {
  std::array<std::uint8_t, N> out{};
  std::copy(data, data + N, out.begin());
  return out;
}

}  // namespace

std::optional<AddpRequest> ParseAddpRequest(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader || std::memcmp(data, "DIGI", 4) != 0) return std::nullopt;
  AddpRequest request;
  request.type = static_cast<std::uint16_t>(data[4] << 8 | data[5]);
  const std::size_t payload = size - kHeader;
  const std::uint8_t* p = data + kHeader;
  switch (request.type) {
    case kAddpDiscoveryRequest:
      if (payload < 6) return std::nullopt;
      request.mac = Take<6>(p);
      return request;
    case kAddpConfigRequest:
      // Configuration payload: IP, mask and gateway at 0, 4 and 8, the MAC at 12, the password's
      // length byte at 18 and its text from 19, which must fit in what remains.
      if (payload < 23 || p[18] > payload - 19) return std::nullopt;
      request.ip = Take<4>(p);
      request.mask = Take<4>(p + 4);
      request.gateway = Take<4>(p + 8);
      request.mac = Take<6>(p + 12);
      request.password.assign(reinterpret_cast<const char*>(p + 19), p[18]);
      return request;
    case kAddpRebootRequest:
      // Reboot payload: the MAC, then the password's length byte at 6 and its text from 7.
      if (payload < 11 || p[6] > payload - 7) return std::nullopt;
      request.mac = Take<6>(p);
      request.password.assign(reinterpret_cast<const char*>(p + 7), p[6]);
      return request;
    default:
      return std::nullopt;
  }
}

std::string BuildDiscoveryReply(const AddpIdentity& unit) {
  std::string payload;
  Field(payload, kFieldMac, unit.mac);
  Field(payload, kFieldIp, unit.ip);
  Field(payload, kFieldMask, unit.mask);
  Field(payload, kFieldGateway, unit.gateway);
  // The DHCP byte is 0 for a static unit and 1 otherwise; port 2101 goes out big-endian.
  Field(payload, kFieldDhcp,
        std::array<std::uint8_t, 1>{static_cast<std::uint8_t>(unit.staticAddress ? 0 : 1)});
  Field(payload, kFieldPort, std::array<std::uint8_t, 2>{2101 >> 8, 2101 & 0xff});
  Field(payload, kFieldVersion, std::string("ZEMRAnet interface 1.4"));
  // Readers take the payload length for the address mode, so a static unit's payload is exactly
  // 0x60: the name as long as it fits beside an empty filler field, the filler the rest.
  constexpr std::size_t kFieldHead = 2;
  // The fields before this one take 57 bytes, so room is 96 - 57 - 4 = 35. For example, a 4-byte
  // name brings the payload to 63, and the filler then holds 96 - 63 - 2 = 31 zero bytes.
  const std::size_t room = kStaticPayloadLength - payload.size() - 2 * kFieldHead;
  Field(payload, kFieldName, unit.name.substr(0, room));
  Field(payload, kFieldFiller,
        std::string(kStaticPayloadLength - payload.size() - kFieldHead, '\0'));
  // Only a DHCP unit adds the lease field, after the filler, so only its payload is longer than
  // 0x60.
  if (!unit.staticAddress)
    Field(payload, kFieldLease, std::array<std::uint8_t, 4>{0, 1, 0x51, 0x80});
  return Header(kAddpDiscoveryReply, payload.size()) + payload;
}

std::string BuildResultReply(std::uint16_t type, const MacAddress& mac, bool ok,
                             const std::string& message) {
  std::string payload;
  Field(payload, kFieldMac, mac);
  Field(payload, kFieldResultFlag,
        std::array<std::uint8_t, 1>{static_cast<std::uint8_t>(ok ? 0x00 : 0xFF)});
  Field(payload, kFieldResultMessage, message.substr(0, 255));
  return Header(type, payload.size()) + payload;
}

bool MacMatches(const MacAddress& asked, const MacAddress& own) {
  return asked == own || std::all_of(asked.begin(), asked.end(), [](auto b) { return b == 0xff; });
}

std::string MacText(const MacAddress& mac) {
  // Six two-digit groups and five colons fill 17 characters, plus the NUL.
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return text;
}

std::string IpText(const Ipv4& ip) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
  return text;
}

std::optional<Ipv4> ParseIp(const std::string& text) {
  in_addr addr{};
  // inet_pton takes only four decimal parts, and s_addr is in network order, so its bytes copy
  // straight into dotted order.
  if (::inet_pton(AF_INET, text.c_str(), &addr) != 1) return std::nullopt;
  Ipv4 ip;
  std::memcpy(ip.data(), &addr.s_addr, 4);
  return ip;
}

}  // namespace zemra::sim
