/*
 * Builds a test rig around a CQRVSerialPort. Behind it sit a scripted serial backend and, in
 * Ethernet mode, a loopback TCP peer. Both hand each outgoing frame to one responder and record it
 * as a "tx" event. The fake clock's sleep hook appends "wait" events to the same list, so frames
 * and waits form one ordered record. Expect builds the matching record from the frame builders,
 * and TableUnit turns a reply table into a responder.
 */
#include "LinkRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zemra::test {

// The event poster holds this only through a weak pointer, so a post arriving after the rig is
// gone is dropped.
struct LinkRig::Posts {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;
};

std::string ModeName(LinkMode mode) {
  return mode == LinkMode::Serial ? "Serial" : "Ethernet";
}

std::string TestAddress() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Hashes the test's full suite-and-name with FNV-1a, so each test gets the same address on every
  // run and different tests almost always get different ones.
  std::uint32_t hash = 2166136261u;
  for (const char c : name) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
  // 127.64.0.0 to 127.127.255.254: away from 127.0.0.1 and from other folders' picks.
  const unsigned b = 64 + (hash >> 24) % 64;
  // c is the hash's second-lowest byte, and d = 1 + hash % 254 lies in 1..254, so the last part is
  // never 0 or 255.
  const unsigned c = (hash >> 8) & 0xFF;
  const unsigned d = 1 + hash % 254;
  return "127." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d);
}

LinkRig::LinkRig(LinkMode mode, std::int32_t unitAddress)
    : mode_(mode),
      address_(unitAddress),
      prefix_(AddressPrefix(unitAddress)),
      posts_(std::make_shared<Posts>()) {
  std::weak_ptr<Posts> posts = posts_;
  // Counts only socket event posts; any other command id is ignored.
  EventPoster poster = [posts](int commandId) {
    if (commandId != kSocketEventCommand) return;
    if (auto shared = posts.lock()) {
      std::lock_guard lock(shared->mutex);
      ++shared->count;
      shared->changed.notify_all();
    }
  };
  auto backend = std::make_unique<ScriptedSerialBackend>();
  // A raw pointer kept after ownership moves into the link; it stays valid while link_ lives.
  line = backend.get();
  // Each written frame is recorded first and then answered; a silent responder yields no chunks,
  // so the line has nothing to read back.
  line->onWrite = [this](const Bytes& frame) {
    Note(frame);
    std::vector<Bytes> chunks;
    if (responder_) {
      if (const auto reply = responder_(frame)) chunks.push_back(ToBytes(*reply));
    }
    return chunks;
  };
  link_ = std::make_unique<CQRVSerialPort>(poster, clock, std::move(backend),
                                           std::make_shared<FixedPortResolver>("/dev/ttyTEST"),
                                           TrafficLog(::testing::TempDir() + "link-traffic.log"));
  // The serial backend exists in both modes; Ethernet adds a peer on this test's own loopback
  // address.
  if (mode == LinkMode::Ethernet) {
    peer = std::make_unique<LinkTcpPeer>(TestAddress());
    peer->SetResponder([this](const Frame& frame) {
      LinkTcpPeer::Answer answer;
      if (responder_) {
        if (const auto reply = responder_(frame)) answer.pieces.push_back(*reply);
      }
      return answer;
    });
  }
  // Syncs the peer before recording the wait, so frames the peer has received land ahead of the
  // wait in the record.
  clock.onSleep = [this](std::uint32_t ms) {
    if (peer) peer->Sync([this](const Frame& frame) { Note(frame); });
    events_.push_back("wait " + std::to_string(ms));
  };
}

LinkRig::~LinkRig() {
  // Clears the hook before destroying the link, so sleeps taken while the link shuts down record
  // nothing.
  clock.onSleep = nullptr;
  link_.reset();
}

bool LinkRig::WaitForPosts(int count) {
  std::unique_lock lock(posts_->mutex);
  // Returns false if `count` posts have not arrived within two seconds.
  return posts_->changed.wait_for(lock, std::chrono::seconds(2),
                                  [&] { return posts_->count >= count; });
}

