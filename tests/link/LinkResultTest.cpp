#include <gtest/gtest.h>

#include "link/LinkResult.h"
#include "support/LinkResultPrinter.h"

namespace zemra {
namespace {

// The codes are the protocol's own numbers, which messages and scripts' logs show; only a
// failed transfer and a unit that does not answer count as a lost connection.
TEST(LinkResult, keepsTheProtocolsCodesAndTellsALostConnection) {
  struct Case {
    LinkResult result;
    std::int32_t code;
    bool failed;
    bool connectionLost;
  };
  const Case cases[] = {
      {LinkResult::kOk, 0, false, false},         {LinkResult::kIoFailed, -1, true, true},
      {LinkResult::kErrorReply, -2, true, false}, {LinkResult::kOutOfRange, -3, true, false},
      {LinkResult::kNoReply, -4, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToCode(c.result), c.code) << c.result;
    EXPECT_EQ(Failed(c.result), c.failed) << c.result;
    EXPECT_EQ(IsConnectionLost(c.result), c.connectionLost) << c.result;
  }
}

}  // namespace
}  // namespace zemra
