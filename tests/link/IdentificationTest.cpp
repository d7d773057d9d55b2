/*
 * Tests the link's identification reads against a scripted unit: the long information block and
 * its parsed record, the identity line, the short information, the serial number, and the Poll
 * sequence that gathers nine values. The serial tests use a fixture that installs a table-driven
 * responder and connects. The Poll tests run in both serial and Ethernet modes and compare the
 * exact order of frames and fake-clock waits. The failure cases check that outputs stay untouched
 * and which stored error message number each read leaves behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LinkRig.h"
#include "link/Information.h"

namespace zemra {
namespace {

using test::Expect;
using test::FramesOf;
using test::InformationReply;
using test::LinkMode;
using test::LinkRig;
using test::TableUnit;

class IdentificationSerial : public ::testing::Test {
 protected:
  // The responder must be installed before connecting, because the serial connect needs the probe
  // answered.
  void Start(std::map<std::string, std::string> replies) {
    rig_.Respond(TableUnit{std::move(replies), rig_.Prefix()}.Responder());
    rig_.Connect();
  }
  LinkRig rig_{LinkMode::Serial};
};

TEST_F(IdentificationSerial, InformationTextIsTheBlockBetweenHeaderAndEnd) {
  Start({{"IFO 1", InformationReply(kTypeRatio)}});
  std::string text;
  ASSERT_EQ(rig_.Link().ReadInformationText(text), LinkResult::kOk);
  // The text is the reply without its "[Thermometer Information]" header and "[end]" marker, with
  // every line break kept.
  EXPECT_EQ(text, "\r\n5: SNR42 Pyrometer\r\nIRU 0\r\nTHV 1000\r\nTLV 200\r\nLPF 1\r\n");
  EXPECT_EQ(FramesOf(rig_.Take()),
            FramesOf(Expect(LinkMode::Serial, rig_.Prefix()).Read("IFO 1").Events()));
  EXPECT_EQ(rig_.line->ReadCounts().back(), 2048u);

  Thermometer record;
  ASSERT_EQ(rig_.Link().ReadInformation(record), LinkResult::kOk);
  // The record is parsed from the same reply: 5 from "5:", rangeLow and rangeHigh from TLV 200 and
  // THV 1000, fahrenheit from IRU 0 and laserFitted from LPF 1.
  EXPECT_EQ(record.typeNumber, 5);
  EXPECT_EQ(record.typeClass, kTypeRatio);
  EXPECT_EQ(record.secondTypeChar, '4');
  EXPECT_EQ(record.rangeLow, 200);
  EXPECT_EQ(record.rangeHigh, 1000);
  EXPECT_EQ(record.fahrenheit, 0);
  EXPECT_EQ(record.reserved, -1);
  EXPECT_EQ(record.laserFitted, 1);
}

TEST_F(IdentificationSerial, ReplyWithoutItsMarkersIsReportedButDoesNotFail) {
  // Three replies each lack a marker: no end, no header, and empty. Each still returns kOk, leaves
  // the text untouched and stores message 81.
  for (const std::string reply :
       {"[Thermometer Information]\r\n5: SN7R3 IRU0", "5: SN7R3 IRU0 THV1 TLV0 LPF0[end]", ""}) {
    LinkRig rig(LinkMode::Serial);
    rig.Respond(TableUnit{{{"IFO 1", reply}}, rig.Prefix()}.Responder());
    rig.Connect();
    std::string text = "before";
    EXPECT_EQ(rig.Link().ReadInformationText(text), LinkResult::kOk) << reply;
    EXPECT_EQ(text, "before");
    EXPECT_EQ(rig.Link().LastErrorMessage(), 81);
  }
}

TEST_F(IdentificationSerial, FailedInformationReadStoresItsMessage) {
  // A "*?" reply makes the unit's answer an error reply, so the read returns kErrorReply.
  Start({{"IFO 1", "*?"}});
  std::string text = "before";
  EXPECT_EQ(rig_.Link().ReadInformationText(text), LinkResult::kErrorReply);
  EXPECT_EQ(text, "before");
  EXPECT_EQ(rig_.Link().LastErrorMessage(), 81);
  Thermometer record;
  record.typeNumber = 42;
  // ReadInformation fails on the same reply without writing any field of the record.
  EXPECT_EQ(rig_.Link().ReadInformation(record), LinkResult::kErrorReply);
  EXPECT_EQ(record.typeNumber, 42);
}

TEST_F(IdentificationSerial, IdentityLineIsTheFirstLineAndItsFailureStoresNoMessage) {
  Start({{"IFO 1", InformationReply(kTypeSingleWavelength)}});
  std::string line;
  ASSERT_EQ(rig_.Link().ReadIdentityLine(line), LinkResult::kOk);
  EXPECT_EQ(line, "5: SN7R3 Pyrometer");

  LinkRig failing(LinkMode::Serial);
  failing.Respond(TableUnit{{{"IFO 1", "*?"}, {"EMS", "*?"}}, failing.Prefix()}.Responder());
  failing.Connect();
  double unused = 0;
  ASSERT_EQ(failing.Link().ReadEMS(unused), LinkResult::kErrorReply);  // leaves 91 behind
  line = "before";
  // ReadEMS has just stored 91, so finding 91 still there after this failure shows the identity
  // read stores no message of its own.
  EXPECT_EQ(failing.Link().ReadIdentityLine(line), LinkResult::kErrorReply);
  EXPECT_EQ(line, "before");
  EXPECT_EQ(failing.Link().LastErrorMessage(), 91);
}

TEST_F(IdentificationSerial, ShortInformationIsTheStrippedReply) {
  // The IFO 0 reply comes back with only its framing removed, inner line breaks kept, and the read
  // asks the line for 512 bytes.
  Start({{"IFO 0", "ZEMRA 7\r\nFirmware 2.1"}, {"TSN", "20123456"}});
  std::string text;
  ASSERT_EQ(rig_.Link().ReadIFO0(text), LinkResult::kOk);
  EXPECT_EQ(text, "ZEMRA 7\r\nFirmware 2.1");
  EXPECT_EQ(rig_.line->ReadCounts().back(), 512u);
  std::int32_t serial = 0;
  ASSERT_EQ(rig_.Link().ReadTSN(serial), LinkResult::kOk);
  EXPECT_EQ(serial, 20123456);

  LinkRig failing(LinkMode::Serial);
  failing.Respond(TableUnit{{{"IFO 0", "*?"}}, failing.Prefix()}.Responder());
  failing.Connect();
  text = "before";
  EXPECT_EQ(failing.Link().ReadIFO0(text), LinkResult::kErrorReply);
  EXPECT_EQ(text, "before");
  EXPECT_EQ(failing.Link().LastErrorMessage(), 165);
}

// --- Poll, in both modes ---

const std::map<std::string, std::string> kLiveUnit = {
    {"IFO 1", InformationReply(kTypeSingleWavelength)},
    {"LBL", "Kiln 4"},
    {"TFN", "1"},
    {"OMX", "1000"},
    {"OMN", "200"},
    {"OPT", "1"},
    {"FLG", "30"},
    {"HTP", "12000"},
    {"IAC", "31"},
};

class IdentificationPoll : public ::testing::TestWithParam<LinkMode> {};

// Poll reads IFO 1, LBL, TFN, OMX, OMN, OPT, FLG, HTP and IAC in that order and fills the outputs
// from their replies.
TEST_P(IdentificationPoll, ReadsNineValuesWithGapsAndLiveWaits) {
  LinkRig rig(GetParam());
  rig.Respond(TableUnit{kLiveUnit, rig.Prefix()}.Responder());
  rig.Connect();
  std::string info, label;
  std::int32_t tfn = -1, internal = -1;
  OutputData output;
  std::uint32_t flags = 0;
  double temperature = 0;
  ASSERT_EQ(rig.Link().Poll(info, label, tfn, output, flags, temperature, internal),
            LinkResult::kOk);
  EXPECT_EQ(ParseInformation(info).rangeHigh, 1000);
  EXPECT_EQ(label, "Kiln 4");
  EXPECT_EQ(tfn, 1);
  EXPECT_EQ(output, (OutputData{200, 1000, 1}));
  // FLG "30" is scanned as hex, giving 0x30, and HTP 12000 is in sixteenths, giving 12000 / 16 =
  // 750.0.
  EXPECT_EQ(flags, 0x30u);
  EXPECT_EQ(temperature, 750.0);
  EXPECT_EQ(internal, 31);
  Expect expected(GetParam(), rig.Prefix());
  expected.Read("IFO 1");
  // Each read after the first follows the mode's read gap; the three live values also wait 5 ms
  // before their frame, and one more gap follows the last read.
  for (const char* command : {"LBL", "TFN", "OMX", "OMN", "OPT"}) expected.ReadGap().Read(command);
  for (const char* command : {"FLG", "HTP", "IAC"}) expected.ReadGap().Wait(5).Read(command);
  expected.ReadGap();
  EXPECT_EQ(rig.Take(), expected.Events());
}

TEST_P(IdentificationPoll, StopsAtTheFirstFailedRead) {
  LinkRig rig(GetParam());
  auto unit = kLiveUnit;
  // OMN is the fifth read, so Poll sends five frames and stops. OMX has already set the maximum to
  // 1000, while the minimum and opt keep 5 and 7. flags keeps 9 because FLG is never read.
  unit["OMN"] = "*?";
  rig.Respond(TableUnit{unit, rig.Prefix()}.Responder());
  rig.Connect();
  std::string info, label;
  std::int32_t tfn = -1, internal = -1;
  OutputData output{5, 6, 7};
  std::uint32_t flags = 9;
  double temperature = 0;
  EXPECT_EQ(rig.Link().Poll(info, label, tfn, output, flags, temperature, internal),
            LinkResult::kErrorReply);
  EXPECT_EQ(rig.Link().LastErrorMessage(), 151);
  EXPECT_EQ(output, (OutputData{5, 1000, 7}));
  EXPECT_EQ(flags, 9u);
  const auto frames = FramesOf(rig.Take());
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Modes, IdentificationPoll,
                         ::testing::Values(LinkMode::Serial, LinkMode::Ethernet),
                         [](const auto& info) { return test::ModeName(info.param); });

}  // namespace
}  // namespace zemra
