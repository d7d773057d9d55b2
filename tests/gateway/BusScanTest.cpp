// The bus scan against zemrasim's bus on a real pty, with real time: what it finds, what it
// never sends, and how it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "BusRig.h"
#include "link/BusScan.h"

namespace zemra {
namespace {

using test::BusRig;

// Baud indices as ScanRequest and FoundUnit carry them. The speed test expects index 1 to be the
// one at which the simulator's baud=19200 unit answers.
constexpr int kAt57600 = 3;
constexpr int kAt19200 = 1;

std::vector<int> Addresses(const ScanOutcome& outcome) {
  std::vector<int> addresses;
  for (const FoundUnit& unit : outcome.units) addresses.push_back(unit.address);
  return addresses;
}

// The rig is not read. Without a speeds list, only kAt57600 is scanned.
ScanRequest Request(const BusRig&, int from, int to, std::vector<int> speeds = {kAt57600}) {
  ScanRequest request;
  request.from = from;
  request.to = to;
  request.baudIndices = std::move(speeds);
  return request;
}

// Address 12 is silent and never answers, so only 3, 7 and 200 are found. Every recorded frame is
// checked: no set command, no unknown bytes, and none to address 0. Each of the 254 addresses must
// be probed.
TEST(BusScan, theWholeLineGivesExactlyTheUnitsServedAndNothingButProbesAndReads) {
  BusRig rig("3:ratio,7:single:late=80,12:neither:silent,200:single:sn=4711");
  ASSERT_TRUE(rig.Started());
  const auto start = std::chrono::steady_clock::now();
  const ScanOutcome outcome = ScanBus(rig.Link(), Request(rig, 1, 254));
  const auto took = std::chrono::steady_clock::now() - start;

  // Unit 7 answers 80 ms late, inside the wait a read's reply gets.
  ASSERT_EQ(Addresses(outcome), (std::vector<int>{3, 7, 200}));
  EXPECT_TRUE(outcome.collisions.empty());
  EXPECT_FALSE(outcome.lineFailed);
  const FoundUnit& ratio = outcome.units[0];
  EXPECT_TRUE(ratio.identity.identified);
  EXPECT_EQ(ratio.identity.identityLine, "7: ZEMR5 two-colour ratio pyrometer");
  EXPECT_EQ(ratio.identity.record.typeClass, kTypeRatio);
  EXPECT_EQ(ratio.identity.serialNumber, 10001);
  EXPECT_EQ(ratio.baudIndex, kAt57600);
  EXPECT_EQ(outcome.units[1].identity.record.typeClass, kTypeSingleWavelength);
  EXPECT_EQ(outcome.units[2].identity.serialNumber, 4711);
  EXPECT_EQ(outcome.units[2].identity.record.rangeHigh, 1000);

  std::set<int> probed;
  for (const auto& entry : rig.Sim().Record().Entries()) {
    EXPECT_NE(entry.kind, "set") << entry.command;
    EXPECT_NE(entry.kind, "unknown") << entry.bytes;
    ASSERT_GE(entry.bytes.size(), 2u);
    EXPECT_NE(entry.bytes[1], '\0') << "a frame to address 0 (" << entry.kind << ")";
    // Byte 1 of a frame is counted as its address. The cast to unsigned char keeps addresses above
    // 127, such as 200, from going negative.
    if (entry.kind == "probe") probed.insert(static_cast<unsigned char>(entry.bytes[1]));
  }
  EXPECT_EQ(probed.size(), 254u);
  // 254 waits of a read's reply time, and three identifications: far from 254 probes of 5 s.
  EXPECT_LT(took, std::chrono::seconds(45));
}

// The unit answers only at 19200, which is third in the list. It must be found with that speed's
// index and still identify at it.
TEST(BusScan, allSpeedsFindsAUnitAtAnotherSpeedThanTheLineStartsAt) {
  BusRig rig("5:single:baud=19200");
  ASSERT_TRUE(rig.Started());
  const ScanOutcome outcome =
      ScanBus(rig.Link(), Request(rig, 4, 6, {kAt57600, 0, kAt19200, 2, 4}));
  ASSERT_EQ(Addresses(outcome), std::vector<int>{5});
  EXPECT_EQ(outcome.units[0].baudIndex, kAt19200);
  EXPECT_TRUE(outcome.units[0].identity.identified);
}

// Two units on address 4 answer over each other. Address 4 is listed only as a collision, and
// address 6 is still found after it.
TEST(BusScan, twoUnitsOnOneAddressAreACollisionAndTheScanGoesOn) {
  BusRig rig("4:single,4:ratio,6:neither");
  ASSERT_TRUE(rig.Started());
  const ScanOutcome outcome = ScanBus(rig.Link(), Request(rig, 3, 7));
  EXPECT_EQ(Addresses(outcome), std::vector<int>{6});
  ASSERT_EQ(outcome.collisions.size(), 1u);
  EXPECT_EQ(outcome.collisions[0].address, 4);
}

// The unit answers its probe and nothing more. It is still listed, but as not identified and with
// no serial number.
TEST(BusScan, aUnitThatAnswersOnlyItsProbeIsListedWithWhatIsKnown) {
  BusRig rig("9:single:probe-only");
  ASSERT_TRUE(rig.Started());
  const ScanOutcome outcome = ScanBus(rig.Link(), Request(rig, 9, 9));
  ASSERT_EQ(Addresses(outcome), std::vector<int>{9});
  EXPECT_FALSE(outcome.units[0].identity.identified);
  EXPECT_FALSE(outcome.units[0].identity.serialNumber.has_value());
}

// Ends the scan after a number of addresses, or pulls the line there.
class Interrupting final : public ScanObserver {
 public:
  // With no rig, it asks to stop once `after` progress reports have come in. With a rig, it hangs
  // up the pty when `done` reaches `after`, and never asks to stop.
  Interrupting(int after, BusRig* unplug) : after_(after), unplug_(unplug) {}
  void Progress(const ScanProgress& p) override {
    progress.push_back(p);
    if (unplug_ != nullptr && p.done == after_) unplug_->Sim().HangUpPty(-1);
  }
  bool StopRequested() override {
    return unplug_ == nullptr && static_cast<int>(progress.size()) >= after_;
  }
  std::vector<ScanProgress> progress;

