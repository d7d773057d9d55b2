// zemractl publish as a user runs it: stand-in thermometers on loopback addresses of the test's
// own, a real mosquitto, and a subscriber that checks what arrives.

#include <signal.h>

#include <algorithm>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "CliRig.h"
#include "MosquittoBroker.h"

namespace zemra::test {
namespace {

using std::chrono::seconds;

// Options for one simulated unit that is reachable over TCP at the given address. It reports
// serial as its serial number and holds its signal at a fixed Celsius temperature, so each
// reading's value is known in advance.
sim::SimulatorOptions Unit(const std::string& address, long serial, double celsius) {
  sim::SimulatorOptions options;
  options.thermometer.serialNumber = serial;
  options.tcpAddresses = {address};
  options.signalC = celsius;
  return options;
}

std::vector<long> Sequence(const std::vector<ReceivedMessage>& readings) {
  std::vector<long> seq;
  // JsonMember gives the member's raw JSON text, and std::stol turns each payload's seq into a
  // number; std::stol throws when that text holds no number.
  for (const auto& m : readings) seq.push_back(std::stol(JsonMember(m.payload, "seq")));
  return seq;
}

// The numbers without QoS 1's own repeats, which may only follow the message they repeat.
std::vector<long> WithoutRepeats(const std::vector<long>& seq) {
  // Keeps the first occurrence of each number in arrival order: {1, 2, 2, 3} becomes {1, 2, 3},
  // while {1, 3, 2} stays as it is and so fails a comparison with OneTo.
  std::vector<long> distinct;
  for (const long n : seq) {
    if (std::find(distinct.begin(), distinct.end(), n) == distinct.end()) distinct.push_back(n);
  }
  return distinct;
}

std::vector<long> OneTo(long n) {
  // OneTo(3) is {1, 2, 3}; OneTo(0) is empty.
  std::vector<long> numbers;
  for (long i = 1; i <= n; ++i) numbers.push_back(i);
  return numbers;
}

class Publish : public testing::Test {
 protected:
  std::vector<std::string> Args(const MosquittoBroker& broker, std::vector<std::string> more) {
    // Every run publishes as client ID gw1, which is why the gateway's own status is looked for
    // under gateway/gw1/status.
    std::vector<std::string> args = {"publish", "--broker", broker.HostPort(), "--client-id",
                                     "gw1"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  TempDir dir_;
};

TEST_F(Publish, readingsOfThreeUnitsArriveWithTheirValuesAndUnbrokenSequences) {
  MosquittoBroker broker(BrokerAt("127.0.30.1"));
  // The subscription is in place before anything publishes, so every message is seen from the
  // first; the wildcard covers each unit's reading, info and status.
  MqttSubscriber subscriber(broker, "plant/zemra/#", "sub");
  ASSERT_TRUE(subscriber.WaitSubscribed());
  const std::vector<std::string> addresses = {"127.0.30.11", "127.0.30.12", "127.0.30.13"};
  std::vector<std::unique_ptr<sim::Simulator>> units;
  for (int i = 0; i < 3; ++i) {
    // Serials 30001 to 30003 at 500, 600 and 700 Celsius, so unit i publishes under its serial
    // 30001 + i with temperature 500 + 100 * i.
    units.push_back(StartSimulator(Unit(addresses[i], 30001 + i, 500 + 100 * i)));
  }
  CliProcess gateway(Args(broker, {"--prefix", "plant/zemra", "--tcp", addresses[0], "--tcp",
                                   addresses[1], "--tcp", addresses[2]}),
                     dir_.Path());
  for (int i = 0; i < 3; ++i) {
    const std::string topic = "plant/zemra/" + std::to_string(30001 + i) + "/reading";
    // Four readings from each unit show that all three are polled in turn before the gateway is
    // interrupted.
    ASSERT_TRUE(subscriber.WaitFor(topic, 4, seconds(30))) << topic;
  }
  gateway.Signal(SIGINT);
  const CliResult result = gateway.Finish(seconds(15));
  EXPECT_EQ(result.exit, 0) << result.err;

  for (int i = 0; i < 3; ++i) {
    const std::string unit = "plant/zemra/" + std::to_string(30001 + i);
    const auto readings = subscriber.On(unit + "/reading");
    // The expected range runs from 1 to the count of all messages, repeats included, so this holds
    // only when each number arrived once, in order, from 1.
    EXPECT_EQ(WithoutRepeats(Sequence(readings)), OneTo(static_cast<long>(readings.size())));
    for (const auto& m : readings) {
      EXPECT_FALSE(m.retained);
      // The expected value is std::to_string of an int, so the payload must print these whole
      // temperatures with no fractional part.
      EXPECT_EQ(JsonMember(m.payload, "temperature"), std::to_string(500 + 100 * i));
      EXPECT_EQ(JsonMember(m.payload, "unit"), "\"C\"");
      EXPECT_EQ(JsonMember(m.payload, "laser"), "false");
    }
    const auto info = subscriber.On(unit + "/info");
    ASSERT_FALSE(info.empty()) << unit;
    // Each unit's info carries its own TCP address as ip. Unit() sets no thermometer kind, and the
    // info reports single-wavelength.
    EXPECT_EQ(JsonMember(info.back().payload, "ip"), "\"" + addresses[i] + "\"");
    EXPECT_EQ(JsonMember(info.back().payload, "kind"), "\"single-wavelength\"");
    EXPECT_NE(info.back().payload.find("\"configuration\": \"[start]\\u000d\\u000a[Configuration "
                                       "information]\\u000d\\u000aLBL ZEMRA\\u000d\\u000aIRT 4"),
              std::string::npos)
        << info.back().payload;
    EXPECT_EQ(subscriber.On(unit + "/status").front().payload, "online");
  }
  // After SIGINT the gateway publishes offline for its own status, and the check waits for that to
  // be the last message.
  EXPECT_TRUE(subscriber.WaitForLast("plant/zemra/gateway/gw1/status", "offline", seconds(5)));

  // What a dashboard that starts later is told at once.
  MqttSubscriber late(broker, "plant/zemra/+/status", "late");
  // A subscriber that connects only now still gets each unit's status at once, because that status
  // was published retained.
  ASSERT_TRUE(late.WaitFor("plant/zemra/30003/status", 1, seconds(10)));
  EXPECT_TRUE(late.On("plant/zemra/30003/status").back().retained);
}

TEST_F(Publish, aUnitSwitchedOffTurnsOfflineAndOnlineWhenItIsBack) {
  MosquittoBroker broker(BrokerAt("127.0.30.2"));
  MqttSubscriber subscriber(broker, "zemra/#", "sub");
  ASSERT_TRUE(subscriber.WaitSubscribed());
  auto unit = StartSimulator(Unit("127.0.30.21", 30101, 450));
  CliProcess gateway(Args(broker, {"--tcp", "127.0.30.21"}), dir_.Path());
  const std::string status = "zemra/30101/status";
  ASSERT_TRUE(subscriber.WaitFor("zemra/30101/reading", 1, seconds(20)));
  // Stopping the simulator makes the polls fail. The unit's status must turn offline within 30 s,
  // and a new simulator with the same address and serial must bring it back online.
  unit->Stop();
  ASSERT_TRUE(subscriber.WaitForLast(status, "offline", seconds(30)));
  unit = StartSimulator(Unit("127.0.30.21", 30101, 450));
  ASSERT_TRUE(subscriber.WaitForLast(status, "online", seconds(30)));
  const std::size_t before = subscriber.On("zemra/30101/reading").size();
  ASSERT_TRUE(subscriber.WaitFor("zemra/30101/reading", before + 1, seconds(20)));
  const auto seq = WithoutRepeats(Sequence(subscriber.On("zemra/30101/reading")));
  // The numbering carries on across the outage: readings after the restart continue the same seq
  // run instead of starting again at 1.
  EXPECT_EQ(seq, OneTo(static_cast<long>(seq.size())));
  gateway.Signal(SIGINT);
  const CliResult result = gateway.Finish(seconds(15));
  EXPECT_EQ(result.exit, 0);
  // The gateway also reports the lost unit by its address on standard error.
  EXPECT_NE(result.err.find("127.0.30.21: offline"), std::string::npos) << result.err;
}

TEST_F(Publish, aUnitsFileNamesSerialAndEthernetUnits) {
  MosquittoBroker broker(BrokerAt("127.0.30.9"));
  MqttSubscriber subscriber(broker, "zemra/#", "sub");
  ASSERT_TRUE(subscriber.WaitSubscribed());
  sim::SimulatorOptions serial = Unit("127.0.30.91", 30701, 650);
  // The serial unit is reachable only through the pseudo-terminal, at bus address 5, which matches
  // the serial line of the units file.
  serial.tcpAddresses.clear();
  serial.ptyLink = dir_.File("pty");
  serial.thermometer.address = 5;
  auto onLine = StartSimulator(serial);
  auto onNetwork = StartSimulator(Unit("127.0.30.92", 30702, 750));
  // The units file allows # comments, also after a line's fields, and blank lines; each entry is
  // "serial PATH ADDRESS BAUD" or "tcp ADDRESS".
  WriteFile(dir_.File("units.conf"), "# the test plant\nserial " + onLine->PtyPath() +
                                         " 5 9600   # the kiln\n\ntcp 127.0.30.92\n");
  CliProcess gateway(Args(broker, {"--units", dir_.File("units.conf")}), dir_.Path());
  ASSERT_TRUE(subscriber.WaitFor("zemra/30701/reading", 2, seconds(30)));
  ASSERT_TRUE(subscriber.WaitFor("zemra/30702/reading", 2, seconds(30)));
  gateway.Signal(SIGINT);
  EXPECT_EQ(gateway.Finish(seconds(15)).exit, 0);
  const auto info = subscriber.On("zemra/30701/info");
  ASSERT_FALSE(info.empty());
  // The serial unit's info has address as a bare number and line as the quoted device path.
  EXPECT_EQ(JsonMember(info.back().payload, "address"), "5");
  EXPECT_EQ(JsonMember(info.back().payload, "line"), "\"" + onLine->PtyPath() + "\"");
  EXPECT_EQ(JsonMember(subscriber.On("zemra/30701/reading").back().payload, "temperature"), "650");
  EXPECT_EQ(JsonMember(subscriber.On("zemra/30702/reading").back().payload, "temperature"), "750");
}

TEST_F(Publish, twoUnitsOnOneSerialLineTakeTurnsAndBothArePublished) {
  MosquittoBroker broker(BrokerAt("127.0.30.8"));
  MqttSubscriber subscriber(broker, "zemra/#", "sub");
  ASSERT_TRUE(subscriber.WaitSubscribed());
  sim::SimulatorOptions options;
  options.ptyLink = dir_.File("pty");
  std::string error;
  // Two units share one pseudo-terminal line at addresses 3 and 7, one ratio and one
  // single-wavelength, each with its own serial number.
  options.busUnits = *sim::ParseBusUnits("3:ratio:sn=30801,7:single:sn=30802", error);
  auto line = StartSimulator(options);
  // Both addresses are given with one --address on one --serial line at 57600 baud, so the gateway
  // must poll them in turn on the shared line.
  CliProcess gateway(
      Args(broker, {"--serial", line->PtyPath(), "--baud-rate", "57600", "--address", "3,7"}),
      dir_.Path());
  ASSERT_TRUE(subscriber.WaitFor("zemra/30801/reading", 3, seconds(30)));
  ASSERT_TRUE(subscriber.WaitFor("zemra/30802/reading", 3, seconds(30)));
  gateway.Signal(SIGINT);
  const CliResult result = gateway.Finish(seconds(15));
  EXPECT_EQ(result.exit, 0) << result.err;

  struct Expected {
    std::string serial;
    std::string address;
    std::string kind;
  };
  const Expected units[] = {{"30801", "3", "\"ratio\""}, {"30802", "7", "\"single-wavelength\""}};
  for (const Expected& unit : units) {
    const std::string topic = "zemra/" + unit.serial;
    const auto readings = subscriber.On(topic + "/reading");
    EXPECT_EQ(WithoutRepeats(Sequence(readings)), OneTo(static_cast<long>(readings.size())))
        << topic;
    const auto info = subscriber.On(topic + "/info");
    ASSERT_FALSE(info.empty()) << topic;
    EXPECT_EQ(JsonMember(info.back().payload, "address"), unit.address);
    EXPECT_EQ(JsonMember(info.back().payload, "line"), "\"" + line->PtyPath() + "\"");
    EXPECT_EQ(JsonMember(info.back().payload, "kind"), unit.kind);
    EXPECT_NE(info.back().payload.find("\"configuration\": \"[start]"), std::string::npos)
        << info.back().payload;
    EXPECT_EQ(subscriber.On(topic + "/status").front().payload, "online");
    // Standard error announces each unit it found by bus address, line and serial number.
    EXPECT_NE(result.err.find("address " + unit.address + " on " + line->PtyPath() +
                              ": serial number " + unit.serial),
              std::string::npos)
        << result.err;
  }
  // Both units' info stays on the broker for whoever subscribes later.
  MqttSubscriber late(broker, "zemra/+/info", "late");
  // Info is published retained, so a late subscriber gets both units' info even though the gateway
  // has already exited.
  for (const Expected& unit : units) {
    const std::string topic = "zemra/" + unit.serial + "/info";
    ASSERT_TRUE(late.WaitFor(topic, 1, seconds(10))) << topic;
    EXPECT_TRUE(late.On(topic).back().retained) << topic;
  }
}

TEST_F(Publish, aKilledGatewayLeavesItsLastWill) {
  MosquittoBroker broker(BrokerAt("127.0.30.3"));
  MqttSubscriber subscriber(broker, "zemra/gateway/#", "sub");
  ASSERT_TRUE(subscriber.WaitSubscribed());
  auto unit = StartSimulator(Unit("127.0.30.31", 30201, 450));
  CliProcess gateway(Args(broker, {"--tcp", "127.0.30.31"}), dir_.Path());
  ASSERT_TRUE(subscriber.WaitForLast("zemra/gateway/gw1/status", "online", seconds(20)));
  // SIGKILL gives the gateway no chance to publish offline itself, so the offline that follows can
  // only be the last will it left with the broker when it connected.
  gateway.Signal(SIGKILL);
  // The broker gives up on a silent client after one and a half keep-alive periods.
  EXPECT_TRUE(subscriber.WaitForLast("zemra/gateway/gw1/status", "offline", seconds(30)));
  // And it stays, for whoever looks later.
  MqttSubscriber late(broker, "zemra/gateway/#", "late");
  ASSERT_TRUE(late.WaitFor("zemra/gateway/gw1/status", 1, seconds(10)));
  EXPECT_EQ(late.On("zemra/gateway/gw1/status").back().payload, "offline");
}

TEST_F(Publish, everyReadingPolledWhileTheBrokerIsStoppedArrivesAfterwardsInOrder) {
  BrokerOptions options = BrokerAt("127.0.30.4");
  options.persistent = true;
  MosquittoBroker broker(options);
  MqttSubscriber subscriber(broker, "zemra/+/reading", "sub", true);
  ASSERT_TRUE(subscriber.WaitSubscribed());
  auto first = StartSimulator(Unit("127.0.30.41", 30301, 450));
  auto second = StartSimulator(Unit("127.0.30.42", 30302, 550));
  CliProcess gateway(Args(broker, {"--tcp", "127.0.30.41", "--tcp", "127.0.30.42"}), dir_.Path());
  ASSERT_TRUE(subscriber.WaitFor("zemra/30301/reading", 2, seconds(20)));
  broker.Stop();
  // For thirty seconds there is no broker while both units keep being polled; the readings taken
  // meanwhile must still arrive after the restart, numbered in order.
  std::this_thread::sleep_for(seconds(30));
  broker.Start();
  // At least 15 polls per unit went on meanwhile, 2 s apart.
  for (const std::string serial : {"30301", "30302"}) {
    const std::string topic = "zemra/" + serial + "/reading";
    // 17 is the 2 readings awaited before the stop plus the 15 polls from the outage.
    ASSERT_TRUE(subscriber.WaitFor(topic, 17, seconds(40))) << topic;
  }
  gateway.Signal(SIGINT);
  const CliResult result = gateway.Finish(seconds(15));
  EXPECT_EQ(result.exit, 0) << result.err;
  for (const std::string serial : {"30301", "30302"}) {
    const auto seq = Sequence(subscriber.On("zemra/" + serial + "/reading"));
    const auto distinct = WithoutRepeats(seq);
    EXPECT_EQ(distinct, OneTo(static_cast<long>(distinct.size()))) << serial;
    // A repeat may only be QoS 1's resend of a message whose acknowledgement was lost.
    EXPECT_LE(seq.size() - distinct.size(), 100u);
  }
  // Losing the broker is reported on standard error with its host and port.
  EXPECT_NE(result.err.find("lost the broker at " + broker.HostPort()), std::string::npos)
      << result.err;
}

TEST_F(Publish, anUnreachableBrokerIsReportedWhilePollingGoesOn) {
  MosquittoBroker broker(BrokerAt("127.0.30.5"));
  // The broker is stopped before the gateway starts, so the gateway's first connection attempt is
  // refused.
  broker.Stop();
  auto unit = StartSimulator(Unit("127.0.30.51", 30401, 450));
  CliProcess gateway(Args(broker, {"--tcp", "127.0.30.51"}), dir_.Path());
  std::this_thread::sleep_for(seconds(5));
  gateway.Signal(SIGINT);
  const CliResult result = gateway.Finish(seconds(15));
  EXPECT_EQ(result.exit, 0) << result.err;
  // Retries back off, 1 s after the first refusal and then 2 s, and the gateway reports unsent
  // readings instead of exiting, so the exit status after SIGINT is still 0.
  EXPECT_NE(result.err.find("zemractl: cannot reach the broker at " + broker.HostPort() +
                            " (Connection refused); trying again in 1 s\n"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("trying again in 2 s"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("readings were not sent to the broker"), std::string::npos)
      << result.err;
  const auto commands = ReceivedCommands(*unit);
  // HTP belongs to the quick poll, so at least one shows that polling went on past the first full
  // poll while the broker could not be reached.
  EXPECT_GE(std::count(commands.begin(), commands.end(), "HTP"), 1) << "no quick poll";
}

TEST_F(Publish, credentialsTheBrokerRefusesEndTheGatewayWithStatus1) {
  BrokerOptions options = BrokerAt("127.0.30.6");
  options.login = {{"plant", "secret"}};
  MosquittoBroker broker(options);
  WriteFile(dir_.File("password"), "guess\n");
  auto unit = StartSimulator(Unit("127.0.30.61", 30501, 450));
  // Unlike an unreachable broker, refused credentials end the gateway by itself with status 1;
  // RunZemractl waits up to 30 s for that.
  const CliResult result = RunZemractl(Args(broker, {"--tcp", "127.0.30.61", "--username", "plant",
                                                     "--password-file", dir_.File("password")}),
                                       dir_.Path(), seconds(30));
  EXPECT_EQ(result.exit, 1);
  EXPECT_NE(
      result.err.find("zemractl: the broker at " + broker.HostPort() + " refused the connection: "),
      std::string::npos)
      << result.err;
}

TEST_F(Publish, badStartingPointsAreRefusedBeforeAnythingStarts) {
  // The file repeats one tcp address and adds a "modbus" entry. The expected text holds both
  // errors and then "No unit was started", so the file is checked to its end before the command
  // gives up.
  WriteFile(dir_.File("units.conf"),
            "# the furnace line\n\ntcp 127.0.30.71\ntcp 127.0.30.71\nmodbus 3\n");
  // Two bus addresses on one device at 9600 and 19200 baud, which cannot share one serial line.
  WriteFile(dir_.File("speeds.conf"),
            "serial /dev/zemra-none 3 9600\nserial /dev/zemra-none 7 19200\n");
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string err;
  };
  // Exit 64 marks a usage error in the options or the units file; exit 4 marks a file that cannot
  // be used: a missing units file, CA file or password file.
  const Case cases[] = {
      {{"--prefix", "plant/#", "--tcp", "127.0.30.71"},
       64,
       "--prefix: the topic prefix \"plant/#\" holds an MQTT wildcard"},
      {{"--prefix", "plant//zemra", "--tcp", "127.0.30.71"}, 64, "has an empty level"},
      {{"--broker", "host:0", "--tcp", "127.0.30.71"}, 64, "--broker must be HOST or HOST:PORT"},
      {{"--queue", "0", "--tcp", "127.0.30.71"}, 64, "--queue must be a positive number"},
      {{"--password-file", "p", "--tcp", "127.0.30.71"}, 64, "--password-file needs --username"},
      {{"--units", dir_.File("units.conf")},
       64,
       "units.conf:4: 127.0.30.71 is named on line 3 already\nzemractl: " +
           dir_.File("units.conf") +
           ":5: \"modbus\" is neither \"tcp\" nor \"serial\"\nzemractl: No unit was started."},
      {{"--units", dir_.File("missing.conf")}, 4, "missing.conf"},
      {{"--tcp", "127.0.30.71", "--cafile", dir_.File("missing.pem")},
       4,
       "cannot use " + dir_.File("missing.pem") + " for TLS"},
      {{"--tcp", "127.0.30.71", "--username", "u", "--password-file", dir_.File("missing")},
       4,
       "missing"},
      {{"--units", dir_.File("units.conf"), "--tcp", "127.0.30.71"},
       64,
       "give the units either in --units FILE or on the command line"},
      {{"--units", dir_.File("speeds.conf")},
       64,
       "address 3 on /dev/zemra-none and address 7 on /dev/zemra-none share a serial line at "
       "different speeds"},
      {{"--serial", "/dev/zemra-none", "--address", "3,7,3"},
       64,
       "address 3 on /dev/zemra-none is given twice"},
  };
  // A live unit at the address most cases name, so any command sent to it shows up in the final
  // check.
  auto unit = StartSimulator(Unit("127.0.30.71", 30601, 450));
  for (const Case& c : cases) {
    std::vector<std::string> args = {"publish", "--broker", "127.0.30.72:1883"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult result = RunZemractl(args, dir_.Path(), seconds(20));
    EXPECT_EQ(result.exit, c.exit) << c.args[0] << ": " << result.err;
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  }
  // An empty list means every case was refused before polling began.
  EXPECT_EQ(ReceivedCommands(*unit), std::vector<std::string>{});
}

}  // namespace
}  // namespace zemra::test