void LinkRig::Connect() {
  if (mode_ == LinkMode::Serial) {
    ASSERT_EQ(link_->Open(1, address_, 0, false, ""), LinkResult::kOk);
  } else {
    // The Ethernet open returns kIoFailed at once and the connection completes in the background;
    // the rig then waits for the socket event post, checks that it is the connected event and
    // accepts on the peer.
    ASSERT_EQ(link_->Open(1, address_, 0, true, peer->Address()), LinkResult::kIoFailed);
    ASSERT_TRUE(WaitForPosts(1));
    ASSERT_EQ(link_->EthernetClient()->TakeEvent(), kEventConnected);
    ASSERT_TRUE(peer->Accept());
  }
  // Discards what the opening produced, so each test's record starts with its own exchanges.
  Take();
  clock.sleeps.clear();
  if (line) line->calls.clear();
}

std::vector<std::string> LinkRig::Take() {
  // Syncs the peer first, so frames it has received but not yet reported are included.
  if (peer) peer->Sync([this](const Frame& frame) { Note(frame); });
  std::vector<std::string> taken;
  taken.swap(events_);
  return taken;
}

FrameResponder TableUnit::Responder() const {
  // Bytes 2–3 of the frame pick the case. Frames shorter than four bytes and "SA" frames get no
  // reply. Any kind other than "RA" is answered as the probe. An "RA" frame has its command, from
  // byte 4 up to the ETX, looked up in the table.
  return [table = replies, prefix = prefix](const Frame& frame) -> std::optional<std::string> {
    const std::string bytes(frame.begin(), frame.end());
    const std::string etx(1, static_cast<char>(kEtx));
    if (bytes.size() < 4 || bytes.compare(2, 2, "SA") == 0) return std::nullopt;
    if (bytes.compare(2, 2, "RA") != 0) return prefix + "*" + etx;  // the probe
    const std::string command = bytes.substr(4, bytes.find(etx, 2) - 4);
    const auto it = table.find(command);
    return prefix + (it != table.end() ? it->second : "") + "\r\n" + etx;
  };
}

std::string InformationReply(int typeClass, int fahrenheit) {
  // The type word picks the class: SNR42 for ratio, SNL2 for neither, and SN7R3 for any other
  // class.
  const char* word =
      typeClass == kTypeRatio ? "SNR42" : (typeClass == kTypeNeither ? "SNL2" : "SN7R3");
  return "[Thermometer Information]\r\n5: " + std::string(word) + " Pyrometer\r\nIRU " +
         std::to_string(fahrenheit) + "\r\nTHV 1000\r\nTLV 200\r\nLPF 1\r\n[end]";
}

Expect& Expect::Read(const std::string& command) {
  events_.push_back("tx " + Describe(BuildReadFrame(prefix_, command, static_cast<char>(kEtx))));
  // A read frame is followed by a 100 ms wait on serial and 50 ms on Ethernet, while SetInt waits
  // 100 ms and SetText and Probe wait 50 ms in both modes.
  return Wait(mode_ == LinkMode::Serial ? 100 : 50);
}

Expect& Expect::SetInt(const std::string& mnemonic, std::int32_t value) {
  events_.push_back("tx " + Describe(BuildSetFrame(prefix_, FormatSetInt(mnemonic, value),
                                                   static_cast<char>(kEtx))));
  return Wait(100);
}

Expect& Expect::SetText(const std::string& mnemonic, const std::string& text) {
  events_.push_back("tx " + Describe(BuildSetFrame(prefix_, FormatSetText(mnemonic, text),
                                                   static_cast<char>(kEtx))));
  return Wait(50);
}

Expect& Expect::Probe() {
  events_.push_back("tx " + Describe(BuildProbeFrame(prefix_, static_cast<char>(kEtx))));
  return Wait(50);
}

Expect& Expect::Wait(std::uint32_t ms) {
  events_.push_back("wait " + std::to_string(ms));
  return *this;
}

std::vector<std::string> FramesOf(const std::vector<std::string>& events) {
  std::vector<std::string> frames;
  for (const std::string& event : events) {
    // Keeps only "tx" entries, so comparisons of frames ignore the waits.
    if (event.starts_with("tx ")) frames.push_back(event);
  }
  return frames;
}

}  // namespace zemra::test
