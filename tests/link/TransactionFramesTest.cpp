/*
 * Pins the exact bytes of the frames the link sends and the rules for cleaning and judging
 * replies. A read frame is STX, the address byte, RA and the mnemonic, then ETX and a zero. A set
 * frame puts SA, the mnemonic, a space and the value before ETX, with no zero after it. The probe
 * is only STX, address, ETX and zero. Text put into a frame loses bytes below 0x20, while 0x7F and
 * bytes from 0x80 stay. Replies pass through StripReplyFrame and then JudgeReply on the stripped
 * text, and ProbeAnswered searches a bounded buffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/Frames.h"
#include "link/ParameterTypes.h"

namespace zemra {
namespace {

// Bytes and Text narrow each int to one byte, so expected frames can be written as plain numbers,
// 0xFF included.
Frame Bytes(std::initializer_list<int> values) {
  Frame frame;
  for (int v : values) frame.push_back(static_cast<std::uint8_t>(v));
  return frame;
}

std::string Text(std::initializer_list<int> values) {
  std::string text;
  for (int v : values) text.push_back(static_cast<char>(v));
  return text;
}

TEST(TransactionFrames, FramesAreExactBytes) {
  const char etx = static_cast<char>(kEtx);
  EXPECT_EQ(BuildReadFrame(AddressPrefix(1), "EMS", etx),
            Bytes({0x02, 0x01, 0x52, 0x41, 0x45, 0x4D, 0x53, 0x03, 0x00}));
  EXPECT_EQ(BuildSetFrame(AddressPrefix(1), FormatSetInt("EMS", 950), etx),
            Bytes({0x02, 0x01, 0x53, 0x41, 0x45, 0x4D, 0x53, 0x20, 0x39, 0x35, 0x30, 0x03}));
  EXPECT_EQ(BuildProbeFrame(AddressPrefix(0), etx), Bytes({0x02, 0x00, 0x03, 0x00}));
  EXPECT_EQ(BuildReadFrame(AddressPrefix(7), "IFO 1", etx),
            Bytes({0x02, 0x07, 'R', 'A', 'I', 'F', 'O', ' ', '1', 0x03, 0x00}));
  EXPECT_EQ(BuildSetFrame(AddressPrefix(2), FormatSetText("MEM", "3958"), etx),
            Bytes({0x02, 0x02, 'S', 'A', 'M', 'E', 'M', ' ', '3', '9', '5', '8', 0x03}));
}

// Only the low eight bits of the address are kept: 0x1FF gives 0xFF, and -1 also gives 0xFF.
TEST(TransactionFrames, AddressUsesTheLowByteWhateverItsValue) {
  EXPECT_EQ(AddressPrefix(0), Text({0x02, 0x00}));
  EXPECT_EQ(AddressPrefix(3), Text({0x02, 0x03}));
  EXPECT_EQ(AddressPrefix(254), Text({0x02, 0xFE}));
  EXPECT_EQ(AddressPrefix(0x1FF), Text({0x02, 0xFF}));
  EXPECT_EQ(AddressPrefix(-1), Text({0x02, 0xFF}));
}

// The value follows SA, the mnemonic and a space in full signed decimal, down to the most negative
// 32-bit value.
TEST(TransactionFrames, NegativeAndExtremeIntegersAreFormattedInDecimal) {
  EXPECT_EQ(FormatSetInt("A1L", -40), "SAA1L -40");
  EXPECT_EQ(FormatSetInt("OMX", 2147483647), "SAOMX 2147483647");
  EXPECT_EQ(FormatSetInt("OMN", -2147483647 - 1), "SAOMN -2147483648");
}

TEST(TransactionFrames, ControlCharactersNeverReachAFrame) {
  const std::string hostile = Text({'A', 0x03, 'B', 0x02, 'C', '\r', '\n', 0x00, 0x1F, 'D', 0x7F});
  const Frame frame = BuildSetFrame(AddressPrefix(3), FormatSetText("LBL", hostile), '\x03');
  EXPECT_EQ(frame,
            Bytes({0x02, 0x03, 'S', 'A', 'L', 'B', 'L', ' ', 'A', 'B', 'C', 'D', 0x7F, 0x03}));
  const Frame read = BuildReadFrame(AddressPrefix(1), Text({'E', 0x03, 'M', 'S'}), '\x03');
  EXPECT_EQ(read, Bytes({0x02, 0x01, 'R', 'A', 'E', 'M', 'S', 0x03, 0x00}));
  // Bytes of 0x80 and above are text (Latin-1), not control characters.
  EXPECT_EQ(WithoutControlCharacters("\xB0"
                                     "C"),
            "\xB0"
            "C");
}

// BufferText reads no further than the given length and stops at the first zero byte:
// {'9','5',0,'0',ETX} yields 95, and a length of zero yields an empty text.
TEST(TransactionFrames, BufferTextStopsAtTheFirstZeroOrTheBound) {
  const std::uint8_t withZero[] = {'9', '5', 0, '0', 0x03};
  EXPECT_EQ(BufferText(withZero, sizeof withZero), "95");
  const std::uint8_t full[] = {'a', 'b', 'c'};
  EXPECT_EQ(BufferText(full, sizeof full), "abc");
  EXPECT_EQ(BufferText(full, 0), "");
}

struct ReplyCase {
  const char* name;
  std::string raw;
  std::string text;
  LinkResult result;
};

// Lets gtest name a failing case by its name rather than print its raw bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) {
  *os << c.name;
}

class TransactionReplyRules : public ::testing::TestWithParam<ReplyCase> {};

// The judgement is made on the stripped text, so each case fixes both what stripping leaves and
// the result.
TEST_P(TransactionReplyRules, StripsAndJudges) {
  const ReplyCase& c = GetParam();
  std::string text = StripReplyFrame(c.raw);
  EXPECT_EQ(JudgeReply(text), c.result);
  EXPECT_EQ(text, c.text);
}

// A leading STX goes together with the next byte, even when that byte is 0x03, and a run of CR, LF
// and ETX is removed from the end but not from inside. An asterisk, two or three characters and a
// second asterisk form a marker that loses only its first asterisk. Other texts that begin with an
// asterisk, such as *?, *1* or a lone *, are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransactionReplyRules,
    ::testing::Values(
        ReplyCase{"StxAddressAndTrailerGo", Text({0x02, 0x01, '9', '5', '0', '\r', '\n', 0x03}),
                  "950", LinkResult::kOk},
        ReplyCase{"WithoutStxTheFirstTwoStay", "AB950\r\n\x03", "AB950", LinkResult::kOk},
        ReplyCase{"TrailerRunInAnyOrder", "950\x03\n\r\x03\r", "950", LinkResult::kOk},
        ReplyCase{"TrailerInsideIsKept",
                  "9\r5\x03"
                  "0\x03",
                  "9\r5\x03"
                  "0",
                  LinkResult::kOk},
        ReplyCase{"AddressByteEtxIsStrippedWithStx", Text({0x02, 0x03, 'O', 'K', 0x03}), "OK",
                  LinkResult::kOk},
        ReplyCase{"LoneStx", Text({0x02}), "", LinkResult::kOk},
        ReplyCase{"TwoBetweenAsterisksIsAMarker", "*12*rest", "12*rest", LinkResult::kOk},
        ReplyCase{"ThreeBetweenAsterisksIsAMarker", "*123*", "123*", LinkResult::kOk},
        ReplyCase{"FourBetweenAsterisksIsRefused", "*1234*", "*1234*", LinkResult::kErrorReply},
        ReplyCase{"OneBetweenAsterisksIsRefused", "*1*", "*1*", LinkResult::kErrorReply},
        ReplyCase{"NoneBetweenAsterisksIsRefused", "**", "**", LinkResult::kErrorReply},
        ReplyCase{"MarkerAtTheSecondAsteriskOnly", "*12**", "12**", LinkResult::kOk},
        ReplyCase{"QuestionMarkIsRefused", Text({0x02, 0x01, '*', '?', 0x03}), "*?",
                  LinkResult::kErrorReply},
        ReplyCase{"LoneAsteriskIsRefused", "*", "*", LinkResult::kErrorReply},
        ReplyCase{"AsteriskLaterIsAccepted", "95*0", "95*0", LinkResult::kOk},
        ReplyCase{"EmptyIsAccepted", "", "", LinkResult::kOk},
        ReplyCase{"OnlyTrailer", "\r\n\x03", "", LinkResult::kOk}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the first count bytes are searched, and the search continues past a zero byte: the answered
// buffer has its asterisk at index 3, so a count of 3 misses it.
TEST(TransactionFrames, ProbeIsAnsweredByAnAsteriskAnywhere) {
  const std::uint8_t answered[] = {0x02, 0x01, 0, '*', 0x03};
  const std::uint8_t silent[] = {0x02, 0x01, 'O', 'K', 0x03};
  EXPECT_TRUE(ProbeAnswered(answered, sizeof answered));
  EXPECT_FALSE(ProbeAnswered(answered, 3));
  EXPECT_FALSE(ProbeAnswered(silent, sizeof silent));
  EXPECT_FALSE(ProbeAnswered(silent, 0));
}

}  // namespace
}  // namespace zemra
