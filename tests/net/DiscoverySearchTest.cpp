/*
 * Specifies how CUnitDiscovery sets up its UDP socket and runs a search, driven through
 * DiscoveryRig, whose scripted UDP layer records every call in a log and whose clock moves only
 * when a script advances it. Each test builds a fresh rig and calls InitSocket before Discover
 * wherever traffic is wanted. It then checks the log, the datagrams sent and the Units() table. A
 * search sends one request to each adapter's directed broadcast, pauses, reads the replies and
 * rebuilds the table from scratch, so the order of adapters and replies fixes the order of units.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "net/DiscoveryTestRig.h"

namespace zemra::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keeps table order, so ElementsAre checks both which units were found and in what order.
std::vector<std::string> IpsOf(const CUnitDiscovery& discovery) {
  std::vector<std::string> ips;
  for (const UnitInfo& unit : discovery.Units()) ips.push_back(unit.ipAddress);
  return ips;
}

TEST(DiscoverySocket, IsMadeForBroadcastWithOneSecondTimeoutOnTheLocalPort) {
  DiscoveryRig rig;
  EXPECT_EQ(rig.discovery.InitSocket(), 0);
  EXPECT_TRUE(rig.discovery.HasSocket());
  EXPECT_TRUE(rig.udp.broadcast);
  EXPECT_EQ(rig.udp.receiveTimeoutMs, 1000u);
  // Address 0 binds the socket to every local address, so replies arriving on any adapter reach
  // this one socket.
  EXPECT_EQ(rig.udp.boundTo, (UdpEndpoint{0, 64919}));

  // A second set-up replaces the first socket rather than leaking it.
  EXPECT_EQ(rig.discovery.InitSocket(), 0);
  // The close logged between the two opens, and a count of one socket still open, show that the
  // old socket goes before the new one is made.
  EXPECT_EQ(rig.udp.openSockets, 1);
  EXPECT_THAT(rig.udp.log, ElementsAre("open", "close", "open"));
}

TEST(DiscoverySocket, FailedSetUpLeavesNoSocketExceptForTheTimeout) {
  const struct {
    const char* what;
    // A pointer to the ScriptedUdp error field to set, so one loop can fail each set-up step in
    // turn.
    int ScriptedUdp::*failure;
    int expected;
  } cases[] = {
      {"create", &ScriptedUdp::openError, 1},
      {"broadcast", &ScriptedUdp::broadcastError, 1},
      {"bind", &ScriptedUdp::bindError, 1},
      {"time-out", &ScriptedUdp::timeoutError, 0},
  };
  for (const auto& c : cases) {
    // A fresh rig per case, so no error set by an earlier case can leak into the next.
    DiscoveryRig rig;
    rig.udp.*c.failure = 22;  // EINVAL
    testing::internal::CaptureStderr();
    // Failing to create the socket, enable broadcast or bind returns 1 and leaves nothing open; a
    // failed time-out option alone still returns 0 and keeps the socket.
    EXPECT_EQ(rig.discovery.InitSocket(), c.expected) << c.what;
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.discovery.HasSocket(), c.expected == 0) << c.what;
    EXPECT_EQ(rig.udp.openSockets, c.expected == 0 ? 1 : 0) << c.what;
    if (c.expected == 0) {
      // rfind from position 0 only matches at the start, so the captured stderr must begin with
      // the prefix.
      EXPECT_EQ(errors.rfind("Error: ", 0), 0u) << errors;
    }
  }
}

TEST(DiscoverySearch, BroadcastsOnceToEachAdapterInOrderAndPausesBeforeReading) {
  DiscoveryRig rig;
  rig.adapters = {{"eth0", 0xC0A80114, 0xFFFFFF00},  // 192.168.1.20/24
                  {"ppp0", 0, 0},
                  {"eth1", 0x0A090807, 0xFF000000},  // 10.9.8.7/8
                  {"eth2", 0xAC100504, 0xFFFFF000},  // 172.16.5.4/20
                  {"eth3", 0xC0A80114, 0xFFFFFF00}};
  ASSERT_EQ(rig.discovery.InitSocket(), 0);
  // Drops the log of InitSocket, so the log holds only the search's calls.
  rig.ForgetTraffic();

  EXPECT_EQ(rig.discovery.Discover(), 0);
  // ppp0 has address and mask 0, so its broadcast is all ones; eth3 repeats eth0's network and is
  // still sent to, so adapters are not merged. With nothing queued, one receive ends each
  // adapter's turn.
  EXPECT_THAT(rig.udp.log, ElementsAre("send 192.168.1.255:2362 14", "wait 50", "receive",
                                       "send 255.255.255.255:2362 14", "wait 50", "receive",
                                       "send 10.255.255.255:2362 14", "wait 50", "receive",
                                       "send 172.16.15.255:2362 14", "wait 50", "receive",
                                       "send 192.168.1.255:2362 14", "wait 50", "receive"));
  for (const auto& sent : rig.udp.sent) {
    // Every request is the same 14 bytes: an 8-byte header and then six 0xFF bytes where a MAC
    // would go, which AddpResponder's AsksFor takes as addressed to every unit.
    EXPECT_THAT(sent.bytes,
                ElementsAre('D', 'I', 'G', 'I', 0, 1, 0, 6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF));
  }
  // Receives get a 1024-byte buffer, so longer datagrams are never read whole.
  EXPECT_EQ(rig.udp.largestBuffer, 1024u);
}

TEST(DiscoverySearch, WithoutAdaptersOrSocketNothingIsSent) {
  DiscoveryRig rig;
  // Without a socket Discover returns 0 and sends nothing.
  EXPECT_EQ(rig.discovery.Discover(), 0);  // no InitSocket
  ASSERT_EQ(rig.discovery.InitSocket(), 0);
  rig.adapters.clear();
  EXPECT_EQ(rig.discovery.Discover(), 0);
  EXPECT_THAT(rig.udp.sent, IsEmpty());
}

TEST(DiscoverySearch, ListsUnitsInReplyOrderOncePerIpAddress) {
  DiscoveryRig rig;
  AddpUnit first = NumberedUnit(7, true);
  first.address = {10, 1, 10, 200};
  first.mac = {0x00, 0x0A, 0xB0, 0x01, 0x02, 0x03};
  first.mask = {255, 255, 0, 0};
  AddpUnit sameIp = NumberedUnit(8);
  sameIp.address = first.address;
  AddpUnit sameMac = NumberedUnit(9);
  sameMac.mac = first.mac;
  rig.AnswerEveryBroadcast({first, NumberedUnit(2), sameIp, sameMac});
  ASSERT_EQ(rig.discovery.InitSocket(), 0);

  // Four replies give three units: sameIp repeats first's address and is dropped, while sameMac
  // has a new address and is kept although its MAC repeats. Only the IP address keys the table.
  ASSERT_EQ(rig.discovery.Discover(), 3);
  // The first reply for an address wins, so sameIp's fields never replace first's.
  const UnitInfo expected = {"10.1.10.200", "255.255.0.0", "00:0A:B0:01:02:03", "10.0.0.254", true};
  EXPECT_EQ(rig.discovery.Units()[0], expected);
  EXPECT_EQ(rig.discovery.Units()[1].macAddress, "00:0A:B0:00:00:02");
  EXPECT_FALSE(rig.discovery.Units()[1].isStatic);
  EXPECT_EQ(rig.discovery.Units()[2].ipAddress, "10.0.0.9");
  EXPECT_EQ(rig.discovery.Units()[2].macAddress, "00:0A:B0:01:02:03");
}

TEST(DiscoverySearch, EachSearchStartsAfresh) {
  DiscoveryRig rig;
  ASSERT_EQ(rig.discovery.InitSocket(), 0);
  rig.AnswerEveryBroadcast({NumberedUnit(1), NumberedUnit(2)});
  ASSERT_EQ(rig.discovery.Discover(), 2);
  ASSERT_EQ(rig.discovery.Discover(), 2);  // the same units again, not only new ones
  rig.AnswerEveryBroadcast({NumberedUnit(3)});
  // Units 1 and 2 from earlier searches are gone, not kept beside unit 3.
  ASSERT_EQ(rig.discovery.Discover(), 1);
  EXPECT_THAT(IpsOf(rig.discovery), ElementsAre("10.0.0.3"));
}

TEST(DiscoverySearch, AnswersWaitingFromBeforeTheSearchAreNotListed) {
  DiscoveryRig rig;
  ASSERT_EQ(rig.discovery.InitSocket(), 0);
  rig.ForgetTraffic();
  // A late answer of a unit that has since moved, and one that arrived after the last search.
  rig.udp.waiting = {AddpReply(NumberedUnit(8)), AddpReply(NumberedUnit(9))};
  rig.AnswerEveryBroadcast({NumberedUnit(1)});
  ASSERT_EQ(rig.discovery.Discover(), 1);
  EXPECT_THAT(IpsOf(rig.discovery), ElementsAre("10.0.0.1"));
  // The two waiting datagrams are drained in one step before anything is sent, so they cannot be
  // read as replies to this request.
  EXPECT_EQ(rig.udp.log.front(), "discard 2");
  EXPECT_EQ(rig.udp.log[1], "send 127.255.255.255:2362 14");
}

TEST(DiscoverySearch, TwoAdaptersOnOneNetworkListEachUnitOnce) {
  DiscoveryRig rig;
  rig.adapters = {kLoopbackAdapter, {"lo:1", 0x7F000002, 0xFF000000}};
  rig.AnswerEveryBroadcast({NumberedUnit(1), NumberedUnit(2)});
  ASSERT_EQ(rig.discovery.InitSocket(), 0);
  ASSERT_EQ(rig.discovery.Discover(), 2);
  EXPECT_EQ(rig.udp.sent.size(), 2u);
  EXPECT_THAT(IpsOf(rig.discovery), ElementsAre("10.0.0.1", "10.0.0.2"));
}

TEST(DiscoverySearch, DatagramsThatAreNoRepliesAreDroppedAndReadingGoesOn) {
  DiscoveryRig rig;
  ASSERT_EQ(rig.discovery.InitSocket(), 0);
  const std::vector<std::uint8_t> first = AddpReply(NumberedUnit(1));
  AddpUnit truncated = NumberedUnit(2);
  truncated.address = {11, 0, 0, 2};
  std::vector<std::uint8_t> shortReply = AddpReply(truncated);
  // Read over what the first reply left in the buffer, this would be a unit at 11.0.0.1.
  shortReply.resize(20);
  std::vector<std::uint8_t> badMagic = AddpReply(NumberedUnit(3));
  badMagic[0] = 'X';
  std::vector<std::uint8_t> request = AddpReply(NumberedUnit(4));
  // Type 1 is the request type seen in the sent bytes, so this is no reply.
  request[5] = 1;
  std::vector<std::uint8_t> longest = AddpReply(NumberedUnit(6));
  longest.resize(1024);

  rig.udp.Queue(first);
  rig.udp.Queue(shortReply);
  rig.udp.Queue({});
  rig.udp.Queue(badMagic);
  rig.udp.Queue(request);
  // One byte more than the 1024-byte buffer, so it is dropped while a reply of exactly 1024 bytes
  // is kept.
  rig.udp.Queue(std::vector<std::uint8_t>(1025, 0));
  rig.udp.Queue(std::vector<std::uint8_t>(65507, 0xFF));
  rig.udp.Queue(AddpReply(NumberedUnit(5)));
  rig.udp.Queue(longest);

  // Of nine datagrams the first, the fifth unit and the 1024-byte one are listed; each dropped
  // datagram leaves reading going on.
  ASSERT_EQ(rig.discovery.Discover(), 3);
  EXPECT_THAT(IpsOf(rig.discovery), ElementsAre("10.0.0.1", "10.0.0.5", "10.0.0.6"));
}

TEST(DiscoverySearch, MoreThanTheTableHoldsKeepsTheFirst255) {
  DiscoveryRig rig;
  ASSERT_EQ(rig.discovery.InitSocket(), 0);
  for (int n = 1; n <= 400; ++n) rig.udp.Queue(AddpReply(NumberedUnit(n)));
  // 400 replies are queued but the table stops at 255 units, keeping the earliest.
  ASSERT_EQ(rig.discovery.Discover(), 255);
  EXPECT_EQ(rig.discovery.Units().front().ipAddress, "10.0.0.1");
  EXPECT_EQ(rig.discovery.Units().back().ipAddress, "10.0.0.255");
  // The rest is still taken off the socket, so it cannot pass for replies to later requests.
  EXPECT_THAT(rig.udp.incoming, IsEmpty());
}

TEST(DiscoverySearch, ReplyingForEverEndsListeningAfterFiveSeconds) {
  const struct {
    const char* what;
    bool garbage;
  } cases[] = {{"a unit answering every 20 ms", false}, {"a flood of junk", true}};
  for (const auto& c : cases) {
    DiscoveryRig rig;
    rig.adapters = {kLoopbackAdapter, kLoopbackAdapter};
    std::mt19937 random(64919);
    // Called for every receive and never empty, so only the clock can end listening.
    rig.udp.source = [&] {
      rig.clock.Advance(c.garbage ? 1 : 20);
      std::vector<std::uint8_t> bytes = AddpReply(NumberedUnit(1));
      if (c.garbage) {
        // A fixed seed makes the junk the same on every run; lengths range from 0 to 1099.
        bytes.resize(random() % 1100);
        for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
      }
      return ScriptedUdp::Event{UdpReceived::Status::kDatagram, bytes};
    };
    ASSERT_EQ(rig.discovery.InitSocket(), 0);
    const std::uint32_t start = rig.clock.TickCount();
    // The honest unit repeats one address, so it is listed once however often it answers.
    EXPECT_EQ(rig.discovery.Discover(), c.garbage ? 0 : 1) << c.what;
    // Both adapters had their turn: per broadcast the pause and at most the listening limit.
    EXPECT_EQ(rig.udp.sent.size(), 2u) << c.what;
    // Each broadcast costs the 50-tick pause and at least 5000 ticks of listening, and the last
    // datagram may overrun by at most 20: between 10100 and 10140 ticks in all.
    EXPECT_LE(rig.clock.TickCount() - start, 2 * (50u + 5000u + 20u)) << c.what;
    EXPECT_GE(rig.clock.TickCount() - start, 2 * (50u + 5000u)) << c.what;
  }
}

TEST(DiscoverySearch, FailingReceiveEndsOnlyThatBroadcastsReplies) {
  DiscoveryRig rig;
  rig.adapters = {kLoopbackAdapter, kLoopbackAdapter};
  ASSERT_EQ(rig.discovery.InitSocket(), 0);
  rig.udp.Queue(AddpReply(NumberedUnit(1)));
  rig.udp.incoming.push_back({UdpReceived::Status::kFailed, {}});
  rig.udp.Queue(AddpReply(NumberedUnit(2)));
  // The failed receive ends the first broadcast's listening after unit 1, and unit 2 is read
  // during the second broadcast.
  ASSERT_EQ(rig.discovery.Discover(), 2);
  EXPECT_EQ(rig.udp.sent.size(), 2u);
}

TEST(DiscoverySearch, FailedSendEndsTheSearchAndGivesUpTheSocket) {
  DiscoveryRig rig;
  rig.adapters = {kLoopbackAdapter, kLoopbackAdapter, kLoopbackAdapter};
  rig.AnswerEveryBroadcast({NumberedUnit(1)});
  // The second send is the one that fails.
  rig.udp.failingSend = 2;
  ASSERT_EQ(rig.discovery.InitSocket(), 0);
  rig.ForgetTraffic();

  EXPECT_EQ(rig.discovery.Discover(), 1);  // what was found before the failure is kept
  // The failed send is followed by close, with no pause or receive, and the third adapter is never
  // tried.
  EXPECT_THAT(rig.udp.log, ElementsAre("send 127.255.255.255:2362 14", "wait 50", "receive",
                                       "receive", "send 127.255.255.255:2362 14", "close"));
  EXPECT_FALSE(rig.discovery.HasSocket());

  // Nothing more goes out on this object until a new socket is made.
  rig.ForgetTraffic();
  // Without a socket SetIpSettings reports kUnitSendFailed, and the empty log shows it tried
  // nothing.
  EXPECT_EQ(rig.discovery.SetIpSettings(rig.discovery.Units()[0]), kUnitSendFailed);
  EXPECT_EQ(rig.discovery.Discover(), 0);
  EXPECT_THAT(rig.udp.log, IsEmpty());
  ASSERT_EQ(rig.discovery.InitSocket(), 0);
  EXPECT_EQ(rig.discovery.Discover(), 1);
}

TEST(DiscoveryAdapters, DirectedBroadcastIsAddressOrNotMask) {
  const struct {
    std::uint32_t address, mask, broadcast;
  } cases[] = {
      {0xC0A80114, 0xFFFFFF00, 0xC0A801FF},  // 192.168.1.20/24
      {0x00000000, 0x00000000, 0xFFFFFFFF},  // no address: limited broadcast
      {0x7F000001, 0xFF000000, 0x7FFFFFFF},  // loopback
      {0xAC100504, 0xFFFFF000, 0xAC100FFF},  // 172.16.5.4/20
      {0x0A000001, 0xFFFFFFFF, 0x0A000001},  // point to point
  };
  for (const auto& c : cases) {
    // The directed broadcast is address OR the inverted mask; a /32 mask inverts to 0, so the
    // point-to-point address comes back unchanged.
    EXPECT_EQ(DirectedBroadcast({"x", c.address, c.mask}), c.broadcast) << std::hex << c.address;
  }
}

}  // namespace
}  // namespace zemra::test
