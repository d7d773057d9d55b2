// How a search ends, and units that answer with addresses no datagram should go to.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <net/if.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/DiscoveryTestRig.h"

namespace zemra::test {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

TEST(DiscoveryOutcome, TellsHowEachSearchEnded) {
  const SearchOutcome found{SearchResult::kUnitsFound, 0, ""};
  const SearchOutcome none{SearchResult::kNoneAnswered, 0, ""};
  const SearchOutcome noAdapter{SearchResult::kNoBroadcastAdapter, 0, ""};
  const SearchOutcome unreachable{SearchResult::kSocketFailed, 101, "Network is unreachable"};

  DiscoveryRig rig;
  // LastSearch reports kNoneAnswered before any search has run.
  EXPECT_EQ(rig.discovery.LastSearch(), none);  // nothing searched yet
  EXPECT_EQ(rig.discovery.Discover(), 0);       // no InitSocket
  // Searching without InitSocket counts as a socket failure with error code 0 and no text.
  EXPECT_EQ(rig.discovery.LastSearch(), (SearchOutcome{SearchResult::kSocketFailed, 0, ""}));

  ASSERT_EQ(rig.discovery.InitSocket(), 0);
  rig.AnswerEveryBroadcast({NumberedUnit(1)});
  EXPECT_EQ(rig.discovery.Discover(), 1);
  EXPECT_EQ(rig.discovery.LastSearch(), found);

  rig.AnswerEveryBroadcast({});
  EXPECT_EQ(rig.discovery.Discover(), 0);
  EXPECT_EQ(rig.discovery.LastSearch(), none);

  rig.adapters.clear();
  rig.ForgetTraffic();
  // With no adapter able to broadcast, the search ends before any send, so the log stays empty.
  EXPECT_EQ(rig.discovery.Discover(), 0);
  EXPECT_EQ(rig.discovery.LastSearch(), noAdapter);
  EXPECT_THAT(rig.udp.log, IsEmpty());

  // A send that fails on the second adapter: the first one's units stay listed.
  rig.adapters = {kLoopbackAdapter, kLoopbackAdapter};
  rig.AnswerEveryBroadcast({NumberedUnit(1)});
  // The second send of this search fails, which is the broadcast on the second adapter. The unit
  // found on the first adapter stays counted, and the outcome carries error 101 with its message
  // text.
  rig.udp.failingSend = rig.udp.sendCount + 2;
  EXPECT_EQ(rig.discovery.Discover(), 1);
  EXPECT_EQ(rig.discovery.LastSearch(), unreachable);
  // The socket is gone; the next search says so again, with the same cause.
  EXPECT_EQ(rig.discovery.Discover(), 0);
  EXPECT_EQ(rig.discovery.LastSearch(), unreachable);
}

TEST(DiscoveryOutcome, ASocketThatCouldNotBeMadeIsTheCause) {
  DiscoveryRig rig;
  rig.udp.bindError = 98;  // EADDRINUSE: another search holds the port
  ASSERT_EQ(rig.discovery.InitSocket(), 1);
  EXPECT_EQ(rig.discovery.Discover(), 0);
  EXPECT_EQ(rig.discovery.LastSearch(),
            (SearchOutcome{SearchResult::kSocketFailed, 98, "Address already in use"}));
  // Clearing the bind error lets the next InitSocket succeed, and the search after it reports
  // normally again.
  rig.udp.bindError = 0;
  ASSERT_EQ(rig.discovery.InitSocket(), 0);
  rig.discovery.Discover();
  EXPECT_EQ(rig.discovery.LastSearch().result, SearchResult::kNoneAnswered);
}

TEST(DiscoveryAddresses, UnitsAtAddressesOfNoSingleHostAreListedButSentNothing) {
  const struct {
    const char* what;
    std::array<std::uint8_t, 4> address, mask;
  } cases[] = {
      {"no address", {0, 0, 0, 0}, {255, 255, 255, 0}},
      {"this network", {0, 1, 2, 3}, {255, 0, 0, 0}},
      {"limited broadcast", {255, 255, 255, 255}, {255, 255, 255, 0}},
      {"the ADDP group", {224, 0, 5, 128}, {255, 255, 255, 0}},
      {"reserved", {240, 1, 2, 3}, {255, 255, 255, 0}},
      {"zero mask", {10, 1, 10, 200}, {0, 0, 0, 0}},
      {"its network's broadcast", {10, 1, 10, 255}, {255, 255, 255, 0}},
      {"its network's own address", {10, 1, 10, 0}, {255, 255, 255, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DiscoveryRig rig;
    AddpUnit odd = NumberedUnit(1);
    odd.address = c.address;
    odd.mask = c.mask;
    rig.AnswerEveryBroadcast({odd, NumberedUnit(2)});
    ASSERT_EQ(rig.discovery.InitSocket(), 0);
    // The odd unit is listed first and the well-placed NumberedUnit(2) second, so both indexes
    // below refer to known units.
    ASSERT_EQ(rig.discovery.Discover(), 2);  // the user still sees that the unit exists
    const UnitInfo listed = rig.discovery.Units()[0];
    EXPECT_FALSE(CanBeAddressed(listed));
    rig.ForgetTraffic();

    UnitInfo edited = listed;
    edited.ipAddress = "10.1.10.50";
    edited.subnetMask = "255.255.255.0";
    // Both requests stop before sending anything, because the listed address is not a single host.
    EXPECT_EQ(rig.discovery.SetIpSettings(edited), kUnitNotAddressable);
    EXPECT_EQ(rig.discovery.Reboot(listed), kUnitNotAddressable);
    EXPECT_THAT(rig.udp.log, Not(Contains(StartsWith("send"))));
    // Refusing one unit costs the others nothing: the socket stays.
    EXPECT_TRUE(rig.discovery.HasSocket());
    const UnitInfo other = rig.discovery.Units()[1];
    EXPECT_TRUE(CanBeAddressed(other));
    EXPECT_EQ(rig.discovery.Reboot(other), kUnitRequestsSent);
    EXPECT_THAT(rig.udp.log, Contains("send 10.0.0.2:2362 19"));
  }
}

TEST(DiscoveryAddresses, AFullTableOf255UnitsCanEachBeReached) {
  DiscoveryRig rig;
  std::vector<AddpUnit> units;
  for (int n = 1; n <= 255; ++n) {
    units.push_back(NumberedUnit(n));
    units.back().mask = {255, 255, 0, 0};  // 10.0.0.255 is a host of 10.0/16
  }
  rig.AnswerEveryBroadcast(units);
  ASSERT_EQ(rig.discovery.InitSocket(), 0);
  ASSERT_EQ(rig.discovery.Discover(), 255);
  EXPECT_EQ(rig.discovery.LastSearch().result, SearchResult::kUnitsFound);
  const UnitInfo* last = rig.discovery.FindUnit("00:0A:B0:00:00:FF");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->ipAddress, "10.0.0.255");
  rig.ForgetTraffic();
  // The unit takes the settings.
  rig.udp.onSend = [&rig](const ScriptedUdp::Sent& sent) {
    if (sent.bytes[5] == 3) {
      rig.udp.Queue(AddpResult(4, NumberedUnit(255).mac, true, "Operation Successful"));
    }
  };
  UnitInfo edited = *last;
  edited.ipAddress = "10.0.1.1";
  EXPECT_EQ(rig.discovery.SetIpSettings(edited), kUnitRequestsSent);
  ASSERT_EQ(rig.udp.sent.size(), 4u);
  for (const auto& sent : rig.udp.sent) EXPECT_EQ(sent.to, (UdpEndpoint{0x0A0000FF, 2362}));
}

TEST(DiscoveryAdapters, TheSystemListLeavesOutWhatCannotBroadcast) {
  const struct {
    unsigned int flags;
    bool listed;
  } cases[] = {
      {IFF_UP | IFF_BROADCAST, true},
      {IFF_UP | IFF_BROADCAST | IFF_RUNNING | IFF_MULTICAST, true},
      {IFF_BROADCAST, false},                          // down
      {IFF_UP | IFF_LOOPBACK, false},                  // loopback
      {IFF_UP | IFF_BROADCAST | IFF_LOOPBACK, false},  // loopback, whatever else it says
      {IFF_UP | IFF_POINTOPOINT, false},               // a point-to-point link
  };
  // An adapter qualifies only when it is up and can broadcast, and is neither loopback nor
  // point-to-point.
  for (const auto& c : cases) EXPECT_EQ(CanBroadcastOn(c.flags), c.listed) << c.flags;

  const std::vector<Adapter> adapters = SystemAdapters();
  for (const Adapter& adapter : adapters) {
    // The real system list holds no 127/8 address and no adapter name twice.
    EXPECT_NE(adapter.address >> 24, 127u) << adapter.name;
    for (const Adapter& other : adapters) {
      if (&other != &adapter) {
        EXPECT_NE(other.name, adapter.name);
      }
    }
  }
  // The tests' private network has loopback only.
  const char* isolated = std::getenv("ZEMRA_ISOLATED");
  // Only when ZEMRA_ISOLATED is exactly "1" must the system list be empty. Any other value skips
  // this check.
  if (isolated != nullptr && std::string(isolated) == "1") {
    EXPECT_THAT(adapters, IsEmpty());
  }
}

}  // namespace
}  // namespace zemra::test
