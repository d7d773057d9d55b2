// Topic prefixes, client IDs and the escaping of unit texts into topic levels.

#include "gateway/Topics.h"

#include <gtest/gtest.h>

namespace zemra::gateway {
namespace {

// problemMentions must appear in PrefixProblem's message; for accepted prefixes it is empty, and
// finding an empty string always matches at 0.
struct PrefixCase {
  std::string prefix;
  bool accepted;
  std::string problemMentions;
};

TEST(Topics, prefixesWithWildcardsEmptyLevelsOrBrokerTopicsAreRefused) {
  // "caf\xC3\xA9" is valid UTF-8 and accepted, while the lone \xE9 byte is not; the NUL case is
  // built with length 6 so the embedded NUL is kept.
  const PrefixCase cases[] = {
      {"zemra", true, ""},
      {"plant/line-1/zemra", true, ""},
      {"caf\xC3\xA9", true, ""},
      {"", false, "empty"},
      {"zemra/#", false, "wildcard"},
      {"a+b", false, "wildcard"},
      {"/zemra", false, "empty level"},
      {"zemra/", false, "empty level"},
      {"plant//zemra", false, "empty level"},
      {"$SYS", false, "\"$\""},
      {std::string("ze\0mra", 6), false, "NUL"},
      {"caf\xE9", false, "UTF-8"},
  };
  for (const PrefixCase& c : cases) {
    const std::string problem = PrefixProblem(c.prefix);
    EXPECT_EQ(problem.empty(), c.accepted) << c.prefix << ": " << problem;
    EXPECT_NE(problem.find(c.problemMentions), std::string::npos) << c.prefix << ": " << problem;
  }
}

TEST(Topics, clientIdsMustBePrintableWithoutTopicSeparators) {
  EXPECT_EQ(ClientIdProblem("zemractl-plant1"), "");
  // The bad IDs cover empty, topic separators and wildcards, a space and non-ASCII bytes.
  for (const std::string bad : {"", "a/b", "a#", "a+b", "with space", "caf\xC3\xA9"}) {
    EXPECT_NE(ClientIdProblem(bad), "") << bad;
  }
}

TEST(Topics, unitTextsAreEscapedSoNoTwoShareALevel) {
  // Each escaped byte becomes % and two uppercase hex digits, and % itself is escaped, so "50%"
  // cannot meet an escaped text; empty becomes a lone "%", which no nonempty text produces.
  const std::pair<std::string, std::string> cases[] = {
      {"10001", "10001"},
      {"A-17_x.9", "A-17_x.9"},
      {"12/34", "12%2F34"},
      {"#1", "%231"},
      {"+", "%2B"},
      {"50%", "50%25"},
      {"$x", "%24x"},
      {"a b", "a%20b"},
      {"\xB0", "%B0"},
      {std::string("\0", 1), "%00"},
      {"", "%"},
  };
  for (const auto& [text, level] : cases) EXPECT_EQ(EscapeTopicLevel(text), level) << text;
}

// Prefix, escaped serial and leaf are joined with slashes; the serial "1/2" stays one level as
// 1%2F2.
TEST(Topics, topicsAreBuiltFromThePrefixTheSerialAndTheLeaf) {
  EXPECT_EQ(UnitTopic("plant/zemra", "10001", "reading"), "plant/zemra/10001/reading");
  EXPECT_EQ(UnitTopic("zemra", "1/2", "status"), "zemra/1%2F2/status");
  EXPECT_EQ(GatewayStatusTopic("zemra", "gw1"), "zemra/gateway/gw1/status");
}

}  // namespace
}  // namespace zemra::gateway
