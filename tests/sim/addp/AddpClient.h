/*
 * Builds ADDP requests and takes replies apart for the simulator tests, working only from the
 * datagram layout. Header and the request builders lay out the bytes, and Udp sends them, then
 * collects datagrams until a quiet spell passes. Fields splits a reply into type-length-value
 * fields, while Dotted, Mac and MacBytes turn raw bytes into text and back. All bytes travel in
 * std::string.
 */
#pragma once

// A tiny ADDP client written from the datagram layout alone.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zemra::simtest {

struct Reply {
  std::string bytes;
  std::string from;  // sender's address
};

inline std::string Dotted(const std::string& d, std::size_t at) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", static_cast<unsigned char>(d[at]),
                static_cast<unsigned char>(d[at + 1]), static_cast<unsigned char>(d[at + 2]),
                static_cast<unsigned char>(d[at + 3]));
  return text;
}

// 18 chars hold the 17 of six uppercase hex pairs with colons, plus the NUL.
inline std::string Mac(const std::string& d, std::size_t at) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X",
                static_cast<unsigned char>(d[at]), static_cast<unsigned char>(d[at + 1]),
                static_cast<unsigned char>(d[at + 2]), static_cast<unsigned char>(d[at + 3]),
                static_cast<unsigned char>(d[at + 4]), static_cast<unsigned char>(d[at + 5]));
  return text;
}

// Eight bytes: "DIGI", then type and length each as a zero high byte and a one-byte low byte, so
// both are limited to 255. Header(1, 6) gives DIGI 0 1 0 6.
inline std::string Header(std::uint8_t type, std::uint8_t length) {
  return std::string("DIGI") + '\0' + static_cast<char>(type) + '\0' + static_cast<char>(length);
}
// The default MAC is six 0xFF bytes.
inline std::string DiscoveryRequest(const std::string& mac = std::string(6, '\xff')) {
  return Header(1, 6) + mac;
}
inline std::string ConfigRequest(const std::string& ip, const std::string& mask,
                                 const std::string& gateway, const std::string& mac,
                                 const std::string& password) {
  // The fixed length 23 fits only 4-byte addresses, a 6-byte MAC and a 4-byte password after its
  // length byte 4.
  return Header(3, 23) + ip + mask + gateway + mac + '\x04' + password;
}
inline std::string RebootRequest(const std::string& mac, const std::string& password) {
  return Header(5, 11) + mac + '\x04' + password;
}

struct Field {
  std::uint8_t type;
  std::string value;
};

// The type-length-value fields of a datagram's payload, in order; `whole` is false when the
// last one runs past the end of the datagram.
inline std::vector<Field> Fields(const std::string& d, bool& whole) {
  std::vector<Field> fields;
  // Fields start after the 8-byte header; each is a type byte, a length byte, then that many
  // bytes.
  std::size_t at = 8;
  while (at + 2 <= d.size()) {
    const std::size_t length = static_cast<unsigned char>(d[at + 1]);
    // A field that would run past the end stops the loop with `at` before it, so `whole` is false.
    // For example, 13 bytes whose first field claims length 5 stop at 8.
    if (at + 2 + length > d.size()) break;
    fields.push_back({static_cast<std::uint8_t>(d[at]), d.substr(at + 2, length)});
    at += 2 + length;
  }
  whole = at == d.size();
  return fields;
}

// Raw bytes of a MAC text "02:5A:..." .
inline std::string MacBytes(const std::string& text) {
  std::string bytes;
  // The condition equals i < size, so the loop steps one hex pair per 3 chars. "02:5A:4D:00:00:02"
  // (17 chars) reads at 0, 3, …, 15, giving 6 bytes; a non-hex pair makes stoi throw.
  for (std::size_t i = 0; i + 1 < text.size() + 1; i += 3) {
    bytes.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

class Udp {
 public:
  // Port 0 lets the kernel choose. SO_BROADCAST is needed to send to a broadcast address.
  explicit Udp(std::uint16_t localPort = 0) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Requests to the ADDP group leave by loopback, the only interface the tests have.
    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(localPort);
    // Ok reports the bind result alone.
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Udp() { ::close(fd_); }
  Udp(const Udp&) = delete;
  Udp& operator=(const Udp&) = delete;
  bool Ok() const { return ok_; }

  // True only when the whole datagram went out in one sendto.
  bool SendTo(const std::string& bytes, const std::string& address, std::uint16_t port = 2362) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    return ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to),
                    sizeof to) == static_cast<ssize_t>(bytes.size());
  }

  // Every datagram until `quietMs` pass without one.
  std::vector<Reply> Collect(int quietMs = 300) {
    std::vector<Reply> replies;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      // A timeout or error ends collection. Each arriving datagram restarts the quiet wait, so a
      // sender repeating faster than quietMs keeps it going.
      if (::poll(&p, 1, quietMs) <= 0) return replies;
      // A datagram longer than 2048 bytes is cut to 2048 by recvfrom.
      char buffer[2048];
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t n =
          ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (n < 0) return replies;
      char text[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
      replies.push_back(Reply{std::string(buffer, static_cast<std::size_t>(n)), text});
    }
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

}  // namespace zemra::simtest
