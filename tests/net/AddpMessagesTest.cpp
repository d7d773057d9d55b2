/*
 * Checks the ADDP message codec: the request builders, the reply parsers, and the text helpers for
 * MACs and IPv4 addresses. Each request test compares every byte against a datagram written out by
 * hand, so a change to field order, payload length or password handling shows up as a byte
 * mismatch. The parser tests feed valid replies built by the test::AddpReply and test::AddpResult
 * helpers, then damage them byte by byte, and finally feed random datagrams. All results must come
 * back as std::nullopt rather than reading past the end. The remaining tests pin down exactly
 * which address texts are accepted and which addresses count as a single host.
 */
#include "net/AddpMessages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "net/DiscoveryTestUnits.h"

namespace zemra::addp {
namespace {

using ::testing::ElementsAreArray;

// A unit MAC that is not the all-ones kAllUnits, so the targeted and broadcast forms of a request
// can be told apart.
const MacAddress kMac = {0x00, 0x0A, 0xB0, 0x01, 0x02, 0x03};

TEST(AddpRequests, DiscoveryRequestAsksEveryUnitOrOne) {
  // The discovery request is an 8-byte header followed by 6 payload bytes, which is the MAC being
  // asked for. Passing kAllUnits puts six 0xFF bytes there.
  const std::vector<std::uint8_t> all = {'D',  'I',  'G',  'I',  0x00, 0x01, 0x00,
                                         0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_THAT(BuildDiscoveryRequest(kAllUnits), ElementsAreArray(all));

  const std::vector<std::uint8_t> one = {'D',  'I',  'G',  'I',  0x00, 0x01, 0x00,
                                         0x06, 0x00, 0x0A, 0xB0, 0x01, 0x02, 0x03};
  EXPECT_THAT(BuildDiscoveryRequest(kMac), ElementsAreArray(one));
}

TEST(AddpRequests, NetworkConfigurationCarriesAddressesInTextOrderThenMacAndPassword) {
  // The payload length 0x17 = 23 is the sum of three 4-byte addresses, the 6-byte MAC, one
  // password-length byte and the 4-byte default password: 12 + 6 + 1 + 4. The addresses come in
  // the order address, mask, gateway, matching the argument order.
  const std::vector<std::uint8_t> expected = {'D',  'I',  'G',  'I',  0x00, 0x03,
                                              0x00, 0x17,            // header, payload 23
                                              192,  168,  0,    50,  // new address
                                              255,  255,  255,  0,   // new mask
                                              192,  168,  0,    1,   // new gateway
                                              0x00, 0x0A, 0xB0, 0x01, 0x02, 0x03,  // the unit
                                              0x04, 'd',  'b',  'p',  's'};
  EXPECT_THAT(
      BuildNetworkConfigRequest({192, 168, 0, 50}, {255, 255, 255, 0}, {192, 168, 0, 1}, kMac),
      ElementsAreArray(expected));
}

TEST(AddpRequests, RebootNamesTheUnitAndThePassword) {
  // Reboot payload 0x0B = 11: the 6-byte MAC, the length byte 0x04, and the 4 password bytes.
  const std::vector<std::uint8_t> expected = {'D',  'I',  'G',  'I',  0x00, 0x05, 0x00,
                                              0x0B, 0x00, 0x0A, 0xB0, 0x01, 0x02, 0x03,
                                              0x04, 'd',  'b',  'p',  's'};
  EXPECT_THAT(BuildRebootRequest(kMac), ElementsAreArray(expected));
}

TEST(AddpResultParse, ReadsWhoAnsweredWhetherItDidAndWhy) {
  const std::vector<std::uint8_t> refused =
      test::AddpResult(4, kMac, false, "Authentication failure");
  // The reply type passed in must match the datagram's type byte. Type 4 is parsed only as a
  // network-configuration result and type 6 only as a reboot result.
  EXPECT_EQ(ParseResultReply(refused, kNetworkConfigReplyType),
            (ResultReply{kMac, false, "Authentication failure"}));
  EXPECT_EQ(
      ParseResultReply(test::AddpResult(6, kMac, true, "Operation Successful"), kRebootReplyType),
      (ResultReply{kMac, true, "Operation Successful"}));
  // Of another type, cut short, with a field running past the end, or naming no unit: no answer.
  EXPECT_EQ(ParseResultReply(refused, kRebootReplyType), std::nullopt);
  // Dropping the last 3 bytes leaves the header still claiming the full payload length, so the
  // datagram is shorter than it says.
  std::vector<std::uint8_t> cut(refused.begin(), refused.end() - 3);
  EXPECT_EQ(ParseResultReply(cut, kNetworkConfigReplyType), std::nullopt);
  // Here the header length is fixed to match the shorter datagram (size minus the 8 header bytes),
  // but the message field inside still claims bytes that are no longer there.
  cut[7] = static_cast<std::uint8_t>(cut.size() - 8);
  EXPECT_EQ(ParseResultReply(cut, kNetworkConfigReplyType), std::nullopt);
  // Payload length 3 holds a single field that carries no MAC, so the reply cannot be tied to any
  // unit.
  const std::vector<std::uint8_t> anonymous = {'D', 'I', 'G', 'I', 0, 4, 0, 3, 0x0a, 1, 0};
  EXPECT_EQ(ParseResultReply(anonymous, kNetworkConfigReplyType), std::nullopt);
  EXPECT_EQ(ParseResultReply(test::AddpReply({}), kNetworkConfigReplyType), std::nullopt);
  // Without a result flag the answer itself says it was done.
  const std::vector<std::uint8_t> bare = {'D', 'I', 'G',  'I',  0,    4,    0,    8,
                                          1,   6,   0x00, 0x0A, 0xB0, 0x01, 0x02, 0x03};
  // The payload is one MAC field of length 6 and nothing else. With no result field, success is
  // taken as true and the message is empty.
  EXPECT_EQ(ParseResultReply(bare, kNetworkConfigReplyType), (ResultReply{kMac, true, ""}));
}

TEST(AddpRequests, AnotherPasswordIsSentWithItsLength) {
  const std::vector<std::uint8_t> reboot = BuildRebootRequest(kMac, "pw");
  EXPECT_THAT(reboot, ElementsAreArray(std::vector<std::uint8_t>{'D', 'I', 'G', 'I', 0x00, 0x05,
                                                                 0x00, 0x09, 0x00, 0x0A, 0xB0, 0x01,
                                                                 0x02, 0x03, 0x02, 'p', 'w'}));
  // A 300-byte password is cut to kMaxPasswordSize. The datagram is then the 15 fixed bytes (8
  // header + 6 MAC + 1 length byte) plus that maximum.
  const std::string tooLong(300, 'x');
  EXPECT_EQ(BuildRebootRequest(kMac, tooLong).size(), 15u + kMaxPasswordSize);
}

TEST(AddpReplyParse, ReadsTheFieldsAndTheAddressMode) {
  test::AddpUnit unit;
  unit.mac = kMac;
  unit.address = {10, 1, 10, 200};
  unit.mask = {255, 255, 0, 0};
  unit.gateway = {10, 1, 0, 254};
  // Both address modes are run through the same unit, so only the static flag differs between the
  // two parses.
  for (const bool isStatic : {true, false}) {
    unit.isStatic = isStatic;
    const std::optional<DiscoveryReply> reply = ParseDiscoveryReply(test::AddpReply(unit));
    ASSERT_TRUE(reply);
    EXPECT_EQ(FormatMac(reply->mac), "00:0A:B0:01:02:03");
    EXPECT_EQ(FormatIpv4(reply->address), "10.1.10.200");
    EXPECT_EQ(FormatIpv4(reply->mask), "255.255.0.0");
    EXPECT_EQ(FormatIpv4(reply->gateway), "10.1.0.254");
    EXPECT_EQ(reply->isStatic, isStatic);
  }
}

// Bytes 6 and 7 are the header's length field. Only a low byte of exactly 0x60 yields a static
// unit; the high byte has no effect, and 0x5F, 0x61 and 0xE0 do not count.
TEST(AddpReplyParse, OnlyLengthByte0x60MeansStatic) {
  std::vector<std::uint8_t> datagram = test::AddpReply({});
  for (const int low : {0x00, 0x5F, 0x60, 0x61, 0xE0, 0xFF}) {
    for (const int high : {0x00, 0x01}) {
      datagram[6] = static_cast<std::uint8_t>(high);
      datagram[7] = static_cast<std::uint8_t>(low);
      const auto reply = ParseDiscoveryReply(datagram);
      ASSERT_TRUE(reply);
      EXPECT_EQ(reply->isStatic, low == 0x60) << high << " " << low;
    }
  }
}

TEST(AddpReplyParse, DropsWhatIsNoDiscoveryReply) {
  const std::vector<std::uint8_t> good = test::AddpReply({});
  // Copies the good reply with one byte replaced, so each case below breaks exactly one thing.
  const auto changed = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> bytes = good;
    bytes[at] = value;
    return bytes;
  };
  const struct {
    const char* what;
    std::vector<std::uint8_t> datagram;
  } cases[] = {
      {"empty", {}},
      {"header only", {good.begin(), good.begin() + 8}},
      {"one byte short of the gateway's end", {good.begin(), good.begin() + 33}},
      {"magic in lower case", changed(0, 'd')},
      {"magic damaged at its end", changed(3, 'X')},
      {"discovery request", changed(5, 0x01)},
      {"network configuration reply", changed(5, 0x04)},
      {"type 0x0102", changed(4, 0x01)},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(ParseDiscoveryReply(c.datagram)) << c.what;
  }
  // A prefix cut to exactly kMinDiscoveryReplySize still parses, which shows the 33-byte case
  // fails by a single byte.
  EXPECT_TRUE(ParseDiscoveryReply(std::span(good.data(), kMinDiscoveryReplySize)));
}

TEST(AddpReplyParse, AnyBytesOfAnyLengthAreSafe) {
  // Random datagrams, many of them with a valid header so that the field reads are reached.
  std::mt19937 random(2362);
  std::vector<std::uint8_t> datagram;
  // Even rounds get a valid discovery-reply header (type byte 0x02) whenever there is room for it.
  // The parse must then succeed exactly when the datagram reaches the minimum reply size. Odd
  // rounds are pure random bytes and must all be refused.
  for (int round = 0; round < 20000; ++round) {
    datagram.resize(random() % 80);
    for (auto& byte : datagram) byte = static_cast<std::uint8_t>(random());
    if (round % 2 == 0 && datagram.size() >= 6) {
      const std::uint8_t header[] = {'D', 'I', 'G', 'I', 0x00, 0x02};
      std::copy(std::begin(header), std::end(header), datagram.begin());
    }
    const auto reply = ParseDiscoveryReply(datagram);
    ASSERT_EQ(reply.has_value(), round % 2 == 0 && datagram.size() >= kMinDiscoveryReplySize);
  }
  // 65507 bytes is the largest UDP payload over IPv4. An all-zero datagram of that size has no
  // magic and must be refused.
  EXPECT_TRUE(ParseDiscoveryReply(std::vector<std::uint8_t>(65507, 0)) == std::nullopt);
}

TEST(AddpTexts, FormatsAddressesAndMacs) {
  EXPECT_EQ(FormatMac({0xAB, 0xCD, 0xEF, 0x00, 0x0F, 0xF0}), "AB:CD:EF:00:0F:F0");
  EXPECT_EQ(FormatIpv4(Ipv4Bytes{0, 0, 0, 0}), "0.0.0.0");
  EXPECT_EQ(FormatIpv4(Ipv4Bytes{255, 255, 255, 255}), "255.255.255.255");
  // The integer form is in host order with the first dotted byte in the top 8 bits: 0x7F, 0x00,
  // 0x01, 0xFF reads as 127.0.1.255.
  EXPECT_EQ(FormatIpv4(0x7F0001FFu), "127.0.1.255");
}

// Each part is one to three decimal digits, read as decimal even with leading zeros, so 010 is 10
// and not octal. Four digits, signs, hex, surrounding spaces and empty parts are refused.
TEST(AddpTexts, ParsesDottedQuadsStrictly) {
  const struct {
    const char* text;
    std::optional<Ipv4Bytes> expected;
  } cases[] = {
      {"192.168.0.50", Ipv4Bytes{192, 168, 0, 50}},
      {"0.0.0.0", Ipv4Bytes{0, 0, 0, 0}},
      {"255.255.255.255", Ipv4Bytes{255, 255, 255, 255}},
      {"010.001.000.009", Ipv4Bytes{10, 1, 0, 9}},
      {"192.168.0.256", std::nullopt},
      {"300.1.1.1", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"1.2.3.4.", std::nullopt},
      {".1.2.3", std::nullopt},
      {"1..2.3", std::nullopt},
      {"1.2.3.0004", std::nullopt},
      {" 1.2.3.4", std::nullopt},
      {"1.2.3.4 ", std::nullopt},
      {"1.2.3.-4", std::nullopt},
      {"1.2.3.+4", std::nullopt},
      {"0x1.2.3.4", std::nullopt},
      {"a.b.c.d", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDottedQuad(c.text), c.expected) << c.text;
  // The view is 8 bytes long and includes a trailing NUL. The parser must honour the view's length
  // rather than stop at the NUL.
  EXPECT_EQ(ParseDottedQuad(std::string_view("1.2.3.4\0", 8)), std::nullopt);
}

// Each of the six groups is one or two hex digits in either case, separated only by colons. So
// 0:a:b0:1:2:3 equals kMac, while 003, an empty group and dashes are refused.
TEST(AddpTexts, ParsesMacsInEitherCase) {
  const struct {
    const char* text;
    std::optional<MacAddress> expected;
  } cases[] = {
      {"00:0A:B0:01:02:03", kMac},
      {"00:0a:b0:01:02:03", kMac},
      {"0:a:b0:1:2:3", kMac},
      {"FF:FF:FF:FF:FF:FF", kAllUnits},
      {"00:0A:B0:01:02", std::nullopt},
      {"00:0A:B0:01:02:03:04", std::nullopt},
      {"00:0A:B0:01:02:03:", std::nullopt},
      {"00:0A:B0:01:02:003", std::nullopt},
      {"00:0A:B0:01::03", std::nullopt},
      {"00-0A-B0-01-02-03", std::nullopt},
      {"00:0G:B0:01:02:03", std::nullopt},
      {" 00:0A:B0:01:02:03", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseMac(c.text), c.expected) << c.text;
}

// A host address must be outside 0/8, the multicast range and 240/4 above it, and the mask must
// not be zero. Its host bits must be neither all zero nor all one, unless the mask is /31 or /32.
TEST(AddpAddresses, OnlyASingleHostsAddressCanBeSentTo) {
  const struct {
    Ipv4Bytes address, mask;
    bool host;
  } cases[] = {
      {{10, 1, 10, 200}, {255, 255, 255, 0}, true},
      {{127, 0, 1, 1}, {255, 0, 0, 0}, true},  // the stand-in units
      {{223, 255, 255, 254}, {255, 0, 0, 0}, true},
      {{192, 168, 1, 255}, {255, 255, 252, 0}, true},  // within a /22
      {{10, 0, 0, 0}, {255, 255, 255, 254}, true},     // a /31 has no broadcast
      {{10, 0, 0, 255}, {255, 255, 255, 255}, true},
      {{0, 0, 0, 0}, {255, 255, 255, 0}, false},
      {{0, 9, 9, 9}, {255, 0, 0, 0}, false},
      {{224, 0, 5, 128}, {255, 255, 255, 0}, false},
      {{239, 255, 255, 250}, {255, 255, 255, 0}, false},
      {{240, 0, 0, 1}, {255, 255, 255, 0}, false},
      {{255, 255, 255, 255}, {255, 255, 255, 255}, false},
      {{10, 1, 10, 200}, {0, 0, 0, 0}, false},
      {{192, 168, 1, 255}, {255, 255, 254, 0}, false},  // the /23's broadcast
      {{192, 168, 2, 0}, {255, 255, 254, 0}, false},    // the /23's own address
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsUnicastHost(c.address, c.mask), c.host)
        << FormatIpv4(c.address) << "/" << FormatIpv4(c.mask);
  }
}

TEST(AddpTexts, HostOrderOfDottedBytes) {
  EXPECT_EQ(ToHostOrder({127, 0, 1, 7}), 0x7F000107u);
  EXPECT_EQ(ToHostOrder({255, 255, 255, 255}), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace zemra::addp
