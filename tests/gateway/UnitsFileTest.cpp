// The units file of `zemractl publish`: one unit per line, comments, blanks, and bad lines.

#include "gateway/UnitsFile.h"

#include <gtest/gtest.h>

namespace zemra::gateway {
namespace {

// An Ethernet unit with just its IPv4 address.
UnitAddress Tcp(std::string ip) {
  UnitAddress unit;
  unit.ethernet = true;
  unit.ipAddress = std::move(ip);
  return unit;
}

UnitAddress Serial(std::string device, std::int32_t address,
                   std::optional<std::int32_t> baud = std::nullopt) {
  UnitAddress unit;
  unit.device = std::move(device);
  unit.busAddress = address;
  unit.baudIndex = baud;
  return unit;
}

TEST(UnitsFile, commentsAndBlankLinesAreSkipped) {
  // The file has a comment at the end of a line, CR LF, leading spaces and a line holding only a
  // tab.
  const UnitsFileParse parsed = ParseUnitsFile(
      "# line 1 of the plant\n"
      "\n"
      "tcp 10.0.0.5\n"
      "   tcp 10.0.0.6   # the furnace\r\n"
      "serial /dev/ttyUSB0 3\n"
      "serial /dev/ttyUSB1 0 19200\n"
      "\t\n",
      "units.conf");
  EXPECT_EQ(parsed.problems, std::vector<std::string>{});
  EXPECT_EQ(parsed.units,
            (std::vector<UnitAddress>{Tcp("10.0.0.5"), Tcp("10.0.0.6"), Serial("/dev/ttyUSB0", 3),
                                      Serial("/dev/ttyUSB1", 0, 1)}));
}

TEST(UnitsFile, everyBadLineIsNamedWithItsNumber) {
  const UnitsFileParse parsed = ParseUnitsFile(
      "tcp 10.0.0.5\n"
      "udp 10.0.0.6\n"
      "tcp 10.0.0.256\n"
      "tcp\n"
      "serial /dev/ttyUSB0 255\n"
      "serial /dev/ttyUSB0 3 14400\n"
      "serial /dev/ttyUSB0\n"
      "tcp 10.0.0.5 # again\n"
      "serial /dev/ttyUSB0 3\n"
      "serial /dev/ttyUSB0 3 9600\n",
      "units.conf");
  EXPECT_EQ(parsed.problems,
            (std::vector<std::string>{
                "units.conf:2: \"udp\" is neither \"tcp\" nor \"serial\"",
                "units.conf:3: \"10.0.0.256\" is not an IPv4 address such as 10.0.0.5",
                "units.conf:4: \"tcp\" takes one IPv4 address",
                "units.conf:5: the unit address must be from 0 to 254, not \"255\"",
                "units.conf:6: the baud rate must be one of 9600, 19200, 38400, 57600 and "
                "115200, not \"14400\"",
                "units.conf:7: \"serial\" takes a device, a unit address and maybe a baud rate",
                "units.conf:8: 10.0.0.5 is named on line 1 already",
                "units.conf:10: address 3 on /dev/ttyUSB0 is named on line 9 already",
            }));
}

TEST(UnitsFile, aFileWithoutUnitsIsAProblem) {
  // With no unit at all, the problem carries the file name but no line number.
  EXPECT_EQ(ParseUnitsFile("# nothing yet\n\n", "u").problems,
            std::vector<std::string>{"u: names no unit"});
}

}  // namespace
}  // namespace zemra::gateway
