// Which IP settings a unit may be given: every value a working network could use, and none that
// would leave the unit unreachable.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/IpSettingsCheck.h"

namespace zemra {
namespace {

// One candidate set of settings; refusal is a fragment the refusal text must contain, not the
// whole text.
struct Case {
  const char* address;
  const char* mask;
  const char* gateway;
  const char* refusal;  // a word the refusal names; null when the settings are accepted
};

// A static UnitInfo with the same MAC for every case; only address, mask and gateway vary.
UnitInfo Settings(const Case& c) {
  return UnitInfo{c.address, c.mask, "00:0A:B0:01:02:03", c.gateway, true};
}

TEST(IpSettingsCheck, settingsAWorkingNetworkCouldUseAreAccepted) {
  const Case cases[] = {
      {"192.168.0.50", "255.255.255.0", "192.168.0.1", nullptr},
      {"192.168.0.50", "255.255.255.0", "0.0.0.0", nullptr},  // no gateway
      {"10.1.10.200", "255.0.0.0", "10.0.0.254", nullptr},
      {"172.16.0.255", "255.255.0.0", "172.16.0.1", nullptr},  // .255 is a host in a /16
      {"10.0.0.0", "255.255.255.254", "10.0.0.1", nullptr},    // /31: both addresses are hosts
      {"10.0.0.7", "255.255.255.255", "0.0.0.0", nullptr},     // /32
      {"127.0.2.50", "255.0.0.0", "127.0.0.1", nullptr},       // loopback names one host
      {"223.255.255.1", "255.255.255.0", "0.0.0.0", nullptr},
  };
  // Accepted settings give nullopt. These include /31 and /32, where no address is set aside for
  // network or broadcast, and a gateway of 0.0.0.0.
  for (const Case& c : cases) {
    EXPECT_EQ(UnreachableIpSettings(Settings(c)), std::nullopt)
        << c.address << " / " << c.mask << " / " << c.gateway;
  }
}

TEST(IpSettingsCheck, settingsThatLeaveTheUnitUnreachableAreRefusedWithTheReason) {
  const Case cases[] = {
      {"0.0.0.0", "255.255.255.0", "0.0.0.0", "0.0.0.0 does not name a host"},
      {"0.1.2.3", "255.0.0.0", "0.0.0.0", "does not name a host"},
      {"255.255.255.255", "255.255.255.0", "0.0.0.0", "broadcast to every host"},
      {"224.0.5.128", "255.255.255.0", "0.0.0.0", "multicast"},
      {"239.1.1.1", "255.0.0.0", "0.0.0.0", "multicast"},
      {"240.0.0.1", "255.0.0.0", "0.0.0.0", "reserved"},
      {"192.168.1.255", "255.255.255.0", "0.0.0.0",
       "broadcast address of the subnet 192.168.1.0/24"},
      {"192.168.1.0", "255.255.255.0", "0.0.0.0", "network address of the subnet 192.168.1.0/24"},
      {"192.168.1.20", "255.0.255.0", "0.0.0.0", "255.0.255.0 is not a mask"},
      {"192.168.1.20", "255.255.255.1", "0.0.0.0", "is not a mask"},
      {"192.168.1.20", "0.0.0.0", "0.0.0.0", "0.0.0.0 leaves the unit no network"},
      {"192.168.1.20", "255.255.255.0", "10.0.0.1", "not in the unit's subnet 192.168.1.0/24"},
      {"192.168.1.20", "255.255.255.0", "192.168.1.255", "not the address of a single host"},
      {"192.168.1.20", "255.255.255.0", "192.168.1.0", "not the address of a single host"},
      {"192.168.1.20", "255.255.255.0", "255.255.255.255", "not in the unit's subnet"},
      {"999.1.1.1", "255.0.0.0", "0.0.0.0", "not an IPv4 address"},
      {"10.1.1.1", "255.0.0", "0.0.0.0", "not an IPv4 address"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> refusal = UnreachableIpSettings(Settings(c));
    ASSERT_TRUE(refusal.has_value()) << c.address << " / " << c.mask << " / " << c.gateway;
    // Matching a substring lets the wording around the named reason change without breaking the
    // test.
    EXPECT_NE(refusal->find(c.refusal), std::string::npos) << *refusal;
  }
}

// This computer: one network adapter on 192.168.1.0/24 and (as test benches hand it) loopback.
const std::vector<Adapter> kAdapters = {{"eth0", 0xC0A80114, 0xFFFFFF00},
                                        {"lo", 0x7F000001, 0xFF000000}};

// RefusedIpSettings adds checks that depend on the unit's current address and this computer's
// adapters. IpSettingsWarnings does not refuse; it flags settings on a network that no adapter has
// an address on.
TEST(IpSettingsCheck, whatThisComputerKnowsRefusesMoreAndWarnsOfUnreachableNetworks) {
  const UnitInfo realUnit{"192.168.1.40", "255.255.255.0", "00:0A:B0:01:02:03", "0.0.0.0", true};
  // A unit already on loopback may keep a loopback address, while realUnit is refused one; either
  // unit is refused an address that an adapter holds.
  const UnitInfo benchUnit{"127.0.1.1", "255.0.0.0", "02:5A:4D:00:00:01", "0.0.0.0", true};
  const struct {
    const UnitInfo* unit;
    Case settings;
    bool warned;  // of a network this computer has no address on
  } cases[] = {
      {&realUnit, {"192.168.1.41", "255.255.255.0", "192.168.1.1", nullptr}, false},
      {&realUnit, {"10.20.0.5", "255.255.0.0", "10.20.0.1", nullptr}, true},
      {&realUnit, {"192.168.1.20", "255.255.255.0", "0.0.0.0", "this computer's own (eth0)"}, false},
      {&realUnit, {"127.0.0.1", "255.0.0.0", "0.0.0.0", "this computer's own (lo)"}, false},
      {&realUnit, {"127.0.1.9", "255.0.0.0", "0.0.0.0", "loopback address"}, false},
      {&realUnit, {"0.0.0.0", "255.0.0.0", "0.0.0.0", "does not name a host"}, false},
      {&realUnit, {"192.168.1.30", "255.0.255.0", "0.0.0.0", "is not a mask"}, false},
      // A stand-in unit on loopback may move about loopback, but never onto this computer.
      {&benchUnit, {"127.0.2.50", "255.0.0.0", "0.0.0.0", nullptr}, false},
      {&benchUnit, {"127.0.0.1", "255.0.0.0", "0.0.0.0", "this computer's own (lo)"}, false},
      {&benchUnit, {"172.31.0.9", "255.255.0.0", "0.0.0.0", nullptr}, true},
  };
  for (const auto& c : cases) {
    const UnitInfo settings = Settings(c.settings);
    // Arguments are the proposed settings, the unit as it now is, and the adapters.
    const std::optional<std::string> refusal = RefusedIpSettings(settings, *c.unit, kAdapters);
    const std::string where = c.unit->ipAddress + " -> " + settings.ipAddress;
    if (c.settings.refusal == nullptr) {
      EXPECT_EQ(refusal, std::nullopt) << where;
      EXPECT_EQ(
          IpSettingsWarnings(settings, kAdapters),
          c.warned ? std::vector<std::string>{kNoLocalNetworkWarning} : std::vector<std::string>{})
          << where;
    } else {
      ASSERT_TRUE(refusal.has_value()) << where;
      EXPECT_NE(refusal->find(c.settings.refusal), std::string::npos) << *refusal;
    }
  }
  // Without adapters every address is on a network this computer lacks.
  EXPECT_EQ(IpSettingsWarnings(Settings({"192.168.1.41", "255.255.255.0", "0.0.0.0", nullptr}), {}),
            std::vector<std::string>{kNoLocalNetworkWarning});
}

// 0x00FFFFFF is refused because its zeros come before its ones.
TEST(IpSettingsCheck, aMaskIsContiguousWhenItsOnesComeFirst) {
  EXPECT_TRUE(IsContiguousMask(0xFFFFFF00));
  EXPECT_TRUE(IsContiguousMask(0xFFFFFFFF));
  EXPECT_TRUE(IsContiguousMask(0x80000000));
  EXPECT_FALSE(IsContiguousMask(0xFF00FF00));
  EXPECT_FALSE(IsContiguousMask(0x00FFFFFF));
}

}  // namespace
}  // namespace zemra
