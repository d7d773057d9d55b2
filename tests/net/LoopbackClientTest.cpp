/*
 * Exercises CLWSocket and the system SocketApi over real TCP on loopback, with each test on its
 * own 127.32.1.x address so that peers never collide. A LoopbackPeer runs a script on each
 * accepted connection. Connected wraps a client that posts its events to PostedEvents; a test
 * calls Start, then Connect, waits for the posting and reads the outcome with TakeEvent. Exchange
 * sends one read frame and collects the reply, which ends at an end byte found from the third byte
 * on. UnansweringPeer leaves a connect pending, so closing and time-outs can be timed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FakeSockets.h"
#include "LoopbackPeer.h"
#include "net/CLWSocket.h"
#include "platform/Socket.h"
#include "support/UnansweringPeer.h"

namespace zemra {
namespace {

using test::LoopbackPeer;
using test::PostedEvents;
using test::UnansweringPeer;

// Nine bytes: the eight of the two literals, taken by explicit length, then a NUL added on its
// own.
const std::string kReadFrame = std::string(
                                   "\x02\x01"
                                   "RAEMS\x03",
                                   8) +
                               std::string(1, '\0');
const std::string kHead = "\x02\x01";
const std::string kEtx = "\x03";

// A client over real sockets, on the system clock, as the program uses it.
struct Connected {
  PostedEvents events;
  // Posts through events, so the test thread can wait for each connect outcome.
  CLWSocket client{events.Poster()};
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kReplyBufferSize);

  bool Open(const std::string& address) {
    client.Start();
    client.Connect(address, 2101);
    // WaitFor is false if nothing was posted in time; TakeEvent then tells which outcome it was.
    const bool posted = events.WaitFor(1);
    const int event = client.TakeEvent();
    if (event != kEventConnected)
      ADD_FAILURE() << "event " << event << ": " << client.LastDiagnostic();
    return posted && event == kEventConnected;
  }
  int Exchange() {
    client.Send(reinterpret_cast<const std::uint8_t*>(kReadFrame.data()),
                static_cast<int>(kReadFrame.size()));
    return client.ReceiveReply(buffer.data(), 9);
  }
  // Reads the buffer as a C string; the buffer starts zeroed, so a reply shorter than it is
  // followed by a NUL.
  std::string Text() const { return reinterpret_cast<const char*>(buffer.data()); }
};

// A peer that answers one read frame with the given segments, pausing between them, then
// waits for the client to go.
LoopbackPeer::Script Answer(std::vector<std::string> segments, bool closeEarly = false) {
  return [segments, closeEarly](int connection) {
    // A client that sends anything else gets no answer.
    if (LoopbackPeer::Read(connection, kReadFrame.size()) != kReadFrame) return;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      // Pausing 100 ms between segments makes the client see them in separate reads.
      if (i > 0) LoopbackPeer::Pause(100);
      LoopbackPeer::SendAll(connection, segments[i]);
    }
    if (!closeEarly) LoopbackPeer::WaitClosed(connection);
  };
}

TEST(LoopbackClient, AReplyInOnePiece) {
  LoopbackPeer peer("127.32.1.1", 2101);
  peer.Serve(Answer({kHead + "950\r\n" + kEtx}));
  Connected c;
  ASSERT_TRUE(c.Open("127.32.1.1"));
  EXPECT_TRUE(c.client.IsConnected());
  // 8 bytes: the two head bytes, the five of "950\r\n" and the end byte.
  EXPECT_EQ(c.Exchange(), 8);
  EXPECT_EQ(c.Text(), kHead + "950\r\n" + kEtx);
  c.client.Close();
}

TEST(LoopbackClient, AReplySplitOverTwoSegmentsIsJoined) {
  LoopbackPeer peer("127.32.1.2", 2101);
  peer.Serve(Answer({kHead + "95", "0\r\n" + kEtx}));
  Connected c;
  ASSERT_TRUE(c.Open("127.32.1.2"));
  EXPECT_EQ(c.Exchange(), 8);
  EXPECT_EQ(c.Text(), kHead + "950\r\n" + kEtx);
  c.client.Close();
}

TEST(LoopbackClient, AnAddressByteOfEtxIsNotTheEnd) {
  LoopbackPeer peer("127.32.1.3", 2101);
  peer.Serve(Answer({"\x02\x03", "950" + kEtx}));
  Connected c;
  ASSERT_TRUE(c.Open("127.32.1.3"));
  // 6 bytes: the end byte in second place is skipped, and reading stops at the one after "950".
  EXPECT_EQ(c.Exchange(), 6);
  c.client.Close();
}

TEST(LoopbackClient, APeerClosingMidReplyFailsTheReceive) {
  LoopbackPeer peer("127.32.1.4", 2101);
  peer.Serve(Answer({kHead + "95"}, true));
  Connected c;
  ASSERT_TRUE(c.Open("127.32.1.4"));
  const auto start = std::chrono::steady_clock::now();
  // The peer closed after a partial reply, so ReceiveReply returns -1.
  EXPECT_EQ(c.Exchange(), -1);
  // Reads of a closed connection return at once; nothing waits for the 10 s time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // A dropped connection is only noticed by the calls that fail on it.
  EXPECT_TRUE(c.client.IsConnected());
  c.client.Close();
}

TEST(LoopbackClient, ConnectWhereNothingListensReportsConnectFailed) {
  Connected c;
  c.client.Start();
  c.client.Connect("127.32.1.5", 2101);
  ASSERT_TRUE(c.events.WaitFor(1));
  // Nothing listens there, so the connect is refused and the diagnostic names the refusal.
  EXPECT_EQ(c.client.TakeEvent(), kEventConnectFailed);
  EXPECT_FALSE(c.client.IsConnected());
  EXPECT_EQ(c.client.LastDiagnostic(), "CommsConnectThread Connect Error = Connection Refused");
}

TEST(LoopbackClient, ConnectWhileConnectedKeepsTheConnection) {
  LoopbackPeer peer("127.32.1.6", 2101);
  peer.Serve(Answer({kHead + "1" + kEtx}));
  Connected c;
  ASSERT_TRUE(c.Open("127.32.1.6"));
  c.client.Connect("127.32.1.6", 2101);
  // The second posting is for the second Connect; the connection made first stays in use.
  ASSERT_TRUE(c.events.WaitFor(2));
  EXPECT_EQ(c.client.TakeEvent(), kEventAlreadyConnected);
  EXPECT_EQ(c.Exchange(), 4);
  c.client.Close();
}

TEST(LoopbackClient, TheAddressIsTrimmedBeforeUse) {
  LoopbackPeer peer("127.32.1.7", 2101);
  peer.Serve(Answer({kHead + "1" + kEtx}));
  Connected c;
  // Spaces and a tab around the address are removed before connecting.
  ASSERT_TRUE(c.Open("  127.32.1.7 \t"));
  EXPECT_EQ(c.Exchange(), 4);
  c.client.Close();
}

TEST(LoopbackClient, ASecondOpenClosesTheOldConnectionAndMakesANewOne) {
  LoopbackPeer peer("127.32.1.8", 2101);
  std::atomic<int> closedSeen{0};
  // The script runs for two connections, and each counts once its client has closed.
  peer.Serve(
      [&](int connection) {
        if (LoopbackPeer::WaitClosed(connection)) ++closedSeen;
      },
      2);
  Connected c;
  ASSERT_TRUE(c.Open("127.32.1.8"));
  c.client.Close();
  c.client.Start();
  c.client.Connect("127.32.1.8", 2101);
  ASSERT_TRUE(c.events.WaitFor(2));
  EXPECT_EQ(c.client.TakeEvent(), kEventConnected);
  c.client.Close();
  peer.Join();
  EXPECT_EQ(closedSeen.load(), 2);
}

TEST(LoopbackClient, CloseWhileConnectingThenReconnect) {
  auto stuck = std::make_unique<UnansweringPeer>("127.32.1.9");
  Connected c;
  c.client.Start();
  c.client.Connect("127.32.1.9", 2101);
  // A pending connect posts nothing within 300 ms.
  EXPECT_FALSE(c.events.WaitFor(1, 300)) << "the connect should still be pending";
  const auto start = std::chrono::steady_clock::now();
  c.client.Close();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // Closing a pending connect returns promptly, posts nothing and leaves no event, so TakeEvent
  // gives -1.
  EXPECT_TRUE(c.events.Commands().empty());
  EXPECT_EQ(c.client.TakeEvent(), -1);
  stuck.reset();

  LoopbackPeer good("127.32.1.10", 2101);
  good.Serve(Answer({kHead + "1" + kEtx}));
  c.client.Start();
  c.client.Connect("127.32.1.10", 2101);
  ASSERT_TRUE(c.events.WaitFor(1));
  EXPECT_EQ(c.client.TakeEvent(), kEventConnected);
  EXPECT_EQ(c.Exchange(), 4);
  c.client.Close();
}

TEST(LoopbackSockets, AReceiveTimeOutIsReportedAsTimedOut) {
  LoopbackPeer peer("127.32.1.11", 2101);
  peer.Serve([](int connection) { LoopbackPeer::WaitClosed(connection); });
  SocketApi& sockets = SystemSockets();
  const SocketResult s = sockets.CreateTcp();
  ASSERT_TRUE(s.Ok());
  ASSERT_EQ(sockets.SetTimeouts(s.value, 100, 100), 0);
  ConnectCancel never;
  ASSERT_EQ(sockets.Connect(s.value, {0x7F20010Bu, 2101}, never), 0);
  std::uint8_t byte = 0;
  // With 100 ms time-outs and a silent peer, receives in either mode report kTimedOut.
  EXPECT_EQ(sockets.Receive(s.value, &byte, 1, true).error, wsa::kTimedOut);
  EXPECT_EQ(sockets.Receive(s.value, &byte, 1, false).error, wsa::kTimedOut);
  sockets.Close(s.value);
}

TEST(LoopbackSockets, AConnectNobodyAnswersEndsWithTheSendTimeOut) {
  UnansweringPeer silent("127.32.1.13");
  SocketApi& sockets = SystemSockets();
  const SocketResult s = sockets.CreateTcp();
  ASSERT_TRUE(s.Ok());
  // The first value, 300, is the one that bounds Connect, as the timing below checks.
  ASSERT_EQ(sockets.SetTimeouts(s.value, 300, 5000), 0);
  ConnectCancel never;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(sockets.Connect(s.value, {0x7F20010Du, 2101}, never), wsa::kTimedOut);
  const auto took = std::chrono::steady_clock::now() - start;
  // The send time-out bounds the attempt, not the receive time-out nor the kernel's retries.
  EXPECT_GE(took, std::chrono::milliseconds(300));
  EXPECT_LT(took, std::chrono::milliseconds(2000));
  sockets.Close(s.value);
}

TEST(LoopbackSockets, SendingToAResetConnectionReportsAnErrorWithoutASignal) {
  LoopbackPeer peer("127.32.1.12", 2101);
  peer.Serve([](int connection) {
    // Reset only once the connect is surely complete on the client's side.
    LoopbackPeer::Read(connection, kReadFrame.size());
    const linger reset{1, 0};  // close with a reset
    setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  });
  Connected c;
  ASSERT_TRUE(c.Open("127.32.1.12"));
  int result = 0;
  // Sends may still succeed until the reset arrives, so up to 50 tries 10 ms apart look for the
  // first failure.
  for (int i = 0; i < 50 && result == 0; ++i) {
    if (i > 0) LoopbackPeer::Pause(10);
    result = c.client.Send(reinterpret_cast<const std::uint8_t*>(kReadFrame.data()),
                           static_cast<int>(kReadFrame.size()));
  }
  // The send reports kConnReset as a return value, and the test process is not ended by a signal.
  EXPECT_EQ(result, wsa::kConnReset);
  c.client.Close();
}

}  // namespace
}  // namespace zemra
