// What the traffic view says of each transfer.
#include <gtest/gtest.h>

#include <string>

#include "link/Frames.h"
#include "link/TrafficDecoder.h"

namespace zemra {
namespace {

// Builds a Wrote entry whose count is the frame's size, as a sent frame is recorded.
TrafficEntry Sent(const Frame& frame) {
  TrafficEntry entry;
  entry.kind = TransferKind::Wrote;
  entry.count = static_cast<int>(frame.size());
  entry.bytes = frame;
  return entry;
}

// Copies each character of the text as one byte; an empty text gives a Read entry of count zero,
// which the decoder names no reply.
TrafficEntry Received(const std::string& text) {
  TrafficEntry entry;
  entry.kind = TransferKind::Read;
  entry.count = static_cast<int>(text.size());
  entry.bytes.assign(text.begin(), text.end());
  return entry;
}

TEST(TrafficDecoder, framesAndTheirRepliesAreNamed) {
  const std::string prefix = AddressPrefix(1);
  struct Step {
    TrafficEntry entry;
    const char* decoded;
  };
  const Step steps[] = {
      {Sent(BuildReadFrame(prefix, "HTP", '\x03')), "read HTP"},
      {Received("\x02\x01"
                "1200\r\n\x03"),
       "HTP = 1200"},
      {Sent(BuildReadFrame(prefix, "IFO 1", '\x03')), "read IFO 1"},
      {Received("*?\r\n\x03"), "error reply"},
      {Sent(BuildReadFrame(prefix, "EMS", '\x03')), "read EMS"},
      {Received(""), "no reply"},
      {Sent(BuildProbeFrame(prefix, '\x03')), "probe"},
      {Received("*"), "probe answered"},
      {Sent(BuildSetFrame(prefix, FormatSetInt("EMS", 950), '\x03')), "set EMS 950"},
      // A reply with no command before it is shown as it came.
      {Received("\x02\x01"
                "77\x03"),
       "77"},
  };
  // One decoder takes every step in order, so a reply is named from the frame sent before it: the
  // reply after the HTP read becomes HTP = 1200.
  TrafficDecoder decoder;
  for (const Step& step : steps)
    EXPECT_EQ(decoder.Decode(step.entry), step.decoded) << TrafficText(step.entry.bytes);
}

TEST(TrafficDecoder, bytesAreShownInHexAndAsTextWithTheFramingNamed) {
  // TrafficHex gives two upper-case digits per byte, separated by spaces; TrafficText keeps
  // printable ASCII, names STX, ETX, NUL, CR and LF, and shows other bytes such as 0x01 and 0xB0
  // as hex in angle brackets.
  const std::vector<std::uint8_t> bytes = {0x02, 0x01, 'R',  'A',  'H',  'T',
                                           'P',  0x03, 0x00, '\r', '\n', 0xB0};
  EXPECT_EQ(TrafficHex(bytes), "02 01 52 41 48 54 50 03 00 0D 0A B0");
  EXPECT_EQ(TrafficText(bytes), "<STX><01>RAHTP<ETX><NUL><CR><LF><B0>");
  EXPECT_EQ(TrafficHex({}), "");
}

}  // namespace
}  // namespace zemra
