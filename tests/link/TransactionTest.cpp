/*
 * Drives CQRVSerialPort against a unit simulated by LinkRig and checks the exchanges end to end:
 * the frames that go out, the waits after them, the reply text and result, and the port operations
 * on the serial line. The responders tell frames apart by their shape. A four-byte frame is the
 * probe, a third byte S marks a set, which these responders leave unanswered, and anything else is
 * a read. Every test except the one on exchanges before an open calls Connect first. The events
 * from Take are compared with those that an Expect built in the same mode produces.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "LinkRig.h"

namespace zemra {
namespace {

using test::Expect;
using test::FramesOf;
using test::LinkMode;
using test::LinkRig;

const std::string kEtx(1, '\x03');

// Wraps text as the unit answers: the address prefix, the text, CR LF, then ETX, the trailer run
// that stripping removes.
std::string Framed(const std::string& prefix, const std::string& text) {
  return prefix + text + "\r\n" + kEtx;
}

class TransactionInBothModes : public ::testing::TestWithParam<LinkMode> {};

TEST_P(TransactionInBothModes, EveryFrameIsFollowedByItsFixedWait) {
  LinkRig rig(GetParam());
  rig.Respond([&](const Frame& frame) -> std::optional<std::string> {
    // frame[2] is the command letter after STX and the address byte.
    if (frame.size() > 3 && frame[2] == 'S') return std::nullopt;
    return Framed(rig.Prefix(), frame.size() == 4 ? "*" : "950");
  });
  rig.Connect();
  CQRVSerialPort& link = rig.Link();
  std::string reply;
  // The third argument is the length asked; as LongerThanAskedIsCut shows, 9 leaves room for seven
  // characters of text.
  ASSERT_EQ(link.Transact("EMS", reply, 9), LinkResult::kOk);
  EXPECT_EQ(reply, "950");
  ASSERT_EQ(link.SetInt("EMS", 950), LinkResult::kOk);
  ASSERT_EQ(link.SetText("LBL", "Furnace"), LinkResult::kOk);
  ASSERT_TRUE(link.Probe());
  ASSERT_EQ(link.StoreToMemory(), LinkResult::kOk);
  // StoreToMemory goes out as a set of MEM with the text 3958 and is followed by a 1000 ms wait;
  // Probe adds its own frame and wait.
  EXPECT_EQ(rig.Take(), Expect(GetParam(), rig.Prefix())
                            .Read("EMS")
                            .SetInt("EMS", 950)
                            .SetText("LBL", "Furnace")
                            .Probe()
                            .SetText("MEM", "3958")
                            .Wait(1000)
                            .Events());
}

TEST_P(TransactionInBothModes, ErrorRepliesAndMarkersFollowTheReplyRules) {
  LinkRig rig(GetParam());
  std::string next;
  rig.Respond([&](const Frame& frame) -> std::optional<std::string> {
    if (frame.size() > 3 && frame[2] == 'S') return std::nullopt;
    // These replies have no CR LF, so the text ends directly at ETX.
    return rig.Prefix() + (frame.size() == 4 ? "*" : next) + kEtx;
  });
  rig.Connect();
  std::string reply;
  next = "*12*ok";
  EXPECT_EQ(rig.Link().Transact("EMS", reply, 9), LinkResult::kOk);
  EXPECT_EQ(reply, "12*ok");
  // ReplyErrorMessage is 0 after an accepted reply and kMsgErrorReply after a refused one, and the
  // refused text is still handed back in reply.
  EXPECT_EQ(rig.Link().ReplyErrorMessage(), 0);
  next = "*?";
  EXPECT_EQ(rig.Link().Transact("EMS", reply, 9), LinkResult::kErrorReply);
  EXPECT_EQ(reply, "*?");
  EXPECT_EQ(rig.Link().ReplyErrorMessage(), kMsgErrorReply);
}

TEST_P(TransactionInBothModes, AnAddressByteEqualToEtxIsNotTakenForTheEnd) {
  // With address 3 the second byte of every reply equals ETX, so reading must not end there; the
  // reply 1234 still comes back whole.
  LinkRig rig(GetParam(), 3);
  rig.Respond([&](const Frame& frame) -> std::optional<std::string> {
    if (frame.size() > 3 && frame[2] == 'S') return std::nullopt;
    return Framed(rig.Prefix(), frame.size() == 4 ? "*" : "1234");
  });
  rig.Connect();
  std::string reply;
  EXPECT_EQ(rig.Link().Transact("OMX", reply, 30), LinkResult::kOk);
  EXPECT_EQ(reply, "1234");
  // Only the frames are compared, not the waits.
  EXPECT_EQ(FramesOf(rig.Take()), FramesOf(Expect(GetParam(), rig.Prefix()).Read("OMX").Events()));
}

INSTANTIATE_TEST_SUITE_P(Modes, TransactionInBothModes,
                         ::testing::Values(LinkMode::Serial, LinkMode::Ethernet),
                         [](const auto& info) { return test::ModeName(info.param); });

// --- Serial line: the reply rules end to end, as the unit's bytes arrive ---

struct SerialReplyCase {
  const char* name;
  std::optional<std::string> reply;  // nothing: the unit stays silent
  bool probeAnswered;
  LinkResult result;
  std::string text;
};

void PrintTo(const SerialReplyCase& c, std::ostream* os) {
  *os << c.name;
}

class TransactionSerialReplies : public ::testing::TestWithParam<SerialReplyCase> {};

TEST_P(TransactionSerialReplies, GiveTheirResultAndText) {
  const SerialReplyCase& c = GetParam();
  LinkRig rig(LinkMode::Serial);
  // Before Connect the probe is always answered so that the connection succeeds; afterwards the
  // case decides whether the probe answers.
  bool connected = false;
  rig.Respond([&](const Frame& frame) -> std::optional<std::string> {
    if (frame.size() > 3 && frame[2] == 'S') return std::nullopt;
    if (frame.size() == 4) {
      if (!connected || c.probeAnswered) return Framed(rig.Prefix(), "*");
      return std::nullopt;
    }
    return c.reply;
  });
  rig.Connect();
  connected = true;
  // Starting from a non-empty value shows that Transact overwrites the reply, leaving it empty
  // when the unit is silent.
  std::string reply = "before";
  EXPECT_EQ(rig.Link().Transact("EMS", reply, 9), c.result);
  EXPECT_EQ(reply, c.text);
  EXPECT_EQ(rig.Link().ReplyErrorMessage(),
            c.result == LinkResult::kErrorReply ? kMsgErrorReply : 0);
  // A silent unit is probed: the probe frame and its wait follow the read frame's.
  Expect expected(LinkMode::Serial, rig.Prefix());
  expected.Read("EMS");
  if (!c.reply) expected.Probe();
  EXPECT_EQ(rig.Take(), expected.Events());
}

// The explicit length 7 keeps the zero byte inside the string, and only the 95 before it survives.
// With 9 asked, STX and the address byte take two of the nine bytes read, leaving ABCDEFG. A
// silent unit whose probe answers gives kOk with an empty text, and if the probe is silent as well
// the result is kNoReply.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransactionSerialReplies,
    ::testing::Values(
        SerialReplyCase{"FramedReply",
                        "\x02\x01"
                        "950\r\n\x03",
                        true, LinkResult::kOk, "950"},
        SerialReplyCase{"UnframedReplyKeepsItsStart", "AB950\x03", true, LinkResult::kOk, "AB950"},
        SerialReplyCase{"ZeroByteEndsTheText",
                        std::string("\x02\x01"
                                    "95\0"
                                    "0\x03",
                                    7),
                        true, LinkResult::kOk, "95"},
        SerialReplyCase{"MarkerIsRemoved", "\x02\x01*12*\x03", true, LinkResult::kOk, "12*"},
        SerialReplyCase{"ErrorReply", "\x02\x01*?\x03", true, LinkResult::kErrorReply, "*?"},
        SerialReplyCase{"OneCharacterBetweenAsterisks", "*1*\x03", true, LinkResult::kErrorReply,
                        "*1*"},
        SerialReplyCase{"LaterAsteriskIsAccepted", "95*0\x03", true, LinkResult::kOk, "95*0"},
        SerialReplyCase{"LongerThanAskedIsCut",
                        "\x02\x01"
                        "ABCDEFGHIJKLMNOP\x03",
                        true, LinkResult::kOk, "ABCDEFG"},
        SerialReplyCase{"SilentButProbeAnswered", std::nullopt, true, LinkResult::kOk, ""},
        SerialReplyCase{"SilentAndProbeSilent", std::nullopt, false, LinkResult::kNoReply, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Each read asks for exactly 9 bytes, so 33 of the 40 x characters stay pending after the first
// exchange. The purge before the next exchange discards them, and the TFN read then receives its
// own 7 rather than leftover x characters.
TEST(TransactionSerial, TheRestOfALongReplyIsPurgedBeforeTheNextExchange) {
  LinkRig rig(LinkMode::Serial);
  rig.Respond([&](const Frame& frame) -> std::optional<std::string> {
    if (frame.size() == 4) return Framed(rig.Prefix(), "*");
    if (frame.size() > 3 && frame[2] == 'S') return std::nullopt;
    // frame[4] is the first letter of the mnemonic, after STX, the address byte and RA.
    return frame[4] == 'L' ? Framed(rig.Prefix(), std::string(40, 'x')) : Framed(rig.Prefix(), "7");
  });
  rig.Connect();
  std::string reply;
  ASSERT_EQ(rig.Link().Transact("LBL", reply, 9), LinkResult::kOk);
  EXPECT_EQ(reply, std::string(7, 'x'));
  EXPECT_GT(rig.line->PendingInput(), 0u);
  ASSERT_EQ(rig.Link().Transact("TFN", reply, 9), LinkResult::kOk);
  EXPECT_EQ(reply, "7");
  EXPECT_EQ(rig.line->ReadCounts(), (std::vector<std::size_t>{9, 9}));
}

TEST(TransactionSerial, EveryExchangePurgesBothQueuesFirst) {
  LinkRig rig(LinkMode::Serial);
  rig.Respond(test::TableUnit{{}, rig.Prefix()}.Responder());
  rig.Connect();
  // The record is cleared after Connect, so only the three exchanges below are compared; the sets
  // write without reading.
  rig.line->calls.clear();
  std::string reply;
  EXPECT_EQ(rig.Link().Transact("TFN", reply, 9), LinkResult::kOk);
  EXPECT_EQ(rig.Link().SetInt("TFN", 1), LinkResult::kOk);
  EXPECT_EQ(rig.Link().SetText("LBL", "x"), LinkResult::kOk);
  EXPECT_EQ(rig.line->Ops(), (std::vector<std::string>{"PurgeInput", "PurgeOutput", "Write", "Read",
                                                       "PurgeInput", "PurgeOutput", "Write",
                                                       "PurgeInput", "PurgeOutput", "Write"}));
}

TEST(TransactionSerial, AFailedPurgeClosesThePortAndTheExchangeFails) {
  LinkRig rig(LinkMode::Serial);
  rig.Respond(test::TableUnit{{}, rig.Prefix()}.Responder());
  rig.Connect();
  // The purge fails before anything is written, so no event is recorded, the reply keeps its old
  // value and the port is closed.
  rig.line->FailOnce("PurgeInput");
  std::string reply = "kept";
  EXPECT_EQ(rig.Link().Transact("EMS", reply, 9), LinkResult::kIoFailed);
  EXPECT_EQ(reply, "kept");
  EXPECT_FALSE(rig.Link().IsOpen());
  EXPECT_EQ(rig.Link().LastErrorMessage(), 66);
  EXPECT_EQ(rig.Take(), std::vector<std::string>{});
}

TEST(TransactionSerial, WriteFailuresEndSetIntAtOnceAndSetTextAfterItsWait) {
  LinkRig rig(LinkMode::Serial);
  rig.Respond(test::TableUnit{{}, rig.Prefix()}.Responder());
  rig.Connect();
  // Every write fails from here on: SetInt returns before any sleep, while SetText still sleeps
  // its 50 ms before reporting the failure.
  rig.line->FailOn("Write");
  std::string reply;
  EXPECT_EQ(rig.Link().Transact("EMS", reply, 9), LinkResult::kIoFailed);
  EXPECT_EQ(rig.Link().SetInt("EMS", 950), LinkResult::kIoFailed);
  EXPECT_EQ(rig.clock.sleeps, std::vector<std::uint32_t>{});
  EXPECT_EQ(rig.Link().SetText("LBL", "x"), LinkResult::kIoFailed);
  EXPECT_EQ(rig.clock.sleeps, std::vector<std::uint32_t>{50});
  EXPECT_EQ(rig.Link().LastErrorMessage(), 64);
}

TEST(TransactionSerial, ExchangesBeforeAnyOpenFailCleanly) {
  // Without Connect the port is not open, so each call fails without touching the line and reply
  // stays unchanged.
  LinkRig rig(LinkMode::Serial);
  std::string reply = "kept";
  EXPECT_EQ(rig.Link().Transact("EMS", reply, 9), LinkResult::kIoFailed);
  EXPECT_EQ(rig.Link().SetInt("EMS", 1), LinkResult::kIoFailed);
  EXPECT_EQ(rig.Link().SetText("LBL", "x"), LinkResult::kIoFailed);
  EXPECT_FALSE(rig.Link().Probe());
  EXPECT_EQ(reply, "kept");
  EXPECT_TRUE(rig.line->Writes().empty());
}

// Replies of any bytes and any length, asked with any length: a defined result, a text no
// longer than asked, and (under the sanitizers) no access outside a buffer.
TEST(TransactionSerial, ArbitraryRepliesGiveDefinedResults) {
  LinkRig rig(LinkMode::Serial);
  // A fixed seed makes the 400 rounds repeat exactly from run to run.
  std::mt19937 random(2101);
  std::string next;
  bool probeAnswers = true;
  rig.Respond([&](const Frame& frame) -> std::optional<std::string> {
    if (frame.size() == 4) return probeAnswers ? std::optional<std::string>("*") : std::nullopt;
    if (frame.size() > 3 && frame[2] == 'S') return std::nullopt;
    return next.empty() ? std::nullopt : std::optional<std::string>(next);
  });
  rig.Connect();
  const int lengths[] = {0, 1, 2, 9, 2048, 4999, 5000, 6000};
  for (int round = 0; round < 400; ++round) {
    next.resize(std::uniform_int_distribution<int>(0, 6000)(random));
    // About one byte in four is forced to a value from 0 to 4, which includes NUL, STX and ETX, so
    // framing bytes turn up often inside replies.
    for (char& c : next) c = static_cast<char>(random() % 4 == 0 ? random() % 5 : random());
    probeAnswers = random() % 2 == 0;
    // The first eight rounds use fixed lengths, zero and values near 5000 among them; later rounds
    // draw from -5 to 7000, so negative lengths are covered.
    const int asked =
        round < 8 ? lengths[round] : std::uniform_int_distribution<int>(-5, 7000)(random);
    std::string reply;
    const LinkResult result = rig.Link().Transact("IFO 1", reply, asked);
    EXPECT_TRUE(result == LinkResult::kOk || result == LinkResult::kErrorReply ||
                result == LinkResult::kNoReply)
        << "round " << round << " result " << result;
    // The bound uses max(asked, 1), so a zero or negative length still allows one character, and
    // no text may reach kReplyBufferSize whatever was asked.
    EXPECT_LE(reply.size(), static_cast<std::size_t>(std::max(asked, 1)));
    EXPECT_LT(reply.size(), static_cast<std::size_t>(kReplyBufferSize));
  }
}

}  // namespace
}  // namespace zemra
