/*
 * Plays one unit's side of the discovery exchange on real UDP sockets for tests. One socket shares
 * port 2362 on the loopback broadcast address, and the other binds port 2362 on the unit's own
 * address. The constructor starts a thread that polls both sockets, logs each datagram as a
 * Request under the mutex for Requests(), and passes it to Answer. Answer replies from the unit
 * socket as AddpBehaviour directs. The destructor sets stop_ and joins the thread before it closes
 * the sockets that Run reads.
 */
#include "AddpResponder.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace zemra::test {

namespace {

// Returns -1 when either creating or binding fails, closing the socket in the second case.
int BoundSocket(std::uint32_t hostAddress, bool shared) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  // Every responder listens on the broadcast address; each needs its own share of it.
  if (shared) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(hostAddress);
  address.sin_port = htons(2362);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A discovery request is exactly 14 bytes of type 1 whose last six bytes are all 0xFF or this
// unit's MAC.
bool AsksFor(const std::vector<std::uint8_t>& bytes, const std::array<std::uint8_t, 6>& mac) {
  if (bytes.size() != 14 || bytes[4] != 0 || bytes[5] != 1) return false;
  const bool all = std::all_of(bytes.begin() + 8, bytes.end(), [](auto b) { return b == 0xFF; });
  return all || std::equal(mac.begin(), mac.end(), bytes.begin() + 8);
}

// A configuration request (type 3) carries the unit's MAC after the address, mask and
// gateway, a reboot request (type 5) right after the header.
bool IsFor(const std::vector<std::uint8_t>& bytes, const std::array<std::uint8_t, 6>& mac) {
  // For type 3 the MAC starts at 20: the 8-byte header plus 4 bytes each of address, mask and
  // gateway.
  const std::size_t at = bytes[5] == 3 ? 8 + 12 : 8;
  // The size check comes first, so a short datagram is never read past its end.
  return bytes.size() >= at + mac.size() && std::equal(mac.begin(), mac.end(), bytes.begin() + at);
}

}  // namespace

AddpResponder::AddpResponder(std::uint32_t hostAddress, AddpUnit unit, AddpBehaviour behaviour)
    : unit_(unit), behaviour_(std::move(behaviour)) {
  broadcastFd_ = BoundSocket(0x7FFFFFFF, true);
  unitFd_ = BoundSocket(hostAddress, false);
  // The thread starts only when Ready() holds after both sockets are made.
  if (Ready()) thread_ = std::thread([this] { Run(); });
}

AddpResponder::~AddpResponder() {
  // Set before the join, so Run's loop ends within about one 5 ms poll.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (broadcastFd_ >= 0) close(broadcastFd_);
  if (unitFd_ >= 0) close(unitFd_);
}

std::vector<AddpResponder::Request> AddpResponder::Requests() const {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so the caller reads it while Run keeps appending.
  return requests_;
}

void AddpResponder::Run() {
  std::vector<std::uint8_t> buffer(65536);
  auto nextRepeat = std::chrono::steady_clock::now();
  while (!stop_) {
    pollfd fds[] = {{broadcastFd_, POLLIN, 0}, {unitFd_, POLLIN, 0}};
    // The 5 ms limit lets the loop see stop_ and the repeat time even when no datagram arrives.
    poll(fds, 2, 5);
    for (const pollfd& fd : fds) {
      if ((fd.revents & POLLIN) == 0) continue;
      Request request;
      socklen_t size = sizeof request.from;
      const ssize_t length = recvfrom(fd.fd, buffer.data(), buffer.size(), 0,
                                      reinterpret_cast<sockaddr*>(&request.from), &size);
      if (length < 0) continue;
      request.bytes.assign(buffer.begin(), buffer.begin() + length);
      request.broadcast = fd.fd == broadcastFd_;
      request.at = std::chrono::steady_clock::now();
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      // Called after the lock is released, so no reply is sent while the mutex is held.
      Answer(request);
    }
    // Once started, the repeated reply goes every repeatEvery to whoever sent the last discovery
    // request.
    if (repeating_ && std::chrono::steady_clock::now() >= nextRepeat) {
      SendTo(repeatTo_, AddpReply(unit_));
      nextRepeat = std::chrono::steady_clock::now() + behaviour_.repeatEvery;
    }
  }
}

void AddpResponder::Answer(const Request& request) {
  const std::vector<std::uint8_t>& bytes = request.bytes;
  // Types 3 and 5 are answered with types 4 and 6, and only when answersChanges is set; they never
  // take the discovery path.
  if (bytes.size() >= 8 && (bytes[5] == 3 || bytes[5] == 5)) {
    // A configuration or reboot request for this unit is answered as a unit answers it: the
    // next message type with its MAC, the result flag (done) and its message.
    if (behaviour_.answersChanges && IsFor(bytes, unit_.mac)) {
      SendTo(request.from, AddpResult(static_cast<std::uint8_t>(bytes[5] + 1), unit_.mac, true,
                                      "Operation Successful"));
    }
    return;
  }
  if (!AsksFor(bytes, unit_.mac)) return;
  for (const auto& datagram : behaviour_.before) SendTo(request.from, datagram);
  SendTo(request.from, AddpReply(unit_));
  for (const AddpUnit& other : behaviour_.alsoAnswerFor) {
    // Spaces the extra replies 1 ms apart.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SendTo(request.from, AddpReply(other));
  }
  if (behaviour_.repeatEvery.count() > 0) {
    repeating_ = true;
    repeatTo_ = request.from;
  }
}

void AddpResponder::SendTo(const sockaddr_in& to, const std::vector<std::uint8_t>& bytes) const {
  // Every reply leaves from the unit socket, so its source address is the unit's own.
  sendto(unitFd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

}  // namespace zemra::test