 private:
  int after_;
  BusRig* unplug_;
};

TEST(BusScan, stopsBetweenTwoAddressesWithWhatItFound) {
  BusRig rig("2:single,3:ratio,5:single");
  ASSERT_TRUE(rig.Started());
  // After three reports, addresses 1 to 3 are done, so 2 and 3 are found and 5 is never reached.
  // total stays 254 for the range 1 to 254.
  Interrupting stop(3, nullptr);
  const ScanOutcome outcome = ScanBus(rig.Link(), Request(rig, 1, 254), &stop);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(Addresses(outcome), (std::vector<int>{2, 3}));
  ASSERT_EQ(stop.progress.size(), 3u);
  EXPECT_EQ(stop.progress.back().address, 3);
  EXPECT_EQ(stop.progress.back().total, 254);
  EXPECT_EQ(stop.progress.back().found, 2);
}

TEST(BusScan, aLineUnpluggedMidScanEndsItWithAClearErrorAndWhatItFound) {
  BusRig rig("2:single,9:ratio");
  ASSERT_TRUE(rig.Started());
  // The pty is hung up after four addresses, so the scan fails at address 5, before unit 9. Fewer
  // than six reports show that it ends there and does not go on.
  Interrupting unplug(4, &rig);
  const ScanOutcome outcome = ScanBus(rig.Link(), Request(rig, 1, 20), &unplug);
  EXPECT_TRUE(outcome.lineFailed);
  EXPECT_EQ(Addresses(outcome), std::vector<int>{2});
  EXPECT_NE(outcome.error.find("address 5"), std::string::npos) << outcome.error;
  EXPECT_LT(unplug.progress.size(), 6u);
}

}  // namespace
}  // namespace zemra
