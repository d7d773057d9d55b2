// zemractl discover and set-ip against the simulator's ADDP units, on the loopback network
// only: the search goes to 127.255.255.255 from the adapters given on the command line.

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "CliRig.h"

namespace zemra::test {
namespace {

// Given to --adapter as ADDRESS/MASK; with this mask the search covers the whole loopback network,
// where the simulated units answer.
const std::string kLoopback = "127.0.0.1/255.0.0.0";

class NetworkCli : public testing::Test {
 protected:
  // addpRebootMs shortens a unit's restart to 100 ms, so the tests that wait up to 50 times 100 ms
  // for a new address after set-ip finish quickly.
  void Start(int units) {
    sim::SimulatorOptions options;
    options.addpUnits = units;
    options.addpRebootMs = 100;
    simulator_ = StartSimulator(options);
  }

  TempDir dir_;
  std::unique_ptr<sim::Simulator> simulator_;
};

// The ADDP datagrams the units received.
int AddpRequests(sim::Simulator& simulator) {
  int requests = 0;
  for (const sim::RecordEntry& entry : simulator.Record().Entries()) {
    // Adds 1 for each entry on the "addp" channel and 0 for any other channel. The record keeps
    // growing, so the count covers every command run since the simulator started.
    requests += entry.channel == "addp";
  }
  return requests;
}

TEST_F(NetworkCli, discoverListsEveryUnitOnceInTheOrderFound) {
  Start(3);
  const CliResult text = RunZemractl({"discover", "--adapter", kLoopback}, dir_.Path());
  ASSERT_EQ(text.exit, 0) << text.err;
  // Units are listed in the order they answered, one tab-separated line each: IP, MAC, mask,
  // gateway, then Static or DHCP.
  EXPECT_EQ(text.out,
            "127.0.1.1\t02:5A:4D:00:00:01\t255.0.0.0\t127.0.0.254\tStatic\n"
            "127.0.1.2\t02:5A:4D:00:00:02\t255.0.0.0\t127.0.0.254\tDHCP\n"
            "127.0.1.3\t02:5A:4D:00:00:03\t255.0.0.0\t127.0.0.254\tStatic\n");

  // Two adapters on one network: the request goes out twice, the units are listed once.
  const CliResult json = RunZemractl(
      {"discover", "--json", "--adapter", kLoopback, "--adapter", "127.0.0.2/255.0.0.0"},
      dir_.Path());
  ASSERT_EQ(json.exit, 0) << json.err;
  // JSON mode prints one array with each unit on its own line; the second adapter's duplicate
  // answers add no entries.
  EXPECT_EQ(json.out,
            "[{\"ip\": \"127.0.1.1\", \"mac\": \"02:5A:4D:00:00:01\", \"mask\": \"255.0.0.0\", "
            "\"gateway\": \"127.0.0.254\", \"addressing\": \"Static\"},\n"
            " {\"ip\": \"127.0.1.2\", \"mac\": \"02:5A:4D:00:00:02\", \"mask\": \"255.0.0.0\", "
            "\"gateway\": \"127.0.0.254\", \"addressing\": \"DHCP\"},\n"
            " {\"ip\": \"127.0.1.3\", \"mac\": \"02:5A:4D:00:00:03\", \"mask\": \"255.0.0.0\", "
            "\"gateway\": \"127.0.0.254\", \"addressing\": \"Static\"}]\n");
  EXPECT_EQ(AddpRequests(*simulator_), 3);  // one search, then one per adapter
}

TEST_F(NetworkCli, discoverWithNoUnitsListsNothingAndFails) {
  // Start is never called, so no unit exists. JSON mode still prints an empty array while text
  // mode prints nothing, and both exit 1 with the same message.
  const CliResult json = RunZemractl({"discover", "--adapter", kLoopback, "--json"}, dir_.Path());
  EXPECT_EQ(json.exit, 1);
  EXPECT_EQ(json.out, "[]\n");
  EXPECT_EQ(json.err, "zemractl: No unit answered the search.\n");
  const CliResult text = RunZemractl({"discover", "--adapter", kLoopback}, dir_.Path());
  EXPECT_EQ(text.exit, 1);
  EXPECT_EQ(text.out, "");
  EXPECT_EQ(text.err, "zemractl: No unit answered the search.\n");
}

// The tests' network has loopback only, and the system's list leaves loopback out.
TEST_F(NetworkCli, discoverWithoutABroadcastAdapterSendsNothing) {
  Start(1);
  // Without --adapter the command uses the system's adapters, and when none can broadcast it fails
  // before sending any request.
  const CliResult result = RunZemractl({"discover"}, dir_.Path());
  EXPECT_EQ(result.exit, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "zemractl: No network adapter can broadcast the search (loopback and adapters that "
            "are down are left out); name one with --adapter ADDRESS/MASK.\n");
  EXPECT_EQ(AddpRequests(*simulator_), 0);
}

TEST_F(NetworkCli, setIpGivesTheFoundUnitItsNewAddress) {
  Start(2);
  // The MAC is given in lower case, yet it matches the unit that reports 02:5A:4D:00:00:02, and
  // the output prints it in upper case.
  const CliResult result = RunZemractl({"set-ip", "02:5a:4d:00:00:02", "127.0.1.20", "255.255.0.0",
                                        "127.0.0.1", "--adapter", kLoopback},
                                       dir_.Path());
  ASSERT_EQ(result.exit, 0) << result.err;
  EXPECT_EQ(result.out,
            "02:5A:4D:00:00:02: new settings sent to 127.0.1.2; the unit restarts with address "
            "127.0.1.20\n");
  // After the search: the unit's own discovery request, the configuration request, and about
  // five seconds later the discovery request again and the reboot request.
  std::vector<sim::RecordEntry> requests;
  for (const sim::RecordEntry& entry : simulator_->Record().Entries()) {
    if (entry.channel == "addp") requests.push_back(entry);
  }
  // Index 0 is the search itself. The sizes tell the other four apart, and the two discovery
  // requests are both 14 bytes.
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[1].bytes.size(), 14u);
  EXPECT_EQ(requests[2].bytes.size(), 31u);
  EXPECT_EQ(requests[3].bytes.size(), 14u);
  EXPECT_EQ(requests[4].bytes.size(), 19u);
  // A little under five seconds, to allow for jitter in the timestamps, between the configuration
  // request and the second discovery request.
  EXPECT_GE(requests[3].seconds - requests[2].seconds, 4.995);
  EXPECT_EQ(requests[2].bytes.substr(8, 4), std::string("\x7f\x00\x01\x14", 4));

