/*
 * Checks ReadConfiguration against a unit that answers from a table, for both link modes and all
 * three thermometer classes. The information record is read first, then the label, then each
 * setting in a fixed order, with a read gap after every read. ExpectedSequence builds the exact
 * event list for a given mode and class. Outputs starts every field at a value the unit never
 * sends, so a test can tell which fields were written. Further tests show that a failed read ends
 * the sequence with earlier values kept. A failed information read sends nothing more, and a
 * garbled information reply yields a thermometer of unknown kind.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "LinkRig.h"

namespace zemra {
namespace {

using test::Expect;
using test::FramesOf;
using test::InformationReply;
using test::LinkMode;
using test::LinkRig;
using test::TableUnit;

// The replies a unit of the given class gives, keyed by command text; only the information reply
// depends on the class.
std::map<std::string, std::string> UnitOfClass(int typeClass) {
  return {{"IFO 1", InformationReply(typeClass)},
          {"LBL", "Kiln 4"},
          {"EMS", "950"},
          {"NGR", "1010"},
          {"COM", "17"},
          {"TFN", "2"},
          {"AVR", "5"},
          {"PPM", "1"},
          {"PON", "25"},
          {"POF", "30"},
          {"PPD", "4"},
          {"PPT", "650"},
          {"A1L", "300"},
          {"A1M", "1"},
          {"A1C", "0"},
          {"A2L", "900"},
          {"A2M", "3"},
          {"A2C", "1"},
          {"OMX", "1000"},
          {"OMN", "200"},
          {"OPT", "1"},
          {"ANC", "0"},
          {"UAP", "1010"},
          {"ODM", "1"}};
}

// Every value starts from one the unit never sends, so a test can tell what was read.
Configuration Unread() {
  Configuration c;
  c.label = "old";
  c.units = -1;
  c.emissivity = -1;
  c.emissivityControl = -1;
  c.nonGreyness = -1;
  c.timeFunction = {-1, -1, -1, -1, -1, -1, -1};
  c.alarmLevel = {{-1, -1}};
  c.alarmMode = {{-1, -1}};
  c.alarmContacts = {{-1, -1}};
  c.output = {-1, -1, -1};
  c.userCalibration = -1;
  c.driveMode = -1;
  c.unitAddress = -1;
  return c;
}

// Holds both outputs of ReadConfiguration, so a test can compare them with a fresh, unread copy.
struct Outputs {
  Configuration config = Unread();
  Thermometer thermometer;

  LinkResult ReadFrom(CQRVSerialPort& link) { return link.ReadConfiguration(config, thermometer); }
};

// The whole sequence as the unit sees it: the information, then each read after its gap.
std::vector<std::string> ExpectedSequence(LinkMode mode, const std::string& prefix, int typeClass) {
  Expect expected(mode, prefix);
  // The information and label reads come before the class-dependent read, each followed by a gap.
  expected.Read("IFO 1").ReadGap().Read("LBL").ReadGap();
  // Ratio units read NGR and single-wavelength units read EMS; the unknown kind reads neither.
  if (typeClass == kTypeRatio) expected.Read("NGR");
  if (typeClass == kTypeSingleWavelength) expected.Read("EMS");
  for (const char* command : {"COM", "TFN", "AVR", "PPM", "PON", "POF", "PPD", "PPT", "A1L", "A1M",
                              "A1C", "A2L", "A2M", "A2C", "OMX", "OMN", "OPT", "ANC", "UAP"}) {
    expected.ReadGap().Read(command);
  }
  // ODM is read only for ratio units, after UAP.
  if (typeClass == kTypeRatio) expected.ReadGap().Read("ODM");
  // The sequence ends with a gap after its last read.
  return expected.ReadGap().Events();
}

class ReadConfigSequence : public ::testing::TestWithParam<std::tuple<LinkMode, int>> {};

TEST_P(ReadConfigSequence, ReadsEveryValueInItsOrderWithItsGaps) {
  const auto [mode, typeClass] = GetParam();
  LinkRig rig(mode);
  rig.Respond(TableUnit{UnitOfClass(typeClass), rig.Prefix()}.Responder());
  rig.Connect();
  Outputs out;
  ASSERT_EQ(out.ReadFrom(rig.Link()), LinkResult::kOk);

  const auto events = rig.Take();
  EXPECT_EQ(events, ExpectedSequence(mode, rig.Prefix(), typeClass));
  // Frames per class, indexed by the class value. The 21 common reads plus EMS give 22 for single
  // wavelength; plus NGR and ODM they give 23 for ratio.
  const std::size_t exchanges[] = {22, 23, 21};
  EXPECT_EQ(FramesOf(events).size(), exchanges[typeClass]);

  EXPECT_EQ(out.config.label, "Kiln 4");
  EXPECT_EQ(out.thermometer.typeClass, typeClass);
  // EMS 950 reads as 0.95 and NGR 1010 as 1.01, both in thousandths. A field the class does not
  // read keeps -1.
  EXPECT_EQ(out.config.emissivity, typeClass == kTypeSingleWavelength ? 0.95 : -1);
  EXPECT_EQ(out.config.nonGreyness, typeClass == kTypeRatio ? 1.01 : -1);
  // An ODM reply of 1 is stored as drive mode 0, the inverse of the value read.
  EXPECT_EQ(out.config.driveMode, typeClass == kTypeRatio ? 0 : -1);
  EXPECT_EQ(out.config.unitAddress, 17);
  // Built from TFN 2, PPM 1, PPT 650 and PPD 4, then PON 25 and POF 30 in tenths (2.5 and 3.0),
  // then AVR 5.
  EXPECT_EQ(out.config.timeFunction, (TimeFuncData{2, 1, 650, 4, 2.5, 3.0, 5}));
  EXPECT_EQ(out.config.alarmLevel, (AlarmLevel{{300, 900}}));
  EXPECT_EQ(out.config.alarmMode, (AlarmMode{{1, 3}}));
  EXPECT_EQ(out.config.alarmContacts, (AlarmContacts{{0, 1}}));
  // Filled from OMN 200, OMX 1000 and OPT 1, in that order.
  EXPECT_EQ(out.config.output, (OutputData{200, 1000, 1}));
  EXPECT_EQ(out.config.emissivityControl, 0);
  EXPECT_EQ(out.config.userCalibration, 1010);
  EXPECT_EQ(out.config.units, -1);  // IRU is not read: the information record carries it
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<LinkMode, int>>& info) {
  static const char* const kKinds[] = {"SingleWavelength", "Ratio", "Neither"};
  // Indexes the names by the class value, so the three classes must be 0, 1 and 2.
  return test::ModeName(std::get<0>(info.param)) + kKinds[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(ModesAndClasses, ReadConfigSequence,
                         ::testing::Combine(::testing::Values(LinkMode::Serial, LinkMode::Ethernet),
                                            ::testing::Values(kTypeSingleWavelength, kTypeRatio,
                                                              kTypeNeither)),
                         CaseName);

TEST(ReadConfig, FailedReadEndsTheSequenceWithEarlierValuesKept) {
  LinkRig rig(LinkMode::Serial);
  auto unit = UnitOfClass(kTypeRatio);
  // The error reply comes on PPD, after COM, TFN, AVR, PPM, PON and POF have been read.
  unit["PPD"] = "*?";
  rig.Respond(TableUnit{unit, rig.Prefix()}.Responder());
  rig.Connect();
  Outputs out;
  EXPECT_EQ(out.ReadFrom(rig.Link()), LinkResult::kErrorReply);
  // The failed read stores 126, while the error reply itself is kept separately as kMsgErrorReply.
  EXPECT_EQ(rig.Link().LastErrorMessage(), 126);
  EXPECT_EQ(rig.Link().ReplyErrorMessage(), kMsgErrorReply);
  // Read before the failure:
  EXPECT_EQ(out.config.label, "Kiln 4");
  EXPECT_EQ(out.config.nonGreyness, 1.01);
  EXPECT_EQ(out.config.unitAddress, 17);
  // PPT and PPD keep -1, since PPD failed and PPT comes after it.
  EXPECT_EQ(out.config.timeFunction, (TimeFuncData{2, 1, -1, -1, 2.5, 3.0, 5}));
  // Not reached:
  const Outputs untouched;
  EXPECT_EQ(out.config.alarmLevel, untouched.config.alarmLevel);
  EXPECT_EQ(out.config.alarmMode, untouched.config.alarmMode);
  EXPECT_EQ(out.config.alarmContacts, untouched.config.alarmContacts);
  EXPECT_EQ(out.config.output, untouched.config.output);
  EXPECT_EQ(out.config.emissivityControl, -1);
  EXPECT_EQ(out.config.userCalibration, -1);
  EXPECT_EQ(out.config.driveMode, -1);
  const auto frames = FramesOf(rig.Take());
  // The last frame sent is the PPD read, so nothing went out after the failure.
  EXPECT_EQ(frames.back(),
            FramesOf(Expect(LinkMode::Serial, rig.Prefix()).Read("PPD").Events()).front());
}

TEST(ReadConfig, FailedInformationReadSendsNothingMore) {
  LinkRig rig(LinkMode::Serial);
  // Only the information entry exists, and it answers with an error reply.
  rig.Respond(TableUnit{{{"IFO 1", "*?"}}, rig.Prefix()}.Responder());
  rig.Connect();
  Outputs out;
  EXPECT_EQ(out.ReadFrom(rig.Link()), LinkResult::kErrorReply);
  EXPECT_EQ(rig.Link().LastErrorMessage(), 81);
  // The thermometer stays default-constructed when the information read fails.
  EXPECT_EQ(out.thermometer, Thermometer{});
  // Only the information frame itself was sent.
  EXPECT_EQ(FramesOf(rig.Take()).size(), 1u);
}

// An information reply without its markers is reported (81) but the sequence goes on with an
// empty information text: a thermometer of unknown kind, so neither EMS, NGR nor ODM is read.
TEST(ReadConfig, InformationWithoutMarkersReadsAsAThermometerOfNoKind) {
  LinkRig rig(LinkMode::Serial);
  auto unit = UnitOfClass(kTypeRatio);
  unit["IFO 1"] = "garbled";
  rig.Respond(TableUnit{unit, rig.Prefix()}.Responder());
  rig.Connect();
  Outputs out;
  EXPECT_EQ(out.ReadFrom(rig.Link()), LinkResult::kOk);
  EXPECT_EQ(out.thermometer.typeClass, kTypeUnknown);
  EXPECT_EQ(rig.Take(), ExpectedSequence(LinkMode::Serial, rig.Prefix(), kTypeNeither));
  EXPECT_EQ(rig.Link().LastErrorMessage(), 81);
}

}  // namespace
}  // namespace zemra
