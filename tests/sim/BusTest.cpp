/*
 * Tests the simulator's bus. ParseBusUnits turns a comma-separated list of address:kind entries
 * with optional extras into unit settings, or fails and fills `error`. Bus::Answer returns the
 * replies units give to a frame at a given line speed, each with its delay.
 */
#include <gtest/gtest.h>

#include "sim/Bus.h"
#include "sim/Options.h"

namespace zemra::sim {
namespace {

TEST(BusUnits, aListGivesEachUnitItsAddressKindAndBehaviour) {
  std::string error;
  const auto units = ParseBusUnits(
      "3:ratio,7:single:late=80,12:neither:silent,5:single:baud=19200:sn=42,"
      "9:single:probe-only",
      error);
  ASSERT_TRUE(units) << error;
  ASSERT_EQ(units->size(), 5u);
  EXPECT_EQ((*units)[0].config.address, 3);
  EXPECT_EQ((*units)[0].config.kind, ThermometerKind::Ratio);
  // The first two units were given no sn, so they are numbered 10001 and 10002 in list order;
  // sn=42 overrides this for the fourth.
  EXPECT_EQ((*units)[0].config.serialNumber, 10001);
  EXPECT_EQ((*units)[1].lateMs, 80);
  EXPECT_EQ((*units)[1].config.serialNumber, 10002);
  EXPECT_TRUE((*units)[2].silent);
  EXPECT_EQ((*units)[3].baudRate, 19200u);
  EXPECT_EQ((*units)[3].config.serialNumber, 42);
  EXPECT_TRUE((*units)[4].probeOnly);
}

TEST(BusUnits, badListsAreRefusedWithAReason) {
  // Refused: an empty list, addresses 0 and 255, a missing kind, an unknown kind, a non-numeric
  // late value, an unknown option, and a comma where a colon belongs.
  for (const char* bad : {"", "0:single", "255:single", "3", "3:hot", "3:single:late=x",
                          "3:single:loud", "3,single"}) {
    std::string error;
    EXPECT_FALSE(ParseBusUnits(bad, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  // A unit list given without --pty is refused with a message that asks for it.
  EXPECT_NE(ParseCommandLine({"--units", "3:single"}).error.find("give --pty"), std::string::npos);
}

Frame Probe(std::uint8_t address) {
  Frame frame;
  frame.kind = FrameKind::Probe;
  frame.address = address;
  return frame;
}

TEST(Bus, eachUnitAnswersItsOwnAddressAndTwoOnOneAddressCollide) {
  std::string error;
  Bus bus(*ParseBusUnits("3:single,7:single:late=80,9:single,9:ratio,5:single:baud=19200", error));
  // The last argument is the line's baud rate, so unit 5 answers only at 19200.
  const auto three = bus.Answer(Probe(3), {}, 57600);
  ASSERT_EQ(three.size(), 1u);
  EXPECT_EQ(three[0].bytes, EncodeReply(3, "*003*"));
  const auto seven = bus.Answer(Probe(7), {}, 57600);
  ASSERT_EQ(seven.size(), 1u);
  EXPECT_EQ(seven[0].delay, std::chrono::milliseconds(80));
  EXPECT_TRUE(bus.Answer(Probe(4), {}, 57600).empty());
  EXPECT_TRUE(bus.Answer(Probe(5), {}, 57600).empty()) << "the wrong speed";
  EXPECT_EQ(bus.Answer(Probe(5), {}, 19200).size(), 1u);

  // Two units share address 9, and one reply comes back that starts with STX but is not unit 9's
  // clean reply.
  const auto nine = bus.Answer(Probe(9), {}, 57600);
  ASSERT_EQ(nine.size(), 1u);
  EXPECT_NE(nine[0].bytes, EncodeReply(9, "*009*"));
  EXPECT_EQ(nine[0].bytes.front(), kStx);

  // The index is the unit's position in the list, so 0 is the unit at address 3.
  bus.SetSilent(0, true);
  EXPECT_TRUE(bus.Answer(Probe(3), {}, 57600).empty());
  bus.SetSilent(0, false);
  EXPECT_EQ(bus.Answer(Probe(3), {}, 57600).size(), 1u);
}

}  // namespace
}  // namespace zemra::sim
