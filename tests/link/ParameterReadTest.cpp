/*
 * Tests each single-parameter read of the link against a table of cases. Each case gives the
 * mnemonic sent, the reply, the value the output shows afterwards, the reply length asked of the
 * serial line and the error message stored on failure. Run and RunAlarm wrap a member-function
 * pointer into one ReadRun that starts the output at a chosen value and renders it before and
 * after through the Show overloads, so outputs of every type compare as text. Further tests check
 * the waits of the live reads in both modes and the fixed lists of averaging times and decay
 * rates.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "LinkRig.h"

namespace zemra {
namespace {

using test::Expect;
using test::LinkMode;
using test::LinkRig;

// Six significant digits, so 0.95 shows as "0.95" and not as its full binary expansion.
std::string Show(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}
std::string Show(std::int32_t v) {
  return std::to_string(v);
}
std::string Show(std::uint32_t v) {
  return std::to_string(v);
}
std::string Show(bool v) {
  return v ? "true" : "false";
}
// Quotes make an empty label and lost trailing spaces visible.
std::string Show(const std::string& v) {
  return '"' + v + '"';
}

// Runs one read on an output that starts at `initial` and shows what the output holds after,
// and what it held before.
using ReadRun =
    std::function<LinkResult(CQRVSerialPort&, std::string& shown, std::string& initialShown)>;

// T is deduced from both arguments, so initial must have exactly the read's reference type; this
// is why the table passes std::string("old") and std::uint32_t{7} and not bare literals.
template <typename T>
ReadRun Run(LinkResult (CQRVSerialPort::*read)(T&), T initial) {
  return [read, initial](CQRVSerialPort& link, std::string& shown, std::string& initialShown) {
    T value = initial;
    initialShown = Show(value);
    const LinkResult result = (link.*read)(value);
    shown = Show(value);
    return result;
  };
}

// Like Run, but passes the alarm number ahead of the output.
ReadRun RunAlarm(LinkResult (CQRVSerialPort::*read)(int, std::int32_t&), int alarm,
                 std::int32_t initial) {
  return
      [read, alarm, initial](CQRVSerialPort& link, std::string& shown, std::string& initialShown) {
        std::int32_t value = initial;
        initialShown = Show(value);
        const LinkResult result = (link.*read)(alarm, value);
        shown = Show(value);
        return result;
      };
}

struct ReadCase {
  const char* name;
  ReadRun run;
  std::string command;
  std::string reply;  // the reply text, framed by the unit
  std::string shown;  // the output afterwards
  std::size_t asked;  // reply length asked of the serial line
  int message;        // stored when the exchange fails (0: none)
};

// Prints only the name, so failure output names the case instead of dumping the std::function.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

using CQ = CQRVSerialPort;
const std::int32_t kSeven = 7;

// The replies show each read's scaling: EMS 950 shows 0.95 (per mille), PON 25 shows 2.5 (tenths),
// HTP 8000 shows 500 (8000 / 16). FLG "1a" is hex, giving 26. ODM 1 gives 0 and anything else
// gives 1. TSN 99999999999 is clamped to 2147483647. LBL keeps the first fifteen characters
// without trailing blanks.
const ReadCase kReads[] = {
    {"EmsPerMille", Run(&CQ::ReadEMS, 0.5), "EMS", "950", "0.95", 9, 91},
    {"EmsWithoutNumberKeepsValue", Run(&CQ::ReadEMS, 0.5), "EMS", "", "0.5", 9, 91},
    {"NgrPerMille", Run(&CQ::ReadNGR, 0.5), "NGR", "1000", "1", 9, 96},
    {"AncAnyNonZeroIsOne", Run(&CQ::ReadANC, kSeven), "ANC", "5", "1", 9, 88},
    {"AncWithoutNumberIsZero", Run(&CQ::ReadANC, kSeven), "ANC", "", "0", 9, 88},
    {"LabelKeepsFirstFifteen", Run(&CQ::ReadLBL, std::string("old")), "LBL", "ABCDEFGHIJKLMNOPQRST",
     "\"ABCDEFGHIJKLMNO\"", 32, 86},
    {"LabelLosesTrailingSpace", Run(&CQ::ReadLBL, std::string("old")), "LBL", "Kiln 4  \t",
     "\"Kiln 4\"", 32, 86},
    {"LabelEmpty", Run(&CQ::ReadLBL, std::string("old")), "LBL", "", "\"\"", 32, 86},
    {"Tfn", Run(&CQ::ReadTFN, kSeven), "TFN", "2", "2", 9, 101},
    {"TfnWithoutNumberKeepsValue", Run(&CQ::ReadTFN, kSeven), "TFN", "", "7", 9, 101},
    {"Avr", Run(&CQ::ReadAVR, kSeven), "AVR", "15", "15", 9, 106},
    {"Ppm", Run(&CQ::ReadPPM, kSeven), "PPM", "1", "1", 9, 131},
    {"Ppt", Run(&CQ::ReadPPT, kSeven), "PPT", "850", "850", 9, 111},
    {"Ppd", Run(&CQ::ReadPPD, kSeven), "PPD", "12", "12", 9, 126},
    {"PonTenths", Run(&CQ::ReadPON, 0.0), "PON", "25", "2.5", 9, 116},
    {"PofTenths", Run(&CQ::ReadPOF, 0.0), "POF", "3", "0.3", 9, 121},
    {"AlarmLevelNegative", RunAlarm(&CQ::ReadAlarmLevel, 1, 0), "A1L", "-40", "-40", 9, 141},
    {"AlarmLevelIgnoresTrailingText", RunAlarm(&CQ::ReadAlarmLevel, 2, 0), "A2L", "-40 C", "-40", 9,
     141},
    {"AlarmMode", RunAlarm(&CQ::ReadAlarmMode, 2, 0), "A2M", "4", "4", 9, 136},
    {"AlarmContact", RunAlarm(&CQ::ReadAlarmContact, 1, 0), "A1C", "1", "1", 9, 198},
    {"OmxAsksEightOnTheSerialLine", Run(&CQ::ReadOMX, kSeven), "OMX", "1000", "1000", 8, 156},
    {"Omn", Run(&CQ::ReadOMN, kSeven), "OMN", "200", "200", 9, 151},
    {"Opt", Run(&CQ::ReadOPT, kSeven), "OPT", "1", "1", 9, 146},
    {"OdmOneClearsTheFlag", Run(&CQ::ReadODM, kSeven), "ODM", "1", "0", 9, 109},
    {"OdmZeroSetsTheFlag", Run(&CQ::ReadODM, kSeven), "ODM", "0", "1", 9, 109},
    {"OdmTwoSetsTheFlag", Run(&CQ::ReadODM, kSeven), "ODM", "2", "1", 9, 109},
    {"OdmWithoutNumberSetsTheFlag", Run(&CQ::ReadODM, kSeven), "ODM", "", "1", 9, 109},
    {"Uap", Run(&CQ::ReadUAP, kSeven), "UAP", "1000", "1000", 9, 89},
    {"Com", Run(&CQ::ReadCOM, kSeven), "COM", "17", "17", 9, 114},
    {"HtpSixteenths", Run(&CQ::ReadHTP, 1.0), "HTP", "8000", "500", 17, 180},
    {"HtpNegative", Run(&CQ::ReadHTP, 1.0), "HTP", "-8", "-0.5", 17, 180},
    {"HtpWithoutNumberKeepsValue", Run(&CQ::ReadHTP, 1.0), "HTP", "", "1", 17, 180},
    {"Iac", Run(&CQ::ReadIAC, kSeven), "IAC", "31", "31", 8, 180},
    {"FlgHex", Run(&CQ::ReadFLG, std::uint32_t{7}), "FLG", "1a", "26", 16, 0},
    {"FlgWithoutNumberKeepsValue", Run(&CQ::ReadFLG, std::uint32_t{7}), "FLG", "", "7", 16, 0},
    {"LsrOn", Run(&CQ::ReadLSR, false), "LSR", "1", "true", 9, 84},
    {"LsrWithoutNumberIsOff", Run(&CQ::ReadLSR, true), "LSR", "", "false", 9, 84},
    {"LpfFitted", Run(&CQ::ReadLPF, false), "LPF", "1", "true", 9, 196},
    {"LpfWithoutNumberKeepsValue", Run(&CQ::ReadLPF, true), "LPF", "", "true", 9, 196},
    {"Tsn", Run(&CQ::ReadTSN, kSeven), "TSN", "20123456", "20123456", 1024, 201},
    {"TsnHuge", Run(&CQ::ReadTSN, kSeven), "TSN", "99999999999", "2147483647", 1024, 201},
};

// An empty reply is handled per read: EMS, NGR, TFN, HTP, FLG and LPF keep their value, ANC gives
// 0, LSR gives false and ODM gives 1.
class ParameterReads : public ::testing::TestWithParam<ReadCase> {};

// Each read asks for its own mnemonic with its own reply length and scans the reply its way.
TEST_P(ParameterReads, ScanTheirReply) {
  const ReadCase& c = GetParam();
  LinkRig rig(LinkMode::Serial);
  // A fresh rig per case, whose table knows only this case's command.
  rig.Respond(test::TableUnit{{{c.command, c.reply}}, rig.Prefix()}.Responder());
  rig.Connect();
  std::string shown, initial;
  EXPECT_EQ(c.run(rig.Link(), shown, initial), LinkResult::kOk);
  EXPECT_EQ(shown, c.shown);
  // Comparing frames catches a read that sends another mnemonic or more than one frame.
  EXPECT_EQ(test::FramesOf(rig.Take()),
            test::FramesOf(Expect(LinkMode::Serial, rig.Prefix()).Read(c.command).Events()));
  EXPECT_EQ(rig.line->ReadCounts().back(), c.asked);
}

// A failed exchange leaves the output as it was and stores the read's own message.
TEST_P(ParameterReads, ErrorReplyLeavesTheOutputAndStoresTheMessage) {
  const ReadCase& c = GetParam();
  LinkRig rig(LinkMode::Serial);
  // EMS also fails, so a message is already stored when the case runs, and a read that stores none
  // (message 0, as for FLG) must leave 91 in place.
  rig.Respond(test::TableUnit{{{c.command, "*?"}, {"EMS", "*?"}}, rig.Prefix()}.Responder());
  rig.Connect();
  double unused = 0;
  ASSERT_EQ(rig.Link().ReadEMS(unused), LinkResult::kErrorReply);  // leaves 91 behind
  std::string after, initial;
  EXPECT_EQ(c.run(rig.Link(), after, initial), LinkResult::kErrorReply);
  EXPECT_EQ(after, initial);
  // Every "*?" reply sets kMsgErrorReply here, apart from the read's own message in
  // LastErrorMessage.
  EXPECT_EQ(rig.Link().ReplyErrorMessage(), kMsgErrorReply);
  EXPECT_EQ(rig.Link().LastErrorMessage(), c.message == 0 ? 91 : c.message);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParameterReads, ::testing::ValuesIn(kReads),
                         [](const auto& info) { return std::string(info.param.name); });

// Over Ethernet OMX is asked with 30 bytes; the live values wait 5 ms before their exchange.
class ParameterLiveReads : public ::testing::TestWithParam<LinkMode> {};

TEST_P(ParameterLiveReads, WaitBeforeTheirExchange) {
  LinkRig rig(GetParam());
  rig.Respond(
      test::TableUnit{{{"HTP", "160"}, {"IAC", "30"}, {"FLG", "30"}, {"LSR", "0"}}, rig.Prefix()}
          .Responder());
  rig.Connect();
  double temperature = 0;
  std::int32_t internal = 0;
  std::uint32_t flags = 0;
  bool laser = true;
  EXPECT_EQ(rig.Link().ReadHTP(temperature), LinkResult::kOk);
  EXPECT_EQ(rig.Link().ReadIAC(internal), LinkResult::kOk);
  EXPECT_EQ(rig.Link().ReadFLG(flags), LinkResult::kOk);
  EXPECT_EQ(rig.Link().ReadLSR(laser), LinkResult::kOk);
  // 160 sixteenths give 10.0.
  EXPECT_EQ(temperature, 10.0);
  EXPECT_EQ(internal, 30);
  EXPECT_EQ(flags, 0x30u);
  EXPECT_FALSE(laser);
  // LSR has no 5 ms wait before its frame, and no read gaps appear between these separate calls,
  // unlike in Poll.
  EXPECT_EQ(rig.Take(), Expect(GetParam(), rig.Prefix())
                            .Wait(5)
                            .Read("HTP")
                            .Wait(5)
                            .Read("IAC")
                            .Wait(5)
                            .Read("FLG")
                            .Read("LSR")
                            .Events());
}

INSTANTIATE_TEST_SUITE_P(Modes, ParameterLiveReads,
                         ::testing::Values(LinkMode::Serial, LinkMode::Ethernet),
                         [](const auto& info) { return test::ModeName(info.param); });

TEST(ParameterLists, AveragingTimesAndDecayRates) {
  // The averaging times rise in 0.05 steps to 0.15 and then double from 0.25 up to 512; the decay
  // rates are 0 and then 0.25 doubling to 512.
  EXPECT_EQ(
      CQRVSerialPort::GetAveragingTimes(),
      (std::vector<double>{0, 0.05, 0.1, 0.15, 0.25, 0.5, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512}));
  EXPECT_EQ(CQRVSerialPort::GetDecayRates(),
            (std::vector<double>{0, 0.25, 0.5, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512}));
}

}  // namespace
}  // namespace zemra
