/*
 * Tests WriteConfiguration, which sends a whole Configuration to the unit. It first reads IFO 1 to
 * learn the kind of thermometer (single wavelength, ratio or neither), checks every value against
 * its range, and only then sends set frames in a fixed order with 50 ms gaps. The frames sent
 * depend on the kind, the emissivity control, the time function and the alarm modes. A failed
 * frame ends the write with a message of its own, but three frames are sent without their result
 * being examined. While the write runs, IsBusy is true, and Poll and ReadConfiguration return at
 * once without sending anything.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LinkRig.h"
#include "link/Frames.h"

namespace zemra {
namespace {

using test::Expect;
using test::FramesOf;
using test::InformationReply;
using test::LinkMode;
using test::LinkRig;
using test::TableUnit;

// A configuration as the window hands it over.
struct Config : Configuration {
  // These defaults pass every range check for each kind. The time function is the peak picker,
  // alarm 1 uses its level and alarm 2 does not, and the output span is 200 to 1000, inside the
  // unit's range.
  Config() {
    label = "Kiln 4";
    emissivity = 0.95;
    nonGreyness = 1.001;
    timeFunction = {2, 1, 650, 4, 2.5, 0.3, 5};
    alarmLevel = {{300, 900}};
    alarmMode = {{1, 3}};
    alarmContacts = {{0, 1}};
    output = {200, 1000, 1};
    userCalibration = 1010;
  }

  // Hands the whole configuration to the link; the tests call this on copies that each case has
  // changed.
  LinkResult WriteTo(CQRVSerialPort& link) const { return link.WriteConfiguration(*this); }
};

class WriteConfigRig {
 public:
  // The table unit answers IFO 1 with the information reply for typeClass. Its responder is kept
  // in unit_ so that FailFrame can wrap it, and the rig connects before any test step.
  explicit WriteConfigRig(int typeClass, LinkMode mode = LinkMode::Serial) : rig(mode) {
    unit_ = TableUnit{{{"IFO 1", InformationReply(typeClass)}}, rig.Prefix()}.Responder();
    rig.Respond(unit_);
    rig.Connect();
  }
  // Makes the write of the n-th frame from now (0 the information read) fail.
  void FailFrame(int n) {
    // Frame 0 is the very next write, so its failure is armed directly; the counter below never
    // equals 0 after its increment, so no later write fails.
    if (n == 0) rig.line->FailOnce("Write");
    auto seen = std::make_shared<int>(0);
    // The responder runs as each written frame is answered, so reaching n arms the failure for the
    // write that follows the n-th frame, which is frame n counting from 0. The counter is shared,
    // so every copy of the lambda sees the same count.
    rig.Respond([this, seen, n](const Frame& frame) {
      if (++*seen == n) rig.line->FailOnce("Write");
      return unit_(frame);
    });
  }
  Expect Expected() const { return Expect(rig.Mode(), rig.Prefix()); }
  std::vector<std::string> Frames() { return FramesOf(rig.Take()); }

  LinkRig rig;

 private:
  test::FrameResponder unit_;
};

// The full write of a ratio thermometer with the peak picker: every frame and every wait.
Expect FullRatioWrite(Expect e) {
  // The information read is followed by two gaps, and ANC is the one set without a gap, so NGR
  // follows it at once.
  e.Read("IFO 1").WriteGap().WriteGap();
  e.SetInt("IRU", 0).WriteGap().SetInt("ANC", 0).SetInt("NGR", 1001).WriteGap();
  // TFN goes out twice, and so does the output pair below. PON 25 and POF 3 are 2.5 and 0.3 scaled
  // by ten, and NGR 1001 is 1.001 scaled by a thousand.
  e.SetInt("TFN", 2).WriteGap().SetInt("TFN", 2).WriteGap();
  e.SetInt("PPD", 4).WriteGap().SetInt("PON", 25).WriteGap().SetInt("POF", 3).WriteGap();
  e.SetInt("PPM", 1).WriteGap().SetInt("PPT", 650).WriteGap();
  e.SetInt("A1M", 1).WriteGap().SetInt("A1L", 300).WriteGap().SetInt("A1C", 0).WriteGap();
  e.SetInt("A2M", 3).WriteGap().SetInt("A2C", 1).WriteGap();
  e.SetInt("OMX", 1000).WriteGap().SetInt("OMN", 200).WriteGap();
  e.SetInt("OMX", 1000).WriteGap().SetInt("OMN", 200).WriteGap();
  // OPT is followed by an extra 100 ms wait before the label.
  e.SetInt("OPT", 1).WriteGap().Wait(100);
  e.SetText("LBL", "Kiln 4").WriteGap();
  // ANC goes out a second time, and ODM is sent only to a ratio unit.
  e.SetInt("ANC", 0).WriteGap().SetInt("UAP", 1010).WriteGap().SetInt("ODM", 1).WriteGap();
  return e;
}

class WriteConfigSequence : public ::testing::TestWithParam<LinkMode> {};

TEST_P(WriteConfigSequence, SendsEveryValueInItsOrderWithItsGaps) {
  WriteConfigRig w(kTypeRatio, GetParam());
  ASSERT_EQ(Config{}.WriteTo(w.rig.Link()), LinkResult::kOk);
  EXPECT_EQ(w.rig.Take(), FullRatioWrite(w.Expected()).Events());
  EXPECT_FALSE(w.rig.Link().IsBusy());

  // Storing to memory is a separate call after the write and is not part of it.
  ASSERT_EQ(w.rig.Link().StoreToMemory(), LinkResult::kOk);
  EXPECT_EQ(w.rig.Take(), w.Expected().SetText("MEM", "3958").Wait(1000).Events());
}

INSTANTIATE_TEST_SUITE_P(Modes, WriteConfigSequence,
                         ::testing::Values(LinkMode::Serial, LinkMode::Ethernet),
                         [](const auto& info) { return test::ModeName(info.param); });

// Which frames go out depends on the kind of thermometer, the emissivity control, the time
// function and the alarm modes. Serial line; frames only.
struct ShapeCase {
  const char* name;
  int typeClass;
  std::function<void(Config&)> change;
  std::vector<std::string> mnemonics;  // the set frames, in order
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.name;
}

// These are the frames after the time function for the default alarms and output: alarm mode 1
// sends A1L, mode 3 sends no A2L, and ODM is absent because none of these cases is a ratio unit.
const std::vector<std::string> kTail = {"A1M", "A1L", "A1C", "A2M", "A2C", "OMX", "OMN",
                                        "OMX", "OMN", "OPT", "LBL", "ANC", "UAP"};

std::vector<std::string> Join(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// EMS goes out only for a single-wavelength unit with the default emissivity control, and with
// control 1 it is neither range-checked nor sent. The neither kind sends neither EMS nor NGR. Time
// function 0 or 3 stops after the two TFN frames, 1 adds AVR, and 2 sends the five peak frames.
const ShapeCase kShapes[] = {
    {"SingleWavelengthSendsEmsNoOdm", kTypeSingleWavelength, [](Config&) {},
     Join({"IRU", "ANC", "EMS", "TFN", "TFN", "PPD", "PON", "POF", "PPM", "PPT"}, kTail)},
    {"EmissivityFromAnInputIsNeitherTestedNorSent", kTypeSingleWavelength,
     [](Config& c) {
       c.emissivityControl = 1;
       c.emissivity = 0.05;
     },
     Join({"IRU", "ANC", "TFN", "TFN", "PPD", "PON", "POF", "PPM", "PPT"}, kTail)},
    {"NeitherKindSendsNoEmsNgrOrOdm", kTypeNeither,
     [](Config& c) {
       c.emissivity = 5;
       c.nonGreyness = 5;
     },
     Join({"IRU", "ANC", "TFN", "TFN", "PPD", "PON", "POF", "PPM", "PPT"}, kTail)},
    {"NoTimeFunctionSendsOnlyTheTwoTfnFrames", kTypeNeither,
     [](Config& c) {
       c.timeFunction.tfn = 0;
       c.timeFunction.ppt = -5000;
       c.timeFunction.avr = 99;
     },
     Join({"IRU", "ANC", "TFN", "TFN"}, kTail)},
    {"TrackHoldSendsOnlyTheTwoTfnFrames", kTypeNeither, [](Config& c) { c.timeFunction.tfn = 3; },
     Join({"IRU", "ANC", "TFN", "TFN"}, kTail)},
    {"AveragerSendsItsTime", kTypeNeither, [](Config& c) { c.timeFunction.tfn = 1; },
     Join({"IRU", "ANC", "TFN", "TFN", "AVR"}, kTail)},
    {"AlarmModesWithoutLevelSendNoLevel",
     kTypeNeither,
     [](Config& c) {
       c.timeFunction.tfn = 0;
       // Alarm modes 2 and 4 send no level frames, while modes 0 and 1 in the next case send both
       // levels.
       c.alarmMode = {{2, 4}};
       c.alarmLevel = {{200, 1000}};
     },
     {"IRU", "ANC", "TFN", "TFN", "A1M", "A1C", "A2M", "A2C", "OMX", "OMN", "OMX", "OMN", "OPT",
      "LBL", "ANC", "UAP"}},
    {"BothLevelAlarmsSendTheirLevels",
     kTypeNeither,
     [](Config& c) {
       c.timeFunction.tfn = 0;
       c.alarmMode = {{0, 1}};
     },
     {"IRU", "ANC", "TFN", "TFN", "A1M", "A1L", "A1C", "A2M", "A2L", "A2C", "OMX", "OMN", "OMX",
      "OMN", "OPT", "LBL", "ANC", "UAP"}},
};

class WriteConfigShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(WriteConfigShapes, SendTheFramesTheConfigurationNeeds) {
  const ShapeCase& c = GetParam();
  WriteConfigRig w(c.typeClass);
  Config config;
  c.change(config);
  ASSERT_EQ(config.WriteTo(w.rig.Link()), LinkResult::kOk);
  std::vector<std::string> mnemonics;
  for (const test::Bytes& frame : w.rig.line->Writes()) {
    const std::string text(frame.begin(), frame.end());
    // A set frame holds STX, the address byte, SA and then the three-letter mnemonic at offset 4;
    // read frames carry RA there and are skipped.
    if (text.compare(2, 2, "SA") == 0) mnemonics.push_back(text.substr(4, 3));
  }
  EXPECT_EQ(mnemonics, c.mnemonics);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteConfigShapes, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

// Every value is checked against its range before the first set frame goes out. The unit's
// range is 200 to 1000.
struct RangeCase {
  const char* name;
  int typeClass;
  std::function<void(Config&)> change;
  int message;  // 0: passes
};

void PrintTo(const RangeCase& c, std::ostream* os) {
  *os << c.name;
}

// Emissivity is checked only for a single-wavelength unit and passes from 0.1 to 1.0, and
// non-greyness only for a ratio unit, from 0.8 to 1.25; NaN fails both. Peak values are checked
// only when the time function is the peak picker, with the threshold inside the unit's 200 to
// 1000. Both alarm levels are checked whatever the modes are, the modes run from 0 to 4, and the
// time function from 0 to 3.
const RangeCase kRanges[] = {
    {"EmissivityLow", kTypeSingleWavelength, [](Config& c) { c.emissivity = 0.05; }, 90},
    {"EmissivityHigh", kTypeSingleWavelength, [](Config& c) { c.emissivity = 1.01; }, 90},
    {"EmissivityNaN", kTypeSingleWavelength, [](Config& c) { c.emissivity = std::nan(""); }, 90},
    {"EmissivityEdges", kTypeSingleWavelength, [](Config& c) { c.emissivity = 0.1; }, 0},
    {"EmissivityTop", kTypeSingleWavelength, [](Config& c) { c.emissivity = 1.0; }, 0},
    {"RatioIgnoresEmissivity", kTypeRatio, [](Config& c) { c.emissivity = 0.05; }, 0},
    {"NonGreyLow", kTypeRatio, [](Config& c) { c.nonGreyness = 0.79; }, 95},
    {"NonGreyHigh", kTypeRatio, [](Config& c) { c.nonGreyness = 1.26; }, 95},
    {"NonGreyNaN", kTypeRatio, [](Config& c) { c.nonGreyness = std::nan(""); }, 95},
    {"NonGreyEdges", kTypeRatio, [](Config& c) { c.nonGreyness = 0.8; }, 0},
    {"NonGreyTop", kTypeRatio, [](Config& c) { c.nonGreyness = 1.25; }, 0},
    {"TimeFunctionNegative", kTypeNeither, [](Config& c) { c.timeFunction.tfn = -1; }, 100},
    {"TimeFunctionTooHigh", kTypeNeither, [](Config& c) { c.timeFunction.tfn = 4; }, 100},
    {"AveragerTime", kTypeNeither,
     [](Config& c) {
       // The averager time passes at 16 and fails at 17.
       c.timeFunction.tfn = 1;
       c.timeFunction.avr = 17;
     },
     107},
    {"AveragerTimeSixteenPasses", kTypeNeither,
     [](Config& c) {
       c.timeFunction.tfn = 1;
       c.timeFunction.avr = 16;
     },
     0},
    {"PeakThresholdBelowRange", kTypeNeither, [](Config& c) { c.timeFunction.ppt = 199; }, 110},
    {"PeakThresholdAboveRange", kTypeNeither, [](Config& c) { c.timeFunction.ppt = 1001; }, 110},
    {"PeakDecay", kTypeNeither, [](Config& c) { c.timeFunction.ppd = 14; }, 125},
    {"PeakDecayThirteenPasses", kTypeNeither, [](Config& c) { c.timeFunction.ppd = 13; }, 0},
    {"PeakOnDelay", kTypeNeither, [](Config& c) { c.timeFunction.pon = 10.5; }, 115},
    {"PeakOnDelayNegative", kTypeNeither, [](Config& c) { c.timeFunction.pon = -0.1; }, 115},
    {"PeakOffDelay", kTypeNeither, [](Config& c) { c.timeFunction.pof = 11; }, 120},
    {"PeakOffDelayNaN", kTypeNeither, [](Config& c) { c.timeFunction.pof = std::nan(""); }, 120},
    {"PeakValuesUncheckedWithoutPeakPicker", kTypeNeither,
     [](Config& c) { c.timeFunction = {3, 0, -9999, 99, -5, 50, 99}; }, 0},
    {"AlarmOneLevel", kTypeNeither, [](Config& c) { c.alarmLevel.value[0] = 199; }, 140},
    {"AlarmTwoLevelEvenWithoutLevelMode", kTypeNeither,
     [](Config& c) { c.alarmLevel.value[1] = 1001; }, 140},
    {"AlarmModeNegative", kTypeNeither, [](Config& c) { c.alarmMode.value[0] = -1; }, 135},
    {"AlarmModeTooHigh", kTypeNeither, [](Config& c) { c.alarmMode.value[1] = 5; }, 135},
    {"OutputMinimum", kTypeNeither, [](Config& c) { c.output.omn = 199; }, 150},
    {"OutputMaximum", kTypeNeither, [](Config& c) { c.output.omx = 1001; }, 155},
    {"CelsiusSpanFifty", kTypeNeither,
     [](Config& c) {
       // With units 0 the output span must be at least 50: 400 to 450 passes and 400 to 449 fails.
       // With units 1 the limit is 90.
       c.output = {400, 450, 0};
     },
     0},
    {"CelsiusSpanFortyNine", kTypeNeither,
     [](Config& c) {
       c.output = {400, 449, 0};
     },
     200},
    {"FahrenheitSpanNinety", kTypeNeither,
     [](Config& c) {
       c.units = 1;
       c.output = {400, 490, 0};
     },
     0},
    {"FahrenheitSpanEightyNine", kTypeNeither,
     [](Config& c) {
       c.units = 1;
       c.output = {400, 489, 0};
     },
     200},
    {"CalibrationLow", kTypeNeither, [](Config& c) { c.userCalibration = 799; }, 98},
    {"CalibrationHigh", kTypeNeither, [](Config& c) { c.userCalibration = 1201; }, 98},
    {"CalibrationEdges", kTypeNeither, [](Config& c) { c.userCalibration = 800; }, 0},
    {"FirstFailingCheckWins", kTypeNeither,
     [](Config& c) {
       // Both the time function and the calibration are out of range, and the time function's
       // message is kept because it is checked first.
       c.timeFunction.tfn = 9;
       c.userCalibration = 0;
     },
     100},
};

class WriteConfigRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(WriteConfigRanges, AreCheckedBeforeAnySetFrame) {
  const RangeCase& c = GetParam();
  WriteConfigRig w(c.typeClass);
  Config config;
  c.change(config);
  const LinkResult result = config.WriteTo(w.rig.Link());
  EXPECT_FALSE(w.rig.Link().IsBusy());
  if (c.message == 0) {
    EXPECT_EQ(result, LinkResult::kOk);
    return;
  }
  // A range failure leaves the link idle with its message stored, and of all the frames only the
  // IFO 1 read has gone out.
  EXPECT_EQ(result, LinkResult::kOutOfRange);
  EXPECT_EQ(w.rig.Link().LastErrorMessage(), c.message);
  EXPECT_EQ(w.Frames(), FramesOf(w.Expected().Read("IFO 1").Events()));
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteConfigRanges, ::testing::ValuesIn(kRanges),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed set ends the write with its own message; the first TFN frame and the first pass of
// the output span are not examined.
struct FailureCase {
  int frame;  // the frame whose write fails, 0 being the information read
  LinkResult result;
  int message;
  std::size_t framesWritten;
};

TEST(WriteConfig, FailedFramesEndTheWriteWithTheirMessage) {
  // Frames count from the IFO 1 read as 0, so 4 is the first TFN, and 16 and 17 are the first OMX
  // and OMN. Their results are not examined, so the write still succeeds with 24 of the 25 frames
  // on the record. For every other frame the write stops there, and the frames written are exactly
  // those before the failed one.
  const FailureCase cases[] = {
      {0, LinkResult::kIoFailed, 81, 0},    {1, LinkResult::kIoFailed, 76, 1},
      {2, LinkResult::kIoFailed, 78, 2},    {3, LinkResult::kIoFailed, 97, 3},
      {4, LinkResult::kOk, 0, 24},          {5, LinkResult::kIoFailed, 102, 5},
      {6, LinkResult::kIoFailed, 127, 6},   {7, LinkResult::kIoFailed, 117, 7},
      {8, LinkResult::kIoFailed, 122, 8},   {9, LinkResult::kIoFailed, 132, 9},
      {10, LinkResult::kIoFailed, 112, 10}, {11, LinkResult::kIoFailed, 137, 11},
      {12, LinkResult::kIoFailed, 142, 12}, {13, LinkResult::kIoFailed, 77, 13},
      {14, LinkResult::kIoFailed, 137, 14}, {15, LinkResult::kIoFailed, 77, 15},
      {16, LinkResult::kOk, 0, 24},         {17, LinkResult::kOk, 0, 24},
      {18, LinkResult::kIoFailed, 157, 18}, {19, LinkResult::kIoFailed, 152, 19},
      {20, LinkResult::kIoFailed, 147, 20}, {21, LinkResult::kIoFailed, 87, 21},
      {22, LinkResult::kIoFailed, 78, 22},  {23, LinkResult::kIoFailed, 83, 23},
      {24, LinkResult::kIoFailed, 75, 24},
  };
  for (const FailureCase& c : cases) {
    WriteConfigRig w(kTypeRatio);
    w.FailFrame(c.frame);
    EXPECT_EQ(Config{}.WriteTo(w.rig.Link()), c.result) << "frame " << c.frame;
    if (c.message != 0) {
      EXPECT_EQ(w.rig.Link().LastErrorMessage(), c.message) << "frame " << c.frame;
    }
    EXPECT_EQ(w.Frames().size(), c.framesWritten) << "frame " << c.frame;
    EXPECT_FALSE(w.rig.Link().IsBusy());
  }
}

// A set that fails still has the gap the sequence puts between it and the check of its result;
// only IRU and the emissivity are checked before their gap, and ANC has none. A frame whose
// result is not examined leaves the sequence going without its own 100 ms.
TEST(WriteConfig, FailedFramesStillWaitTheGapBeforeTheirCheck) {
  struct Case {
    int frame;  // as in FailedFramesEndTheWriteWithTheirMessage
    std::vector<std::string> waitsAfter;
  };
  const std::vector<std::string> gap = {"wait 50"};
  // IRU, ANC and NGR (frames 1 to 3) end with no wait, while the label (frame 21) is followed by
  // two 50 ms waits.
  const Case cases[] = {
      {0, gap},
      {1, {}},
      {2, {}},
      {3, {}},
      {5, gap},
      {6, gap},
      {7, gap},
      {8, gap},
      {9, gap},
      {10, gap},
      {11, gap},
      {12, gap},
      {13, gap},
      {14, gap},
      {15, gap},
      {18, gap},
      {19, gap},
      {20, gap},
      {21, {"wait 50", "wait 50"}},
      {22, gap},
      {23, gap},
      {24, gap},
  };
  for (const Case& c : cases) {
    WriteConfigRig w(kTypeRatio);
    const std::vector<std::string> full = FullRatioWrite(w.Expected()).Events();
    w.FailFrame(c.frame);
    EXPECT_NE(Config{}.WriteTo(w.rig.Link()), LinkResult::kOk) << "frame " << c.frame;
    // The failed frame is not on the record; everything before it is.
    int frames = 0;
    // The failed frame is found by counting tx events, and everything recorded before it is
    // expected.
    const auto failed = std::find_if(full.begin(), full.end(), [&](const std::string& event) {
      return event.starts_with("tx ") && frames++ == c.frame;
    });
    std::vector<std::string> expected(full.begin(), failed);
    expected.insert(expected.end(), c.waitsAfter.begin(), c.waitsAfter.end());
    EXPECT_EQ(w.rig.Take(), expected) << "frame " << c.frame;
  }
  // These frames fail without stopping the write, so the rest of the sequence still appears in
  // full.
  for (const int unexamined : {4, 16, 17}) {
    WriteConfigRig w(kTypeRatio);
    std::vector<std::string> expected = FullRatioWrite(w.Expected()).Events();
    w.FailFrame(unexamined);
    EXPECT_EQ(Config{}.WriteTo(w.rig.Link()), LinkResult::kOk) << "frame " << unexamined;
    int frames = 0;
    const auto failed = std::find_if(expected.begin(), expected.end(), [&](const std::string& e) {
      return e.starts_with("tx ") && frames++ == unexamined;
    });
    expected.erase(failed, failed + 2);  // the frame and its 100 ms
    EXPECT_EQ(w.rig.Take(), expected) << "frame " << unexamined;
  }
}

TEST(WriteConfig, FailedEmissivityFrameStoresItsMessage) {
  WriteConfigRig w(kTypeSingleWavelength);
  // For a single-wavelength unit frame 3 is EMS rather than NGR, and its failure stores a message
  // of its own.
  w.FailFrame(3);
  EXPECT_EQ(Config{}.WriteTo(w.rig.Link()), LinkResult::kIoFailed);
  EXPECT_EQ(w.rig.Link().LastErrorMessage(), 92);
}

TEST(WriteConfig, LabelGoesOutAsItsLastFifteenPrintableCharacters) {
  struct Case {
    std::string label;
    std::string sent;
  };
  // Control characters go before the last fifteen are kept: twenty letters leave FGHIJKLMNOPQRST,
  // and the explicit length 9 puts two STX bytes and a NUL into the label, all of which are
  // removed; an empty label is sent as an empty value.
  const Case cases[] = {
      {"ABCDEFGHIJKLMNOPQRST", "FGHIJKLMNOPQRST"},
      {"Kiln\x03"
       "4\r\n",
       "Kiln4"},
      {std::string("\x02\x02Line 1\0", 9), "Line 1"},
      {"", ""},
  };
  for (const Case& c : cases) {
    WriteConfigRig w(kTypeNeither);
    Config config;
    config.label = c.label;
    ASSERT_EQ(config.WriteTo(w.rig.Link()), LinkResult::kOk);
    const auto frames = w.rig.line->Writes();
    const Frame expected = BuildSetFrame(w.rig.Prefix(), "SALBL " + c.sent, '\x03');
    EXPECT_EQ(std::count(frames.begin(), frames.end(), expected), 1) << c.sent;
    for (const test::Bytes& frame : frames) {
      // Past STX and the address byte, each frame holds exactly one ETX, its terminator, so no
      // label byte can end a frame early.
      EXPECT_EQ(std::count(frame.begin() + 2, frame.end(), kEtx), 1);
    }
  }
}

// The decimal values go out as the nearest integer of their scaled value: 2.3 x 10 is
// 22.99... in binary and still sends 23.
TEST(WriteConfig, ScaledValuesAreRoundedToTheNearestInteger) {
  // Both kinds run so that EMS, scaled by a thousand, and NGR are each checked once, alongside PON
  // and POF, which are scaled by ten.
  for (const int typeClass : {kTypeSingleWavelength, kTypeRatio}) {
    WriteConfigRig w(typeClass);
    Config config;
    config.emissivity = 0.285;
    config.nonGreyness = 1.001;
    config.timeFunction.pon = 2.3;
    config.timeFunction.pof = 0.7;
    ASSERT_EQ(config.WriteTo(w.rig.Link()), LinkResult::kOk);
    const std::vector<std::string> frames = w.Frames();
    // Counts the recorded frames that equal the frame Expect builds for that set.
    const auto sent = [&](const std::string& mnemonic, std::int32_t value) {
      return std::count(frames.begin(), frames.end(),
                        FramesOf(w.Expected().SetInt(mnemonic, value).Events()).front());
    };
    if (typeClass == kTypeRatio) {
      EXPECT_EQ(sent("NGR", 1001), 1);
    } else {
      EXPECT_EQ(sent("EMS", 285), 1);
    }
    EXPECT_EQ(sent("PON", 23), 1);
    EXPECT_EQ(sent("POF", 7), 1);
  }
}

// While the write runs, the read sequences that the window's timers may start return at once.
TEST(WriteConfig, ReadSequencesStandAsideWhileItRuns) {
  WriteConfigRig w(kTypeNeither);
  const auto unit =
      TableUnit{{{"IFO 1", InformationReply(kTypeNeither)}}, w.rig.Prefix()}.Responder();
  int reentered = 0;
  // This responder runs while WriteConfiguration is sending, so the calls made inside it see the
  // link busy. They must return kOk, leave the configuration at its default and write nothing.
  w.rig.Respond([&](const Frame& frame) {
    const std::size_t before = w.rig.line->Writes().size();
    std::string info, label;
    std::int32_t tfn = 0, internal = 0;
    OutputData output;
    std::uint32_t flags = 0;
    double temperature = 0;
    EXPECT_TRUE(w.rig.Link().IsBusy());
    EXPECT_EQ(w.rig.Link().Poll(info, label, tfn, output, flags, temperature, internal),
              LinkResult::kOk);
    Configuration config;
    Thermometer record;
    EXPECT_EQ(w.rig.Link().ReadConfiguration(config, record), LinkResult::kOk);
    EXPECT_EQ(config, Configuration{});
    EXPECT_EQ(w.rig.line->Writes().size(), before);
    ++reentered;
    return unit(frame);
  });
  ASSERT_EQ(Config{}.WriteTo(w.rig.Link()), LinkResult::kOk);
  // More than 20 frames were answered, so the re-entry was tried on each of them.
  EXPECT_GT(reentered, 20);
  EXPECT_FALSE(w.rig.Link().IsBusy());
}

}  // namespace
}  // namespace zemra
