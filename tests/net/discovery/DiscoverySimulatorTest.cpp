#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/UnitDiscovery.h"
#include "sim/Program.h"
#include "support/FakeClock.h"

// The search and an IP change against the simulator's ADDP units, which send a truncated
// datagram before every reply.
namespace zemra::test {
namespace {

TEST(DiscoverySimulator, FindsTheUnitsAndMovesOneToANewAddress) {
  simtest::Program sim({"--addp", "3", "--addp-short", "--reboot-ms", "300"});
  ASSERT_TRUE(sim.Started());
  for (int i = 0; i < 3; ++i) ASSERT_NE(sim.ErrLine().find("zemrasim: unit"), std::string::npos);

  FakeClock clock;
  CUnitDiscovery discovery(
      [] {
        return std::vector<Adapter>{{"lo", 0x7F000001, 0xFF000000}};
      },
      SystemUdp(), clock);
  ASSERT_EQ(discovery.InitSocket(), 0);
  ASSERT_EQ(discovery.Discover(), 3);
  const UnitInfo* second = discovery.FindUnit("02:5A:4D:00:00:02");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->ipAddress, "127.0.1.2");
  for (const UnitInfo& unit : discovery.Units()) EXPECT_EQ(unit.ipAddress.rfind("127.0.1.", 0), 0u);

  UnitInfo moved = *second;
  moved.ipAddress = "127.0.2.50";
  moved.subnetMask = "255.0.0.0";
  moved.gateway = "127.0.0.1";
  EXPECT_EQ(discovery.SetIpSettings(moved), kUnitRequestsSent);
  EXPECT_EQ(discovery.LastRefusal(), "");
  // The unit accepted the change, so the table already lists it where it is going, as a static
  // one, before any search has seen it there.
  const UnitInfo* listed = discovery.FindUnit(moved.macAddress);
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->ipAddress, "127.0.2.50");
  EXPECT_EQ(listed->subnetMask, "255.0.0.0");
  EXPECT_EQ(listed->gateway, "127.0.0.1");
  EXPECT_TRUE(listed->isStatic);
  EXPECT_EQ(discovery.Count(), 3);

  // The program announces the unit once it is back from its restart with the new settings.
  EXPECT_EQ(sim.ErrLine(5000), "zemrasim: unit 127.0.2.50 02:5A:4D:00:00:02 static");
  ASSERT_EQ(discovery.Discover(), 3);
  const UnitInfo* found = discovery.FindUnit(moved.macAddress);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->ipAddress, "127.0.2.50");
  EXPECT_EQ(found->subnetMask, "255.0.0.0");
  EXPECT_EQ(found->gateway, "127.0.0.1");
  EXPECT_TRUE(found->isStatic);

  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.Wait(), 0);
}

TEST(DiscoverySimulator, searchesOnPortsOfItsOwnWhenGivenThem) {
  simtest::Program sim({"--addp", "2", "--addp-port", "2463"});
  ASSERT_TRUE(sim.Started());
  for (int i = 0; i < 2; ++i) ASSERT_NE(sim.ErrLine().find("zemrasim: unit"), std::string::npos);

  FakeClock clock;
  const AdapterProvider loopback = [] {
    return std::vector<Adapter>{{"lo", 0x7F000001, 0xFF000000}};
  };
  CUnitDiscovery onTheirPort(loopback, SystemUdp(), clock, AddpPorts{2463, 64939});
  ASSERT_EQ(onTheirPort.InitSocket(), 0);
  EXPECT_EQ(onTheirPort.Discover(), 2);
  // The protocol's own port has nobody listening here.
  CUnitDiscovery onTheProtocolsPort(loopback, SystemUdp(), clock);
  ASSERT_EQ(onTheProtocolsPort.InitSocket(), 0);
  EXPECT_EQ(onTheProtocolsPort.Discover(), 0);

  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.Wait(), 0);
}

}  // namespace
}  // namespace zemra::test