  // The unit comes back with its new settings after its restart.
  std::optional<sim::AddpUnitView> unit;
  // Polls up to 50 times, 100 ms apart, until the second unit shows the new address and is no
  // longer rebooting. The loop leaves the last view in unit, so the checks below report what it
  // held.
  for (int i = 0; i < 50; ++i) {
    unit = simulator_->Unit(1);
    if (unit && unit->ip == "127.0.1.20" && !unit->rebooting) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(unit);
  EXPECT_EQ(unit->ip, "127.0.1.20");
  EXPECT_EQ(unit->mask, "255.255.0.0");
  EXPECT_EQ(unit->gateway, "127.0.0.1");
  // The other unit, found by the same search, keeps its address.
  EXPECT_EQ(simulator_->Unit(0)->ip, "127.0.1.1");
}

// Linux would hand datagrams to 0.0.0.0 to this machine itself, and the command would have
// reported success.
TEST_F(NetworkCli, setIpForAUnitWithoutAnAddressSendsNothingAndSaysWhy) {
  sim::SimulatorOptions options;
  options.addpUnits = 1;
  options.addpFirstAddress = "0.0.0.0";
  simulator_ = StartSimulator(options);
  const CliResult result = RunZemractl({"set-ip", "02:5A:4D:00:00:01", "127.0.1.30", "255.0.0.0",
                                        "127.0.0.1", "--adapter", kLoopback},
                                       dir_.Path());
  EXPECT_EQ(result.exit, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "zemractl: 02:5A:4D:00:00:01 answered with address 0.0.0.0 and mask 255.0.0.0, which "
            "is no address of a single host; nothing was sent to it.\n");
  EXPECT_EQ(AddpRequests(*simulator_), 1);  // the search alone
}

TEST_F(NetworkCli, setIpToANetworkThisComputerIsNotOnWarnsAndStillSends) {
  Start(1);
  const CliResult result = RunZemractl({"set-ip", "02:5A:4D:00:00:01", "10.9.0.5", "255.255.0.0",
                                        "10.9.0.1", "--adapter", kLoopback},
                                       dir_.Path());
  ASSERT_EQ(result.exit, 0) << result.err;
  // The warning goes to standard error, but the exit status stays 0, and the five requests match a
  // complete set-ip.
  EXPECT_EQ(result.err,
            "zemractl: warning: This computer has no address on that network; you will not reach "
            "the unit until it has one.\n");
  EXPECT_EQ(result.out,
            "02:5A:4D:00:00:01: new settings sent to 127.0.1.1; the unit restarts with address "
            "10.9.0.5\n");
  EXPECT_EQ(AddpRequests(*simulator_), 5);
}

TEST_F(NetworkCli, setIpRefusesSettingsThatStrandTheUnitAndSendsNothing) {
  Start(1);
  const struct {
    std::vector<std::string> settings;
    const char* reason;
  } cases[] = {
      {{"127.0.0.1", "255.0.0.0", "0.0.0.0"}, "is this computer's own (--adapter)"},
      {{"0.0.0.0", "255.0.0.0", "0.0.0.0"}, "does not name a host"},
      {{"255.255.255.255", "255.0.0.0", "0.0.0.0"}, "broadcast to every host"},
      {{"127.0.1.9", "255.0.255.0", "0.0.0.0"}, "is not a mask"},
      {{"127.0.1.9", "255.0.0.0", "10.0.0.1"}, "not in the unit's subnet"},
  };
  // The simulator's record keeps growing across runs, so each refused case must add exactly one
  // datagram, its search, to the running total.
  int searches = 0;
  for (const auto& c : cases) {
    std::vector<std::string> args = {"set-ip", "02:5A:4D:00:00:01"};
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    args.insert(args.end(), {"--adapter", kLoopback});
    const CliResult result = RunZemractl(args, dir_.Path());
    EXPECT_EQ(result.exit, 3) << c.settings[0];
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Nothing was sent."), std::string::npos) << result.err;
    EXPECT_EQ(AddpRequests(*simulator_), ++searches);  // the search alone
  }
}

TEST_F(NetworkCli, aUnitWithAnotherPasswordRefusesUntilItIsGiven) {
  sim::SimulatorOptions options;
  options.addpUnits = 1;
  options.addpRebootMs = 100;
  // With a unit password set, a change sent without --password-file is refused by the unit itself
  // with exit 2, after the search, discovery and configuration requests.
  options.addpPassword = "s3cr";
  simulator_ = StartSimulator(options);
  const std::vector<std::string> change = {"set-ip",    "02:5A:4D:00:00:01", "127.0.1.40",
                                           "255.0.0.0", "127.0.0.254",       "--adapter",
                                           kLoopback};
  const CliResult refused = RunZemractl(change, dir_.Path());
  EXPECT_EQ(refused.exit, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            "zemractl: 02:5A:4D:00:00:01 refused the change: Authentication failure. Nothing was "
            "changed.\n");
  // Not restarted: no reboot request followed the refused configuration.
  EXPECT_EQ(AddpRequests(*simulator_), 3);
  EXPECT_EQ(simulator_->Unit(0)->ip, "127.0.1.1");

  const std::string passwordFile = dir_.Path() + "/password";
  // The file ends in a newline, yet the unit accepts it, so the trailing newline is not taken as
  // part of the password.
  std::ofstream(passwordFile) << "s3cr\n";
  std::vector<std::string> withPassword = change;
  withPassword.insert(withPassword.end(), {"--password-file", passwordFile});
  const CliResult accepted = RunZemractl(withPassword, dir_.Path());
  ASSERT_EQ(accepted.exit, 0) << accepted.err;
  bool moved = false;
  for (int i = 0; i < 50 && !moved; ++i) {
    const auto unit = simulator_->Unit(0);
    moved = unit && unit->ip == "127.0.1.40" && !unit->rebooting;
    if (!moved) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(moved);

  // A password file that does not exist ends the command with exit 4.
  const CliResult missing =
      RunZemractl({"set-ip", "02:5A:4D:00:00:01", "127.0.1.41", "255.0.0.0", "0.0.0.0", "--adapter",
                   kLoopback, "--password-file", dir_.Path() + "/none"},
                  dir_.Path());
  EXPECT_EQ(missing.exit, 4);
}

TEST_F(NetworkCli, setIpForAMacNobodyAnswersWithIsAnError) {
  Start(1);
  const CliResult result = RunZemractl({"set-ip", "00:0A:B0:01:02:03", "127.0.1.30", "255.0.0.0",
                                        "127.0.0.1", "--adapter", kLoopback},
                                       dir_.Path());
  // An unknown MAC is an error, not an empty success, and the unit that did answer keeps its
  // address.
  EXPECT_EQ(result.exit, 1);
  EXPECT_EQ(result.err,
            "zemractl: No unit with MAC address 00:0A:B0:01:02:03 answered the search.\n");
  EXPECT_EQ(simulator_->Unit(0)->ip, "127.0.1.1");
}

}  // namespace
}  // namespace zemra::test
