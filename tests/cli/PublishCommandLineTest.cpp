// publish's own options and the JSON texts it sends.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/Cli.h"
#include "cli/ExitStatus.h"
#include "cli/Options.h"
#include "cli/PublishPayloads.h"
#include "files/ReadingCsv.h"

namespace zemra::cli {
namespace {

// Each repeated --tcp adds to connection.ipAddresses in the order given, and --broker HOST:PORT is
// split into its parts: "mqtt.plant:8883" gives brokerHost "mqtt.plant" and brokerPort 8883.
TEST(PublishCommandLine, brokerPrefixAndLoginAreTaken) {
  const ParseResult parsed = ParseCommandLine(
      {"publish", "--tcp", "10.0.0.5", "--tcp", "10.0.0.6", "--broker", "mqtt.plant:8883",
       "--prefix", "plant/line1", "--client-id", "gw-1", "--username", "plant", "--password-file",
       "/etc/zemra/pw", "--cafile", "/etc/ssl/ca.pem", "--queue", "500"});
  // ASSERT rather than EXPECT, because every later line dereferences parsed.invocation; the
  // streamed error says why parsing failed.
  ASSERT_TRUE(parsed.invocation) << parsed.error;
  const Invocation& inv = *parsed.invocation;
  EXPECT_EQ(inv.connection.ipAddresses, (std::vector<std::string>{"10.0.0.5", "10.0.0.6"}));
  const PublishOptions& p = inv.publish;
  EXPECT_EQ(p.brokerHost, "mqtt.plant");
  EXPECT_EQ(p.brokerPort, 8883);
  EXPECT_EQ(p.prefix, "plant/line1");
  EXPECT_EQ(p.clientId, "gw-1");
  EXPECT_EQ(p.username, "plant");
  EXPECT_EQ(p.passwordFile, "/etc/zemra/pw");
  EXPECT_EQ(p.caFile, "/etc/ssl/ca.pem");
  EXPECT_EQ(p.queueLimit, 500u);
}

TEST(PublishCommandLine, aSerialLinesUnitsAndEthernetUnitsAreTakenTogether) {
  const ParseResult parsed =
      ParseCommandLine({"publish", "--serial", "/dev/ttyUSB0", "--address", "3,7,12", "--tcp",
                        "10.0.0.5", "--username", "plant", "--password-file", "/etc/zemra/pw"});
  ASSERT_TRUE(parsed.invocation) << parsed.error;
  const Invocation& inv = *parsed.invocation;
  // --address takes a comma-separated list, so "3,7,12" becomes three bus addresses on the one
  // serial line, next to the Ethernet unit.
  EXPECT_EQ(inv.connection.addresses, (std::vector<std::int32_t>{3, 7, 12}));
  EXPECT_EQ(inv.connection.ipAddresses, std::vector<std::string>{"10.0.0.5"});
  EXPECT_EQ(inv.publish.passwordFile, "/etc/zemra/pw");
  EXPECT_FALSE(inv.passwordFile) << "set-ip's password file is another one";

  // set-ip takes the MAC, address, mask and gateway as positional arguments, and its
  // --password-file lands in Invocation::passwordFile, not in the publish options.
  const ParseResult setIp = ParseCommandLine({"set-ip", "00:40:9D:01:02:03", "10.0.0.7",
                                              "255.255.255.0", "0.0.0.0", "--password-file", "p"});
  ASSERT_TRUE(setIp.invocation) << setIp.error;
  EXPECT_EQ(setIp.invocation->passwordFile, "p");
  EXPECT_FALSE(setIp.invocation->publish.passwordFile);
  // An option that belongs only to publish is refused by name for other commands.
  EXPECT_EQ(ParseCommandLine({"set-ip", "00:40:9D:01:02:03", "10.0.0.7", "255.255.255.0", "0.0.0.0",
                              "--broker", "h"})
                .error,
            "option --broker does not apply to set-ip");
}

TEST(PublishCommandLine, defaultsAndBrokerForms) {
  const ParseResult plain = ParseCommandLine({"publish", "--units", "u.conf"});
  ASSERT_TRUE(plain.invocation) << plain.error;
  // Without --broker, --prefix or --queue, the publish options fall back to localhost:1883, the
  // prefix "zemra" and 100000 readings.
  EXPECT_EQ(plain.invocation->publish.brokerHost, "localhost");
  EXPECT_EQ(plain.invocation->publish.brokerPort, 1883);
  EXPECT_EQ(plain.invocation->publish.prefix, "zemra");
  EXPECT_EQ(plain.invocation->publish.queueLimit, 100000u);
  EXPECT_EQ(plain.invocation->publish.unitsFile, "u.conf");

  // An IPv6 host must be in brackets, with or without a port; a missing port defaults to 1883, so
  // "[::1]" gives ::1 and 1883.
  const std::pair<std::string, std::pair<std::string, int>> forms[] = {
      {"broker", {"broker", 1883}},
      {"127.0.0.1:1884", {"127.0.0.1", 1884}},
      {"[::1]", {"::1", 1883}},
      {"[::1]:8883", {"::1", 8883}},
  };
  for (const auto& [given, expected] : forms) {
    const ParseResult parsed = ParseCommandLine({"publish", "--units", "u", "--broker", given});
    ASSERT_TRUE(parsed.invocation) << given << ": " << parsed.error;
    EXPECT_EQ(parsed.invocation->publish.brokerHost, expected.first) << given;
    EXPECT_EQ(parsed.invocation->publish.brokerPort, expected.second) << given;
  }
}

TEST(PublishCommandLine, badOptionsAreRefusedBeforeAnythingStarts) {
  // Each message is matched as a substring of standard error, so the real text may carry more
  // around it. A bare "::1" and port 65536 both fail the HOST or HOST:PORT form.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--broker", ""}, "--broker must be HOST or HOST:PORT"},
      {{"--broker", ":1883"}, "--broker must be HOST or HOST:PORT"},
      {{"--broker", "host:"}, "--broker must be HOST or HOST:PORT"},
      {{"--broker", "host:65536"}, "--broker must be HOST or HOST:PORT"},
      {{"--broker", "::1"}, "--broker must be HOST or HOST:PORT"},
      {{"--broker", "[::1"}, "--broker must be HOST or HOST:PORT"},
      {{"--prefix", ""}, "--prefix: the topic prefix is empty"},
      {{"--prefix", "zemra/+"}, "holds an MQTT wildcard"},
      {{"--prefix", "$SYS/zemra"}, "starts with \"$\""},
      {{"--client-id", "gw/1"}, "--client-id: the client ID \"gw/1\" may hold"},
      {{"--queue", "0"}, "--queue must be a positive number of readings, not \"0\""},
      {{"--queue", "many"}, "--queue must be a positive number"},
      {{"--password-file", "pw"}, "--password-file needs --username"},
      {{"--units", ""}, "--units needs a file"},
  };
  for (const auto& [options, message] : cases) {
    // Every case starts from a valid publish with one TCP unit, so the option under test is the
    // only thing wrong.
    std::vector<std::string> args = {"publish", "--tcp", "127.0.0.1"};
    args.insert(args.end(), options.begin(), options.end());
    std::ostringstream out;
    std::ostringstream err;
    NoInterrupt interrupt;
    // RunCli runs the whole command against in-memory streams, so its exit status and standard
    // error can be checked without starting a process.
    CommandIo io{out, err, interrupt};
    EXPECT_EQ(RunCli(args, io), kExitUsage) << options[0];
    EXPECT_NE(err.str().find(message), std::string::npos) << err.str();
  }
  // An option may come before the command name, but --broker is still refused when the command is
  // identify.
  const ParseResult elsewhere =
      ParseCommandLine({"--tcp", "127.0.0.1", "identify", "--broker", "b"});
  EXPECT_EQ(elsewhere.error, "option --broker does not apply to identify");
}

TEST(PublishPayloads, aReadingCarriesItsNumberTimeValuesAndFlags) {
  gateway::LiveReading r;
  // The expected time is built with IsoLocalTime as well, so the text matches in any local time
  // zone.
  r.when = 1797000000;
  r.temperature = 851.5625;
  r.internalTemperature = 31;
  // 0x30 is printed in decimal as flags 48, and with these flags both over_range and under_range
  // come out true; fahrenheit selects unit "F".
  r.flags = 0x30;
  r.laser = true;
  r.fahrenheit = true;
  EXPECT_EQ(ReadingPayload(7, r),
            "{\"seq\": 7, \"time\": \"" + IsoLocalTime(r.when) +
                "\", \"temperature\": 851.5625, \"unit\": \"F\", \"internal\": 31, "
                "\"flags\": 48, \"over_range\": true, \"under_range\": true, \"laser\": true}");
}

TEST(PublishPayloads, infoNamesTheUnitWhereItIsAndItsConfiguration) {
  gateway::UnitDescription id;
  // The quotes in identityLine are escaped with backslashes in the payload, and typeClass
  // kTypeRatio is reported as kind "ratio".
  id.identityLine = "7: ZEMR5 two-colour \"ratio\"";
  id.serialNumber = "10001";
  id.record.typeNumber = 7;
  id.record.typeClass = kTypeRatio;
  id.record.rangeLow = 700;
  id.record.rangeHigh = 1800;
  id.record.laserFitted = 1;
  id.line = "/dev/ttyUSB0";
  id.busAddress = 3;
  id.configuration = "[start]\r\nLBL Furnace\xB0\r\n";
  EXPECT_EQ(InfoPayload(id),
            "{\"serial\": \"10001\", \"identity\": \"7: ZEMR5 two-colour \\\"ratio\\\"\", "
            "\"type_number\": 7, \"kind\": \"ratio\", \"range_low\": 700, \"range_high\": 1800, "
            "\"unit\": \"C\", \"laser_fitted\": true, \"address\": 3, \"line\": \"/dev/ttyUSB0\", "
            "\"configuration\": \"[start]\\u000d\\u000aLBL Furnace\xC2\xB0\\u000d\\u000a\"}");
  // With ethernet set, an "ip" member follows laser_fitted directly, so the serial "address" and
  // "line" members are no longer between them.
  id.ethernet = true;
  id.ipAddress = "10.0.0.5";
  EXPECT_NE(InfoPayload(id).find("\"laser_fitted\": true, \"ip\": \"10.0.0.5\", \"configuration\""),
            std::string::npos);
}

}  // namespace
}  // namespace zemra::cli
