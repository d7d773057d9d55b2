#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zemra::test {

// A TCP address on loopback where a connect neither completes nor fails: a listener whose
// accept queue is full. Linux drops the SYNs that reach a full queue without an answer, so a
// client connecting there waits as it would for a powered-off unit behind a router.
class UnansweringPeer {
 public:
  explicit UnansweringPeer(const std::string& address, std::uint16_t port = 2101) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1 ||
        (ntohl(local.sin_addr.s_addr) >> 24) != 127) {
      throw std::invalid_argument("peers listen on loopback only");
    }
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // A backlog of 0 queues one connection; the filler takes that place and is never accepted.
    filler_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (bind(listener_, reinterpret_cast<const sockaddr*>(&local), sizeof local) < 0 ||
        listen(listener_, 0) < 0 ||
        connect(filler_, reinterpret_cast<const sockaddr*>(&local), sizeof local) < 0) {
      Release();
      throw std::runtime_error("cannot make an unanswering peer on " + address);
    }
  }
  ~UnansweringPeer() { Release(); }

  UnansweringPeer(const UnansweringPeer&) = delete;
  UnansweringPeer& operator=(const UnansweringPeer&) = delete;

 private:
  void Release() {
    if (filler_ >= 0) close(filler_);
    if (listener_ >= 0) close(listener_);
    filler_ = listener_ = -1;
  }

  int listener_ = -1;
  int filler_ = -1;
};

}  // namespace zemra::test
