// zemractl against an address that never completes the TCP handshake: a listener whose accept
// queue is full, on loopback. Real time, once: the command is held for the client's 10 s
// connect bound, not for the system's two-minute retries.

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "CliRig.h"
#include "support/UnansweringPeer.h"

namespace zemra::test {
namespace {

TEST(TcpConnectBound, aConnectNobodyAnswersFailsAfterTenSeconds) {
  const std::string address = "127.0.7.98";
  UnansweringPeer silent(address);
  TempDir dir;
  const auto start = std::chrono::steady_clock::now();
  const CliResult result = RunZemractl({"--tcp", address, "identify"}, dir.Path());
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result.exit, 1);
  EXPECT_EQ(result.err, "zemractl: Cannot connect to 127.0.7.98 port 2101: Connection timed out\n");
  EXPECT_GE(took, std::chrono::milliseconds(9900));
  EXPECT_LT(took, std::chrono::seconds(12));
}

}  // namespace
}  // namespace zemra::test
