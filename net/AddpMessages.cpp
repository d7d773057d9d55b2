/*
 * Builds the ADDP request datagrams, reads the units' answers, and converts MAC and IPv4 addresses
 * between byte arrays and text. Fixed-size requests are filled in place by PutHeader and Put.
 * Requests that end in a password grow in a vector from Begin through Append to Finish, which
 * writes the payload length last, once it is known. The parsers check the magic, the message type
 * and the lengths before reading any field, and give nothing rather than a partial result.
 */
#include "net/AddpMessages.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace zemra::addp {

namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'D', 'I', 'G', 'I'};

// Field types of the units' answers.
constexpr std::uint8_t kMacField = 0x01;
constexpr std::uint8_t kResultMessageField = 0x09;
constexpr std::uint8_t kResultFlagField = 0x0a;

// Writes the 8-byte header (magic, message type, payload length) and returns the offset that
// follows it.
template <std::size_t N>
std::size_t PutHeader(std::array<std::uint8_t, N>& out, std::uint16_t type) {
  static_assert(N > 8);
  // The payload is everything after the header. For the 14-byte discovery request it is 6, so
  // bytes 6 and 7 become 0x00 0x06, and type 1 puts 0x00 0x01 in bytes 4 and 5.
  constexpr std::size_t payload = N - 8;
  std::copy(kMagic.begin(), kMagic.end(), out.begin());
  out[4] = static_cast<std::uint8_t>(type >> 8);
  out[5] = static_cast<std::uint8_t>(type);
  out[6] = static_cast<std::uint8_t>(payload >> 8);
  out[7] = static_cast<std::uint8_t>(payload);
  return 8;
}

// The same at the front of a request whose length its password decides; the payload length
// is filled in by Finish.
std::vector<std::uint8_t> Begin(std::uint16_t type) {
  // Bytes 6 and 7 are left zero by the resize, and Finish must overwrite them before the datagram
  // is sent.
  std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
  out.push_back(static_cast<std::uint8_t>(type >> 8));
  out.push_back(static_cast<std::uint8_t>(type));
  out.resize(8);
  return out;
}

template <std::size_t M>
void Append(std::vector<std::uint8_t>& out, const std::array<std::uint8_t, M>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The length byte and the password follow the MAC in the configuration and reboot requests.
std::vector<std::uint8_t> Finish(std::vector<std::uint8_t> out, std::string_view password) {
  // A longer password is cut so that its length fits the single length byte. With the 4-byte
  // default, a configuration request is 8 + 4 + 4 + 4 + 6 + 1 + 4 = 31 bytes (payload 23) and a
  // reboot request is 8 + 6 + 1 + 4 = 19 (payload 11), the sizes the header declares.
  password = password.substr(0, kMaxPasswordSize);
  out.push_back(static_cast<std::uint8_t>(password.size()));
  out.insert(out.end(), password.begin(), password.end());
  const std::size_t payload = out.size() - 8;
  out[6] = static_cast<std::uint8_t>(payload >> 8);
  out[7] = static_cast<std::uint8_t>(payload);
  return out;
}

template <std::size_t N, std::size_t M>
std::size_t Put(std::array<std::uint8_t, N>& out, std::size_t at,
                const std::array<std::uint8_t, M>& bytes) {
  // The caller must leave room, so at plus M may not exceed N. The discovery request writes its
  // 6-byte MAC at 8 into 14 bytes.
  std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
  return at + M;
}

template <std::size_t N>
std::array<std::uint8_t, N> Take(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::array<std::uint8_t, N> out{};
  // Relies on the caller for the length: ParseDiscoveryReply's 34-byte minimum covers its last
  // read, bytes 30 to 33.
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), N, out.begin());
  return out;
}

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// Splits `text` at `separator` into exactly `parts.size()` pieces; false otherwise.
template <std::size_t N>
bool SplitExactly(std::string_view text, char separator, std::array<std::string_view, N>& parts) {
  std::size_t index = 0;
  for (;;) {
    const std::size_t end = text.find(separator);
    // Tested before the piece is stored, so a text with more than N - 1 separators stops here
    // instead of writing past parts. For N = 6, "a:b:c:d:e:f:g" fails on its seventh piece, while
    // "a:b:c" ends with index 3 and fails below. Empty pieces, as in "a::b", are kept for the
    // caller to reject.
    if (index == N) return false;
    parts[index++] = text.substr(0, end);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return index == N;
}

}  // namespace

std::array<std::uint8_t, kDiscoveryRequestSize> BuildDiscoveryRequest(const MacAddress& unit) {
  std::array<std::uint8_t, kDiscoveryRequestSize> out{};
  // PutHeader returns 8, so the MAC fills bytes 8 to 13.
  Put(out, PutHeader(out, kDiscoveryRequestType), unit);
  return out;
}

std::vector<std::uint8_t> BuildNetworkConfigRequest(const Ipv4Bytes& address, const Ipv4Bytes& mask,
                                                    const Ipv4Bytes& gateway,
                                                    const MacAddress& unit,
                                                    std::string_view password) {
  std::vector<std::uint8_t> out = Begin(kNetworkConfigRequestType);
  Append(out, address);
  Append(out, mask);
  Append(out, gateway);
  Append(out, unit);
  return Finish(std::move(out), password);
}

std::vector<std::uint8_t> BuildRebootRequest(const MacAddress& unit, std::string_view password) {
  std::vector<std::uint8_t> out = Begin(kRebootRequestType);
  Append(out, unit);
  return Finish(std::move(out), password);
}

