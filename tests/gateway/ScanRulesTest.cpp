// The scan's rules over a scripted line: how an answer is judged, how long the scan waits at
// each address, and what noise, a stray reply and garbled answers come to.
#include <gtest/gtest.h>

#include "link/BusScan.h"
#include "link/CQRVSerialPort.h"
#include "support/FakeClock.h"
#include "support/ScriptedSerialBackend.h"

namespace zemra {
namespace {

using test::ScriptedSerialBackend;

// STX, the address byte, the text, CR LF, ETX; for example, Reply(7, "*007*") is 10 bytes.
std::string Reply(std::uint8_t address, const std::string& text) {
  return std::string(1, '\x02') + static_cast<char>(address) + text + "\r\n\x03";
}

struct JudgeCase {
  const char* name;
  std::string bytes;
  std::uint8_t address;
  ProbeVerdict verdict;
};

// gtest prints a case by its name instead of its bytes.
void PrintTo(const JudgeCase& c, std::ostream* os) {
  *os << c.name;
}

class JudgeProbe : public testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeProbe, givesTheVerdict) {
  EXPECT_EQ(JudgeProbeAnswer(GetParam().bytes, GetParam().address), GetParam().verdict);
}

// Each case is named by its name field; noEtx keeps the first 8 of the 10 bytes, cutting off the
// LF and the ETX.
INSTANTIATE_TEST_SUITE_P(
    Answers, JudgeProbe,
    testing::Values(
        JudgeCase{"nothing", "", 7, ProbeVerdict::kSilent},
        JudgeCase{"itsOwnReply", Reply(7, "*007*"), 7, ProbeVerdict::kAnswered},
        // The address byte may be any value, STX and ETX included.
        JudgeCase{"addressTwoIsTheStxByte", Reply(2, "*002*"), 2, ProbeVerdict::kAnswered},
        JudgeCase{"addressThreeIsTheEtxByte", Reply(3, "*003*"), 3, ProbeVerdict::kAnswered},
        JudgeCase{"anotherUnitsAddressByte", Reply(8, "*008*"), 7, ProbeVerdict::kWrongAddress},
        JudgeCase{"noAsterisk", Reply(7, "950"), 7, ProbeVerdict::kGarbled},
        JudgeCase{"noise", "\x7f\x11q\x93", 7, ProbeVerdict::kGarbled},
        JudgeCase{"noEtx", Reply(7, "*007*").substr(0, 8), 7, ProbeVerdict::kGarbled},
        JudgeCase{"twoRepliesRunTogether", Reply(7, "*007*") + Reply(7, "*007*"), 7,
                  ProbeVerdict::kGarbled},
        JudgeCase{"noiseBeforeAReply", "\x55" + Reply(7, "*007*"), 7, ProbeVerdict::kGarbled}),
    [](const auto& info) { return std::string(info.param.name); });

// A link on a scripted line whose units answer as the test says.
struct ScriptedScan {
  // Keeps a raw pointer to the backend before the link takes ownership of it; line stays usable
  // while link lives, and link, declared last, is destroyed before the clock.
  ScriptedScan() {
    auto backend = std::make_unique<ScriptedSerialBackend>();
    line = backend.get();
    link = std::make_unique<CQRVSerialPort>(EventPoster{}, clock, std::move(backend),
                                            std::make_shared<test::FixedPortResolver>("/dev/x"),
                                            TrafficLog("/dev/null"));
  }
  // Scans one baud index only, 3 unless the test says otherwise.
  ScanOutcome Scan(int from, int to, int baudIndex = 3) {
    ScanRequest request;
    request.from = from;
    request.to = to;
    request.baudIndices = {baudIndex};
    return ScanBus(*link, request);
  }
  // SetTimeouts calls with a zero readInterval are the probes' waits; readTotalConstant is each
  // one's length in milliseconds.
  std::vector<std::uint32_t> ProbeWindows() const {
    std::vector<std::uint32_t> windows;
    for (const test::SerialCall& call : line->calls) {
      if (call.op == "SetTimeouts" && call.timeouts.readInterval == 0) {
        windows.push_back(call.timeouts.readTotalConstant);
      }
    }
    return windows;
  }
  test::FakeClock clock;
  ScriptedSerialBackend* line = nullptr;
  std::unique_ptr<CQRVSerialPort> link;
};

TEST(ScanRules, eachAddressWaitsAReadsReplyTimeAtTheLinesSpeed) {
  for (const auto& [baudIndex, window] :
       std::vector<std::pair<int, std::uint32_t>>{{0, 105}, {1, 103}, {3, 101}, {4, 101}}) {
    ScriptedScan scan;
    // Addresses 1 to 3 give three probes, so three windows.
    scan.Scan(1, 3, baudIndex);
    // The probe frame's 40 bits on the wire, rounded up to a whole millisecond, after the
    // 100 ms a serial read frame's reply is given.
    EXPECT_EQ(scan.ProbeWindows(), std::vector<std::uint32_t>(3, window)) << baudIndex;
    // Only the probes: no set frame, no store, nothing to address 0.
    for (const auto& frame : scan.line->Writes()) {
      // Every write is a 4-byte probe whose byte 1 is a nonzero address.
      EXPECT_EQ(frame.size(), 4u);
      EXPECT_NE(frame[1], 0);
    }
  }
}

TEST(ScanRules, noiseOnTheLineIsAskedAgainAndNoUnitIsMadeOfIt) {
  ScriptedScan scan;
  int probes = 0;
  // Only the probe to address 5 gets an answer: noise the first time and silence after.
  scan.line->onWrite = [&](const test::Bytes& frame) -> std::vector<test::Bytes> {
    if (frame.size() != 4 || frame[1] != 5) return {};
    return ++probes == 1 ? std::vector<test::Bytes>{test::ToBytes("\x51\x9c\x07")}
                         : std::vector<test::Bytes>{};
  };
  const ScanOutcome outcome = scan.Scan(4, 6);
  EXPECT_TRUE(outcome.units.empty());
  EXPECT_TRUE(outcome.collisions.empty());
  // The garbled answer made the scan ask once more, and the silence that followed means no unit is
  // there.
  EXPECT_EQ(probes, 2);
}

TEST(ScanRules, aReplyWithAnotherAddressByteIsNoUnitThere) {
  ScriptedScan scan;
  scan.line->onWrite = [](const test::Bytes& frame) -> std::vector<test::Bytes> {
    // The unit at address 5 answers with address byte 9.
    if (frame.size() == 4 && frame[1] == 5) return {test::ToBytes(Reply(9, "*009*"))};
    return {};
  };
  const ScanOutcome outcome = scan.Scan(4, 6);
  EXPECT_TRUE(outcome.units.empty());
  EXPECT_EQ(outcome.strayReplies, 1);
}

TEST(ScanRules, answersGarbledEveryTimeAreACollisionThere) {
  ScriptedScan scan;
  scan.line->onWrite = [](const test::Bytes& frame) -> std::vector<test::Bytes> {
    // Address 5 answers garbled every time, so it is reported as a collision instead of a unit.
    if (frame.size() == 4 && frame[1] == 5) return {test::ToBytes("\x02\x02\x02 \x08\x03")};
    return {};
  };
  const ScanOutcome outcome = scan.Scan(4, 6);
  EXPECT_TRUE(outcome.units.empty());
  ASSERT_EQ(outcome.collisions.size(), 1u);
  EXPECT_EQ(outcome.collisions[0].address, 5);
}

TEST(ScanRules, aLineThatCannotBeOpenedEndsTheScanWithItsError) {
  ScriptedScan scan;
  // Open fails, so the scan ends with lineFailed, the backend's text in the error, and no writes.
  scan.line->FailOn("Open", "No such device");
  const ScanOutcome outcome = scan.Scan(1, 254);
  EXPECT_TRUE(outcome.lineFailed);
  EXPECT_NE(outcome.error.find("No such device"), std::string::npos) << outcome.error;
  EXPECT_TRUE(scan.line->Writes().empty());
}

TEST(ScanRules, addressZeroAndAddressesPastTheBusAreNeverProbed) {
  ScriptedScan scan;
  // Asked for 0 to 300, the scan probes only 1 to 254, so 254 writes.
  scan.Scan(0, 300);
  const auto writes = scan.line->Writes();
  ASSERT_EQ(writes.size(), 254u);
  EXPECT_EQ(writes.front()[1], 1);
  EXPECT_EQ(writes.back()[1], 254);
}

}  // namespace
}  // namespace zemra
