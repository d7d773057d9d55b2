/*
 * Tests Discovery::SetIpSettings and Discovery::Reboot against a scripted UDP socket. The socket
 * records every send, wait, receive, discard and close in rig.udp.log, and answers through onSend.
 * Each test starts from one unit that the fixture has already discovered. The traffic from that
 * search is cleared, so the log shows only the change sequence: ask the unit, send the new
 * settings, wait, ask again, then reboot. The checks cover byte content, where each request is
 * sent, how only the matching answer is accepted, and how failures leave the unit table and the
 * socket.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "net/DiscoveryTestRig.h"

namespace zemra::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// One unit found at 10.1.10.200 with MAC 00:0A:B0:01:02:03, listed as DHCP.
class DiscoveryIpSettings : public ::testing::Test {
 protected:
  // Also called again inside loops on the same fixture. Clearing onSend first stops the previous
  // case's script from answering this search.
  void SetUp() override {
    rig.udp.onSend = nullptr;
    unit.mac = {0x00, 0x0A, 0xB0, 0x01, 0x02, 0x03};
    unit.address = {10, 1, 10, 200};
    unit.mask = {255, 255, 255, 0};
    unit.gateway = {10, 1, 10, 1};
    rig.udp.Queue(AddpReply(unit));
    // InitSocket returns 0 on success, and Discover returns how many units answered. Exactly one
    // answer was queued here.
    ASSERT_EQ(rig.discovery.InitSocket(), 0);
    ASSERT_EQ(rig.discovery.Discover(), 1);
    found = rig.discovery.Units()[0];
    // Clears sent and log, so each assertion sees only what the call under test put on the wire.
    rig.ForgetTraffic();
  }

  // The unit answers each request as a unit does: the discovery request with its discovery
  // reply, the configuration and reboot requests with their results.
  void AnswerLikeTheUnit(bool ok = true, const std::string& message = "Operation Successful") {
    // Byte 5 is the request type. Each answer's type is the request's type plus one: 3 gets 4, and
    // 5 gets 6.
    rig.udp.onSend = [this, ok, message](const ScriptedUdp::Sent& sent) {
      const std::uint8_t type = sent.bytes[5];
      if (type == 1) rig.udp.Queue(AddpReply(unit));
      if (type == 3 || type == 5) {
        rig.udp.Queue(AddpResult(static_cast<std::uint8_t>(type + 1), unit.mac, ok, message));
      }
    };
  }

  // Moves the found unit to another subnet as a static unit. The MAC is kept so the request still
  // finds the unit that is in the table.
  UnitInfo Edited() const {
    UnitInfo edited = found;
    edited.ipAddress = "192.168.0.50";
    edited.subnetMask = "255.255.255.0";
    edited.gateway = "192.168.0.1";
    edited.isStatic = true;
    return edited;
  }

  DiscoveryRig rig;
  AddpUnit unit;
  UnitInfo found;
};

const std::vector<std::uint8_t> kAskUnit = {'D', 'I',  'G',  'I',  0,    1,    0,
                                            6,   0x00, 0x0A, 0xB0, 0x01, 0x02, 0x03};

TEST_F(DiscoveryIpSettings, SendsEverythingToTheOldAddressThenRestartsTheUnit) {
  AnswerLikeTheUnit();
  // Log lengths: 14 is the discovery ask, 31 is 8 header bytes plus the 23-byte configuration
  // payload, and 19 is the reboot. The 5000 ms wait separates applying the settings from asking
  // the unit again. Every request goes to the old address, because the unit does not move until it
  // restarts.
  EXPECT_EQ(rig.discovery.SetIpSettings(Edited()), kUnitRequestsSent);

  EXPECT_THAT(rig.udp.log, ElementsAre("send 10.1.10.200:2362 14", "wait 50", "receive",  //
                                       "send 10.1.10.200:2362 31", "wait 50", "receive",  //
                                       "wait 5000",                                       //
                                       "send 10.1.10.200:2362 14", "wait 50", "receive",  //
                                       "send 10.1.10.200:2362 19", "wait 50", "receive"));
  ASSERT_EQ(rig.udp.sent.size(), 4u);
  EXPECT_THAT(rig.udp.sent[0].bytes, ElementsAreArray(kAskUnit));
  EXPECT_THAT(rig.udp.sent[1].bytes,
              ElementsAre('D', 'I', 'G', 'I', 0, 3, 0, 0x17, 192, 168, 0, 50, 255, 255, 255, 0, 192,
                          168, 0, 1, 0x00, 0x0A, 0xB0, 0x01, 0x02, 0x03, 4, 'd', 'b', 'p', 's'));
  EXPECT_THAT(rig.udp.sent[2].bytes, ElementsAreArray(kAskUnit));
  EXPECT_THAT(rig.udp.sent[3].bytes, ElementsAre('D', 'I', 'G', 'I', 0, 5, 0, 0x0B, 0x00, 0x0A,
                                                 0xB0, 0x01, 0x02, 0x03, 4, 'd', 'b', 'p', 's'));
  // The table holds the unit where it is going, as a static one, so that what comes next is
  // sent there.
  EXPECT_THAT(rig.discovery.Units(), ElementsAre(Edited()));
  EXPECT_EQ(rig.discovery.LastRefusal(), "");
}

// Only a configuration result of the right type from this unit's MAC counts. Anything else is
// reported as no answer, and the reboot is never sent.
TEST_F(DiscoveryIpSettings, TheUnitsAnswerToTheNewSettingsDecides) {
  const struct {
    const char* what;
    std::function<void()> script;
    int expected;
    const char* refusal;
  } cases[] = {
      {"refused", [this] { AnswerLikeTheUnit(false, "Authentication failure"); }, kUnitRefused,
       "Authentication failure"},
      {"silent", [this] { rig.udp.onSend = nullptr; }, kUnitNoAnswer, ""},
      // Another unit's answer, or one of another type, is no answer from this one.
      {"answered by another",
       [this] {
         // Answers the configuration request with a discovery reply, a result from a different
         // MAC, and a reboot-type result. None of these is a configuration result from this unit.
         rig.udp.onSend = [this](const ScriptedUdp::Sent& sent) {
           if (sent.bytes[5] == 3) {
             rig.udp.Queue(AddpReply(unit));
             rig.udp.Queue(
                 AddpResult(4, {0x00, 0x0A, 0xB0, 9, 9, 9}, true, "Operation Successful"));
             rig.udp.Queue(AddpResult(6, unit.mac, true, "Operation Successful"));
           }
         };
       },
       kUnitNoAnswer, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case reruns the fixture's search, so the table and traffic start fresh. The case's
    // script then replaces the silent onSend that SetUp installed.
    SetUp();
    c.script();
    EXPECT_EQ(rig.discovery.SetIpSettings(Edited()), c.expected);
    EXPECT_EQ(rig.discovery.LastRefusal(), c.refusal);
    // Nothing more went out: the unit is not restarted, and the table is as the search left it.
    ASSERT_EQ(rig.udp.sent.size(), 2u);
    EXPECT_THAT(rig.discovery.Units(), ElementsAre(found));
  }
}

TEST_F(DiscoveryIpSettings, AnotherPasswordTravelsWithItsOwnLength) {
  AnswerLikeTheUnit();
  EXPECT_EQ(rig.discovery.SetIpSettings(Edited(), "longer secret"), kUnitRequestsSent);
  ASSERT_EQ(rig.udp.sent.size(), 4u);
  const std::vector<std::uint8_t>& configure = rig.udp.sent[1].bytes;
  // 27 fixed bytes (8 header + 12 address + 6 MAC + 1 length) plus the 13 password bytes. The
  // payload byte becomes 19 + 13 = 32.
  ASSERT_EQ(configure.size(), 27u + 13u);
  EXPECT_EQ(configure[7], 19 + 13);  // payload length
  EXPECT_EQ(configure[26], 13);
  EXPECT_EQ(std::string(configure.begin() + 27, configure.end()), "longer secret");
  const std::vector<std::uint8_t>& reboot = rig.udp.sent[3].bytes;
  // Reboot payload is 6 MAC bytes + 1 length byte + 13 password bytes. The password starts after 8
  // + 6 + 1 = 15 bytes.
  EXPECT_EQ(reboot[7], 7 + 13);
  EXPECT_EQ(std::string(reboot.begin() + 15, reboot.end()), "longer secret");
}

TEST_F(DiscoveryIpSettings, EachReadWaitsForItsOwnRequestsAnswer) {
  // The unit answers each request twice; the extra answer is dropped before the next request
  // rather than taken for that request's answer.
  rig.udp.onSend = [this](const ScriptedUdp::Sent& sent) {
    const std::uint8_t type = sent.bytes[5];
    for (int i = 0; i < 2; ++i) {
      // Pushes straight onto the waiting queue, so two answers are pending after each send. The
      // "discard 1" entries in the log show the leftover being dropped before the next request
      // goes out.
      rig.udp.waiting.push_back(type == 1 ? AddpReply({})
                                          : AddpResult(static_cast<std::uint8_t>(type + 1),
                                                       unit.mac, true, "Operation Successful"));
    }
  };
  EXPECT_EQ(rig.discovery.SetIpSettings(Edited()), kUnitRequestsSent);
  EXPECT_THAT(rig.udp.log,
              ElementsAre("send 10.1.10.200:2362 14", "wait 50", "receive",               //
                          "discard 1", "send 10.1.10.200:2362 31", "wait 50", "receive",  //
                          "wait 5000",                                                    //
                          "discard 1", "send 10.1.10.200:2362 14", "wait 50", "receive",  //
                          "discard 1", "send 10.1.10.200:2362 19", "wait 50", "receive"));
}

TEST_F(DiscoveryIpSettings, UnchangedDhcpUnitIsSentTheAddressesShown) {
  AnswerLikeTheUnit();
  // The unedited DHCP unit is sent the address, mask and gateway it was listed with, as they are.
  EXPECT_EQ(rig.discovery.SetIpSettings(found), kUnitRequestsSent);
  ASSERT_EQ(rig.udp.sent.size(), 4u);
  EXPECT_THAT(rig.udp.sent[1].bytes,
              ElementsAre('D', 'I', 'G', 'I', 0, 3, 0, 0x17, 10, 1, 10, 200, 255, 255, 255, 0, 10,
                          1, 10, 1, 0x00, 0x0A, 0xB0, 0x01, 0x02, 0x03, 4, 'd', 'b', 'p', 's'));
}

TEST_F(DiscoveryIpSettings, MacIsMatchedInEitherCase) {
  AnswerLikeTheUnit();
  UnitInfo edited = Edited();
  edited.macAddress = "00:0a:b0:01:02:03";
  EXPECT_EQ(rig.discovery.SetIpSettings(edited), kUnitRequestsSent);
  ASSERT_EQ(rig.udp.sent.size(), 4u);
  EXPECT_EQ(rig.udp.sent[0].to, (UdpEndpoint{0x0A010AC8, 2362}));
  EXPECT_THAT(rig.udp.sent[0].bytes, ElementsAreArray(kAskUnit));
}

TEST_F(DiscoveryIpSettings, UnknownUnitOrMalformedTextSendsNothing) {
  const struct {
    const char* what;
    std::string UnitInfo::*field;
    const char* text;
    int expected;
  } cases[] = {
      {"unit not found", &UnitInfo::macAddress, "00:0A:B0:01:02:04", kUnitNotFound},
      {"MAC not a MAC", &UnitInfo::macAddress, "00:0A:B0:01:02", kUnitNotFound},
      {"address part above 255", &UnitInfo::ipAddress, "192.168.0.256", kUnitSettingsInvalid},
      {"three-part address", &UnitInfo::ipAddress, "192.168.50", kUnitSettingsInvalid},
      {"mask with a space", &UnitInfo::subnetMask, "255.255.255.0 ", kUnitSettingsInvalid},
      {"empty gateway", &UnitInfo::gateway, "", kUnitSettingsInvalid},
      {"gateway in words", &UnitInfo::gateway, "gateway", kUnitSettingsInvalid},
  };
  for (const auto& c : cases) {
    UnitInfo edited = Edited();
    // Replaces one text field of the edited unit through a member pointer. A MAC that does not
    // parse is reported as not found rather than as invalid settings.
    edited.*c.field = c.text;
    EXPECT_EQ(rig.discovery.SetIpSettings(edited), c.expected) << c.what;
    EXPECT_THAT(rig.udp.log, IsEmpty()) << c.what;
  }
  // Invalid input sends nothing and keeps the socket open.
  EXPECT_TRUE(rig.discovery.HasSocket());
}

TEST_F(DiscoveryIpSettings, FailedSendStopsTheSequenceAndGivesUpTheSocket) {
  for (int failing = 1; failing <= 4; ++failing) {
    SCOPED_TRACE(failing);
    SetUp();
    AnswerLikeTheUnit();
    // Makes the failing-th send of this call fail, for each of the four sends in turn. The sends
    // before it succeed, so sent holds failing - 1 entries.
    rig.udp.failingSend = rig.udp.sendCount + failing;
    EXPECT_EQ(rig.discovery.SetIpSettings(Edited()), kUnitSendFailed);
    EXPECT_EQ(rig.udp.sent.size(), static_cast<std::size_t>(failing - 1));
    ASSERT_FALSE(rig.udp.log.empty());
    EXPECT_EQ(rig.udp.log.back(), "close");
    EXPECT_FALSE(rig.discovery.HasSocket());
    // After the close, any later request fails at once because there is no socket.
    EXPECT_EQ(rig.discovery.Reboot(found), kUnitSendFailed);
  }
}

TEST_F(DiscoveryIpSettings, RebootAsksTheUnitThenRestartsIt) {
  AnswerLikeTheUnit();
  EXPECT_EQ(rig.discovery.Reboot(found), kUnitRequestsSent);
  EXPECT_THAT(rig.udp.log, ElementsAre("send 10.1.10.200:2362 14", "wait 50", "receive",
                                       "send 10.1.10.200:2362 19", "wait 50", "receive"));
}

}  // namespace
}  // namespace zemra::test
