/*
 * Runs each parameter setter of the serial link against a unit with an empty reply table, and
 * checks the single frame it sends and the sleeps it takes. Each SetCase gives the setter to call
 * and the text its frame must carry. It also gives the message number expected when the write
 * fails, and the sleeps with and without that failure. A separate test checks that baud indexes
 * such as -1, 6 and 1000 are refused before any frame or sleep.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LinkRig.h"

namespace zemra {
namespace {

using test::LinkMode;
using test::LinkRig;
using CQ = CQRVSerialPort;

struct SetCase {
  const char* name;
  std::function<LinkResult(CQ&)> run;
  std::string setText;  // what the frame carries after the address
  int message;          // stored when the write fails
  // The sleeps the rig's clock should record after a successful set.
  std::vector<std::uint32_t> waits;
  // The sleeps expected after a failed write; only the memory store has any.
  std::vector<std::uint32_t> waitsAfterFailure;
};

// Lets gtest print a case by its name and not by its raw bytes.
void PrintTo(const SetCase& c, std::ostream* os) {
  *os << c.name;
}

const std::vector<std::uint32_t> kSetWait = {100};
const std::vector<std::uint32_t> kNone = {};

// Scaled setters send thousandths: 0.95 goes out as 950, 1.001 as 1001 and 0.285 as 285, each by
// rounding. ODM inverts its flag, sending 1 only for 0.
const SetCase kSets[] = {
    {"IruFahrenheit", [](CQ& l) { return l.SetIRU(1); }, "SAIRU 1", 76, kSetWait, kNone},
    {"AncOn", [](CQ& l) { return l.SetANC(1); }, "SAANC 1", 78, kSetWait, kNone},
    {"EmsPerMille", [](CQ& l) { return l.SetEMS(0.95); }, "SAEMS 950", 92, kSetWait, kNone},
    {"EmsOne", [](CQ& l) { return l.SetEMS(1.0); }, "SAEMS 1000", 92, kSetWait, kNone},
    {"NgrRoundedNotTruncated", [](CQ& l) { return l.SetNGR(1.001); }, "SANGR 1001", 103, kSetWait,
     kNone},
    {"EmsJustBelowItsDigits", [](CQ& l) { return l.SetEMS(0.285); }, "SAEMS 285", 92, kSetWait,
     kNone},
    {"NgrUpper", [](CQ& l) { return l.SetNGR(1.25); }, "SANGR 1250", 103, kSetWait, kNone},
    {"OdmFlagZeroSendsOne", [](CQ& l) { return l.SetODM(0); }, "SAODM 1", 75, kSetWait, kNone},
    {"OdmFlagOneSendsZero", [](CQ& l) { return l.SetODM(1); }, "SAODM 0", 75, kSetWait, kNone},
    {"OdmOtherFlagSendsZero", [](CQ& l) { return l.SetODM(5); }, "SAODM 0", 75, kSetWait, kNone},
    {"ComNewAddress", [](CQ& l) { return l.SetCOM(17); }, "SACOM 17", 108, kSetWait, kNone},
    {"BrtIndex", [](CQ& l) { return l.SetBRT(3); }, "SABRT 3", 177, kSetWait, kNone},
    {"BrtFiveIsTheUnitsOwn", [](CQ& l) { return l.SetBRT(5); }, "SABRT 5", 177, kSetWait, kNone},
    {"LaserOn", [](CQ& l) { return l.LaserOn(); }, "SALSR 1", 93, kSetWait, kNone},
    // The memory store is waited out even when its frame could not be written.
    {"StoreToMemory",
     [](CQ& l) { return l.StoreToMemory(); },
     "SAMEM 3958",
     160,
     {50, 1000},
     {50, 1000}},
};

class ParameterSets : public ::testing::TestWithParam<SetCase> {
 protected:
  // Each case starts from a connected serial link whose unit answers from an empty table.
  void SetUp() override {
    rig_.Respond(test::TableUnit{{}, rig_.Prefix()}.Responder());
    rig_.Connect();
  }
  LinkRig rig_{LinkMode::Serial};
};

TEST_P(ParameterSets, SendOneFrameAndWait) {
  const SetCase& c = GetParam();
  // Exactly one frame is expected: the rig's address prefix, then the setter's text, ended by ETX.
  EXPECT_EQ(c.run(rig_.Link()), LinkResult::kOk);
  EXPECT_EQ(rig_.line->Writes(),
            std::vector<test::Bytes>{BuildSetFrame(rig_.Prefix(), c.setText, '\x03')});
  EXPECT_EQ(rig_.clock.sleeps, c.waits);
}

TEST_P(ParameterSets, StoreTheirMessageWhenTheWriteFails) {
  const SetCase& c = GetParam();
  // Every write is made to fail, so the setter must return kIoFailed and leave its own message
  // number.
  rig_.line->FailOn("Write");
  EXPECT_EQ(c.run(rig_.Link()), LinkResult::kIoFailed);
  EXPECT_EQ(rig_.Link().LastErrorMessage(), c.message);
  EXPECT_EQ(rig_.clock.sleeps, c.waitsAfterFailure);
}

// Each case's name becomes the test name, so names must stay unique and be valid identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, ParameterSets, ::testing::ValuesIn(kSets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParameterSetBaudRate, IndexOutsideTheUnitsRangeIsRefusedBeforeAnyFrame) {
  LinkRig rig(LinkMode::Serial);
  rig.Respond(test::TableUnit{{}, rig.Prefix()}.Responder());
  rig.Connect();
  // The calls made while connecting are cleared, so that any call made by SetBRT would show.
  rig.line->calls.clear();
  for (const int index : {-1, 6, 1000}) {
    EXPECT_EQ(rig.Link().SetBRT(index), LinkResult::kOutOfRange) << index;
    // Each refused index stores 175, which differs from the write-failure number 177 that SetBRT
    // uses.
    EXPECT_EQ(rig.Link().LastErrorMessage(), 175);
  }
  EXPECT_TRUE(rig.line->calls.empty());
  EXPECT_TRUE(rig.clock.sleeps.empty());
}

}  // namespace
}  // namespace zemra