std::optional<ResultReply> ParseResultReply(std::span<const std::uint8_t> datagram,
                                            std::uint16_t type) {
  if (datagram.size() < 8 || !std::equal(kMagic.begin(), kMagic.end(), datagram.begin())) {
    return std::nullopt;
  }
  if (((unsigned{datagram[4]} << 8) | datagram[5]) != type) return std::nullopt;
  // The declared payload bounds the fields. Bytes beyond it are ignored, and a payload longer than
  // the datagram rejects the whole answer.
  const std::size_t payload = (std::size_t{datagram[6]} << 8) | datagram[7];
  if (8 + payload > datagram.size()) return std::nullopt;
  ResultReply reply;
  bool named = false;
  for (std::size_t at = 8; at < 8 + payload;) {
    // Each field is a type byte, a length byte and that many value bytes, and both its head and
    // its value must lie inside the payload. A payload of 0x01 0x06 plus six MAC bytes is 8 bytes
    // long: the field ends at 16 = 8 + 8 and the loop stops.
    if (at + 2 > 8 + payload || at + 2 + datagram[at + 1] > 8 + payload) return std::nullopt;
    const std::uint8_t field = datagram[at];
    const std::span<const std::uint8_t> value = datagram.subspan(at + 2, datagram[at + 1]);
    // A MAC field of any other length, an empty flag and unknown field types are stepped over. A
    // field seen twice keeps its last value.
    if (field == kMacField && value.size() == 6) {
      std::copy(value.begin(), value.end(), reply.mac.begin());
      named = true;
    } else if (field == kResultFlagField && !value.empty()) {
      reply.ok = value[0] == 0x00;
    } else if (field == kResultMessageField) {
      reply.message.assign(value.begin(), value.end());
    }
    at += 2 + value.size();
  }
  // Without a 6-byte MAC the answer cannot be matched to a unit, so it counts as no answer.
  if (!named) return std::nullopt;
  return reply;
}

std::optional<DiscoveryReply> ParseDiscoveryReply(std::span<const std::uint8_t> datagram) {
  if (datagram.size() < kMinDiscoveryReplySize) return std::nullopt;
  if (!std::equal(kMagic.begin(), kMagic.end(), datagram.begin())) return std::nullopt;
  const unsigned type = (unsigned{datagram[4]} << 8) | datagram[5];
  if (type != kDiscoveryReplyType) return std::nullopt;

  DiscoveryReply reply;
  // The address mode is read from the low byte of the payload length, not from a field.
  reply.isStatic = datagram[7] == kStaticLengthByte;
  reply.mac = Take<6>(datagram, 10);
  reply.address = Take<4>(datagram, 18);
  reply.mask = Take<4>(datagram, 24);
  reply.gateway = Take<4>(datagram, 30);
  return reply;
}

std::string FormatMac(const MacAddress& mac) {
  // 17 characters plus the terminating null.
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return text;
}

std::string FormatIpv4(const Ipv4Bytes& address) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
  return text;
}

std::string FormatIpv4(std::uint32_t hostOrderAddress) {
  // The most significant byte becomes the first dotted part: 0xC0A80032 gives 192.168.0.50.
  return FormatIpv4(Ipv4Bytes{static_cast<std::uint8_t>(hostOrderAddress >> 24),
                              static_cast<std::uint8_t>(hostOrderAddress >> 16),
                              static_cast<std::uint8_t>(hostOrderAddress >> 8),
                              static_cast<std::uint8_t>(hostOrderAddress)});
}

std::optional<MacAddress> ParseMac(std::string_view text) {
  std::array<std::string_view, 6> parts;
  if (!SplitExactly(text, ':', parts)) return std::nullopt;
  MacAddress mac{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // One or two hex digits keep the value at most 255, so the cast loses nothing.
    if (parts[i].empty() || parts[i].size() > 2) return std::nullopt;
    int value = 0;
    for (char c : parts[i]) {
      const std::optional<int> digit = HexDigit(c);
      if (!digit) return std::nullopt;
      value = value * 16 + *digit;
    }
    mac[i] = static_cast<std::uint8_t>(value);
  }
  return mac;
}

std::optional<Ipv4Bytes> ParseDottedQuad(std::string_view text) {
  std::array<std::string_view, 4> parts;
  if (!SplitExactly(text, '.', parts)) return std::nullopt;
  Ipv4Bytes address{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Three digits allow leading zeros, so "001" reads as 1. "256" passes this length test and is
    // refused by the range test below.
    if (parts[i].empty() || parts[i].size() > 3) return std::nullopt;
    int value = 0;
    for (char c : parts[i]) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return std::nullopt;
    address[i] = static_cast<std::uint8_t>(value);
  }
  return address;
}

std::uint32_t ToHostOrder(const Ipv4Bytes& address) {
  return (std::uint32_t{address[0]} << 24) | (std::uint32_t{address[1]} << 16) |
         (std::uint32_t{address[2]} << 8) | address[3];
}

bool IsUnicastHost(const Ipv4Bytes& address, const Ipv4Bytes& mask) {
  const std::uint8_t first = address[0];
  // Rejects 0/8 and everything from 224 up, which covers multicast, 240/4 and 255.255.255.255.
  if (first == 0 || first >= 224) return false;
  const std::uint32_t hostBits = ~ToHostOrder(mask);
  // A zero mask makes every bit a host bit and leaves no network to send to.
  if (hostBits == 0xFFFFFFFFu) return false;
  // A /31 or /32 network has no network or broadcast address of its own.
  if (std::popcount(hostBits) < 2) return true;
  const std::uint32_t host = ToHostOrder(address) & hostBits;
  return host != 0 && host != hostBits;
}

}  // namespace zemra::addp
