/*
 * Drives the simulator's ADDP side over loopback UDP and TCP. Each test starts a Simulator with
 * some number of units and faults, then sends discovery, configuration or reboot datagrams through
 * the fixture's client socket. It checks the replies byte by byte against what the simulator
 * reports for each unit: MAC at offset 10, IP at 18, mask at 24 and gateway at 30. New settings
 * only show after a reboot, so those tests wait for the unit to come back before searching again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "../SimClient.h"
#include "AddpClient.h"
#include "sim/Simulator.h"

namespace zemra::sim {
namespace {

using namespace zemra::simtest;

// A discovery reply starts with "DIGI" and the two-byte type 0x0002. 34 bytes is the least that
// still holds the gateway, read as four bytes at offset 30.
bool IsDiscoveryReply(const std::string& d) {
  return d.size() >= 34 && d.compare(0, 4, "DIGI") == 0 && d[4] == 0 && d[5] == 2;
}

// The code of a result reply's result field (type 0x0A, one byte); -1 without one.
int ResultCode(const std::string& d) {
  // The completeness flag from Fields is not needed here. The first one-byte result field decides
  // the code.
  bool whole = false;
  for (const Field& field : Fields(d, whole)) {
    if (field.type == 0x0A && field.value.size() == 1)
      return static_cast<unsigned char>(field.value[0]);
  }
  return -1;
}

// Drops each reply that is not a discovery reply, such as the bad datagrams some faults add, and
// keeps only the bytes.
std::vector<std::string> DiscoveryReplies(const std::vector<Reply>& replies) {
  std::vector<std::string> good;
  for (const auto& r : replies) {
    if (IsDiscoveryReply(r.bytes)) good.push_back(r.bytes);
  }
  return good;
}

class AddpTest : public ::testing::Test {
 protected:
  void Start(int units, Faults faults = {}) {
    SimulatorOptions options;
    options.addpUnits = units;
    // A short restart keeps BackFromRestart well inside its five-second bound.
    options.addpRebootMs = 100;
    options.faults = faults;
    sim_ = std::make_unique<Simulator>(options);
    std::string error;
    // A failed start ends only this helper, not the test, and the message carries the simulator's
    // error.
    ASSERT_TRUE(sim_->Start(&error)) << error;
  }
  // Six 0xff bytes ask every unit. The request goes to the loopback broadcast address, and Collect
  // gathers whatever arrives.
  std::vector<Reply> Search(const std::string& mac = std::string(6, '\xff')) {
    EXPECT_TRUE(client_.SendTo(DiscoveryRequest(mac), "127.255.255.255"));
    return client_.Collect();
  }
  // Waits (a bounded while) until unit `index` is back from its restart.
  bool BackFromRestart(int index) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      const auto unit = sim_->Unit(index);
      // A unit the simulator cannot return counts as not back yet. The loop polls every 5 ms.
      if (unit && !unit->rebooting) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  Udp client_{64919};
  std::unique_ptr<Simulator> sim_;
};

TEST_F(AddpTest, discoveryBroadcastIsAnsweredByEveryUnitFromItsOwnAddress) {
  ASSERT_TRUE(client_.Ok());
  Start(3);
  const auto replies = Search();
  ASSERT_EQ(replies.size(), 3u);
  for (std::size_t i = 0; i < replies.size(); ++i) {
    const std::string& d = replies[i].bytes;
    ASSERT_TRUE(IsDiscoveryReply(d));
    const std::string ip = Dotted(d, 18);
    EXPECT_EQ(replies[i].from, ip);
    const auto unit = sim_->Unit(static_cast<int>(ip.back() - '1')).value();
    EXPECT_EQ(ip, unit.ip);
    EXPECT_EQ(Mac(d, 10), unit.mac);
    EXPECT_EQ(Dotted(d, 24), unit.mask);
    EXPECT_EQ(Dotted(d, 30), unit.gateway);
    // The payload length tells the address mode: 0x60 for a static unit.
    EXPECT_EQ(static_cast<unsigned char>(d[7]) == 0x60, unit.staticAddress) << ip;
    // Byte 7 is the payload length after an 8-byte header, so a static reply with 0x60 is 104
    // bytes in all.
    EXPECT_EQ(d.size(), 8u + static_cast<unsigned char>(d[7]));
  }
  // Distinct MACs and both address modes among them.
  EXPECT_NE(Mac(replies[0].bytes, 10), Mac(replies[1].bytes, 10));
  // The tests rely on unit 0 being static and unit 1 not.
  EXPECT_TRUE(sim_->Unit(0)->staticAddress);
  EXPECT_FALSE(sim_->Unit(1)->staticAddress);
}

// Real clients ask the ADDP group, or one unit at its own address.
TEST_F(AddpTest, theAddpGroupAndAUnitsOwnAddressAreAnsweredToo) {
  Start(3);
  // The multicast group reaches all three units, and the count below shows that none answers
  // twice.
  ASSERT_TRUE(client_.SendTo(DiscoveryRequest(), "224.0.5.128"));
  const auto replies = client_.Collect();
  ASSERT_EQ(replies.size(), 3u);  // each unit once
  std::vector<std::string> ips;
  for (const auto& r : replies) ips.push_back(Dotted(r.bytes, 18));
  std::sort(ips.begin(), ips.end());
  EXPECT_EQ(ips, (std::vector<std::string>{"127.0.1.1", "127.0.1.2", "127.0.1.3"}));

  // Sent to one unit's own address, only that unit answers, even though the broadcast MAC matches
  // every unit.
  ASSERT_TRUE(client_.SendTo(DiscoveryRequest(), "127.0.1.2"));  // any MAC, one address
  const auto direct = client_.Collect();
  ASSERT_EQ(direct.size(), 1u);
  EXPECT_EQ(Dotted(direct[0].bytes, 18), "127.0.1.2");
  EXPECT_EQ(direct[0].from, "127.0.1.2");
}

// The reply's length carries the address mode, so its padding must be a field of its own
// that clients skip, never NUL bytes in the name.
TEST_F(AddpTest, discoveryRepliesAreWholeFieldsWithTheNameAlone) {
  Start(2);
  const auto replies = DiscoveryReplies(Search());
  ASSERT_EQ(replies.size(), 2u);
  for (const std::string& d : replies) {
    SCOPED_TRACE(Dotted(d, 18));
    EXPECT_EQ(d.size(), 8u + static_cast<unsigned char>(d[7]));
    bool whole = false;
    const std::vector<Field> fields = Fields(d, whole);
    // Fields must report whole for every reply.
    EXPECT_TRUE(whole);
    ASSERT_GE(fields.size(), 4u);
    const std::uint8_t leading[] = {0x01, 0x02, 0x03, 0x0B};  // MAC, IP, mask, gateway
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(fields[i].type, leading[i]);
    int names = 0;
    for (const Field& field : fields) {
      if (field.type != 0x04) continue;
      ++names;
      // rfind at position 0 is a prefix test.
      EXPECT_EQ(field.value.rfind("ZEMRA unit ", 0), 0u) << field.value;
      EXPECT_EQ(field.value.find('\0'), std::string::npos);
    }
    EXPECT_EQ(names, 1);
  }
}

TEST_F(AddpTest, aRequestForOneMacIsAnsweredByThatUnitOnly) {
  Start(3);
  const auto replies = Search(MacBytes(sim_->Unit(2)->mac));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(Dotted(replies[0].bytes, 18), "127.0.1.3");
  // Also when sent to the unit's own address, as the IP-settings exchange does.
  ASSERT_TRUE(client_.SendTo(DiscoveryRequest(MacBytes(sim_->Unit(1)->mac)), "127.0.1.2"));
  const auto direct = client_.Collect();
  ASSERT_EQ(direct.size(), 1u);
  EXPECT_EQ(Dotted(direct[0].bytes, 18), "127.0.1.2");
}

TEST_F(AddpTest, eachUnitServesAThermometerOfItsOwn) {
  Start(2);
  Stream first = Stream::Tcp("127.0.1.1");
  Stream second = Stream::Tcp("127.0.1.2");
  ASSERT_TRUE(first.Ok() && second.Ok());
  // Each unit keeps its own values: TSN reads 10002 on the first unit and 10003 on the second.
  EXPECT_EQ(ReplyText(first.Ask(ReadFrame("TSN"))), "10002");
  EXPECT_EQ(ReplyText(second.Ask(ReadFrame("TSN"))), "10003");
  second.Send(SetFrame("EMS", "777"));
  EXPECT_EQ(ReplyText(second.Ask(ReadFrame("EMS"))), "777");
  // Setting EMS to 777 on the second unit leaves the first at 950.
  EXPECT_EQ(ReplyText(first.Ask(ReadFrame("EMS"))), "950");
}

TEST_F(AddpTest, newSettingsWithTheRightPasswordShowAfterTheReboot) {
  Start(2);
  const auto unit = sim_->Unit(1).value();
  const std::string mac = MacBytes(unit.mac);
  ASSERT_TRUE(client_.SendTo(
      ConfigRequest(std::string("\x7f\x00\x02\x09", 4), std::string("\xff\xff\x00\x00", 4),
                    std::string("\x7f\x00\x02\x01", 4), mac, "dbps"),
      unit.ip));
  const auto configReply = client_.Collect();
  ASSERT_EQ(configReply.size(), 1u);
  // Bytes 4 and 5 hold the reply type: 0x0004 answers a configuration, and 0x0006 below answers a
  // reboot.
  EXPECT_EQ(configReply[0].bytes.substr(4, 2), std::string("\x00\x04", 2));
  EXPECT_EQ(ResultCode(configReply[0].bytes), 0x00);
  // Nothing changes before the reboot.
  EXPECT_EQ(sim_->Unit(1)->ip, "127.0.1.2");
  ASSERT_TRUE(client_.SendTo(RebootRequest(mac, "dbps"), unit.ip));
  const auto rebootReply = client_.Collect();
  ASSERT_EQ(rebootReply.size(), 1u);
  EXPECT_EQ(rebootReply[0].bytes.substr(4, 2), std::string("\x00\x06", 2));
  EXPECT_EQ(ResultCode(rebootReply[0].bytes), 0x00);
  ASSERT_TRUE(BackFromRestart(1));
  const auto replies = DiscoveryReplies(Search());
  ASSERT_EQ(replies.size(), 2u);
  bool found = false;
  for (const auto& d : replies) {
    if (Mac(d, 10) != unit.mac) continue;
    found = true;
    EXPECT_EQ(Dotted(d, 18), "127.0.2.9");
    EXPECT_EQ(Dotted(d, 24), "255.255.0.0");
    EXPECT_EQ(Dotted(d, 30), "127.0.2.1");
    EXPECT_EQ(static_cast<unsigned char>(d[7]), 0x60) << "an address set by hand is static";
  }
  EXPECT_TRUE(found);
  // The unit keeps its TSN at the new address, and the old address no longer accepts a connection.
  Stream moved = Stream::Tcp("127.0.2.9");
  ASSERT_TRUE(moved.Ok());
  EXPECT_EQ(ReplyText(moved.Ask(ReadFrame("TSN"))), "10003");
  EXPECT_FALSE(Stream::Tcp("127.0.1.2").Ok());
}

TEST_F(AddpTest, aWrongPasswordIsRefusedAndChangesNothing) {
  Start(1);
  const auto unit = sim_->Unit(0).value();
  const std::string mac = MacBytes(unit.mac);
  client_.SendTo(
      ConfigRequest(std::string("\x7f\x00\x03\x03", 4), std::string("\xff\x00\x00\x00", 4),
                    std::string("\x7f\x00\x03\x01", 4), mac, "nope"),
      unit.ip);
  const auto refused = client_.Collect();
  ASSERT_EQ(refused.size(), 1u);
  // A refusal carries both the text and the result code 0xFF.
  EXPECT_NE(refused[0].bytes.find("Authentication failure"), std::string::npos);
  EXPECT_EQ(ResultCode(refused[0].bytes), 0xFF);
  client_.SendTo(RebootRequest(mac, "nope"), unit.ip);
  const auto rebootRefused = client_.Collect();
  ASSERT_EQ(rebootRefused.size(), 1u);
  EXPECT_EQ(ResultCode(rebootRefused[0].bytes), 0xFF);
  // The refused reboot leaves the unit running at its old address.
  EXPECT_FALSE(sim_->Unit(0)->rebooting);
  EXPECT_EQ(sim_->Unit(0)->ip, "127.0.1.1");
}

TEST_F(AddpTest, badDatagramFaultsAndTwoUnitsWithOneAddress) {
  // With badOnly false, each of the two units sends a good reply besides a bad one, 2 + 2 = 4
  // datagrams. With badOnly true, only the 2 bad ones arrive.
  const struct {
    AddpFault fault;
    bool badOnly;
    std::size_t good, bad;
  } cases[] = {
      {AddpFault::Short, false, 2, 2},
      {AddpFault::Malformed, false, 2, 2},
      {AddpFault::Short, true, 0, 2},
  };
  for (const auto& c : cases) {
    Faults faults;
    faults.addpFault = c.fault;
    faults.addpBadOnly = c.badOnly;
    Start(2, faults);
    const auto replies = Search();
    EXPECT_EQ(replies.size(), c.good + c.bad);
    EXPECT_EQ(DiscoveryReplies(replies).size(), c.good);
    // The simulator is destroyed before the next case starts a new one on the same addresses.
    sim_.reset();
  }
  Faults duplicate;
  duplicate.addpDuplicateIp = true;
  // With the duplicate-address fault, two of the three units report 127.0.1.1.
  Start(3, duplicate);
  const auto replies = DiscoveryReplies(Search());
  ASSERT_EQ(replies.size(), 3u);
  int atFirst = 0;
  for (const auto& d : replies) atFirst += Dotted(d, 18) == "127.0.1.1";
  EXPECT_EQ(atFirst, 2);
}

TEST_F(AddpTest, datagramsOfAnySizeAreRecordedAndNeverStopTheService) {
  Start(1);
  Udp other;
  const std::vector<std::string> junk = {
      "",
      "D",
      "DIGI",
      std::string("DIGI\x00\x01\x00\x06\xff", 9),       // cut discovery request
      std::string("DIGI\x00\x03\x00\x17\x01\x02", 10),  // cut configuration request
      std::string("DIGI\x00\x05\x00\x0b", 8) + std::string(6, '\x02') +
          '\xff',  // password longer than the datagram
      std::string(60000, 'x'),
  };
  for (const auto& d : junk) ASSERT_TRUE(other.SendTo(d, "127.0.1.1")) << d.size();
  // None of the junk, including the cut requests, gets an answer within 200 ms.
  EXPECT_TRUE(other.Collect(200).empty());
  // Waits until the recorder holds at least as many entries as datagrams were sent, seven here.
  ASSERT_TRUE(sim_->Record().WaitFor([&](const auto& e) { return e.size() >= junk.size(); },
                                     std::chrono::seconds(2)));
  const auto entries = sim_->Record().Entries();
  EXPECT_EQ(entries[0].channel, "addp");
  // The 60000-byte datagram, sent last, is stored cut to kMaxStoredBytes.
  EXPECT_EQ(entries.back().bytes.size(), Recorder::kMaxStoredBytes);
  // A normal search still gets its one reply, so the service kept running after the junk.
  EXPECT_EQ(Search().size(), 1u);
}

}  // namespace
}  // namespace zemra::sim
