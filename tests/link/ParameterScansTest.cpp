/*
 * Checks the link's text scanners, its scaler and its label helpers, each against a table of
 * inputs and the results expected from them. A nullopt result means no number could be read. The
 * integer, decimal and hex scans are expected to skip leading white space and to stop at the first
 * character that cannot continue a number. Integer scans clamp to their range instead of wrapping.
 * Labels are cut to fifteen characters, from opposite ends on read and on write.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "link/Scans.h"

namespace zemra {
namespace {

// The clamping bounds: integer text past the 32-bit range is expected to read as one of these.
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

// One integer case: the input text and what ScanInt should return, with nullopt for text that
// holds no number.
struct IntCase {
  std::string text;
  std::optional<std::int32_t> value;
};

TEST(ParameterScans, IntegerScanFollowsTheFormattedInput) {
  // A sign must touch the digits, so "- 5" and "+-5" read as nothing, while text after the digits
  // is ignored ("-40abc" is -40, "12 34" is 12). One past either end still clamps, so "2147483648"
  // gives the maximum and "-2147483649" the minimum.
  const IntCase cases[] = {
      {"950", 950},
      {"-40", -40},
      {"+7", 7},
      {"  \t\r\n12", 12},
      {"-40abc", -40},
      {"12 34", 12},
      {"007", 7},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"-", std::nullopt},
      {"- 5", std::nullopt},
      {"+-5", std::nullopt},
      {"2147483647", kIntMax},
      {"2147483648", kIntMax},
      {"-2147483648", kIntMin},
      {"-2147483649", kIntMin},
      {"99999999999999999999999999", kIntMax},
      {"-99999999999999999999999999", kIntMin},
  };
  // The quoted text after the check names the failing case in the report.
  for (const IntCase& c : cases) EXPECT_EQ(ScanInt(c.text), c.value) << '"' << c.text << '"';
}

struct DoubleCase {
  std::string text;
  std::optional<double> value;
};

TEST(ParameterScans, DecimalScanTakesOnlyFiniteDecimalNumbers) {
  // A comma ends the scan, so "12,5" reads 12, and an exponent marker with no digits after it is
  // dropped, so "5e" reads 5. Infinity, NaN and a value that overflows to infinity ("1e999") all
  // give nullopt rather than a number.
  const DoubleCase cases[] = {
      {"950", 950.0},
      {" 25", 25.0},
      {"-1.5e2x", -150.0},
      {"+.5", 0.5},
      {"1.", 1.0},
      {"12,5", 12.0},
      {"5e", 5.0},
      {"", std::nullopt},
      {".", std::nullopt},
      {"x1", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"-inf", std::nullopt},
      {"1e999", std::nullopt},
  };
  for (const DoubleCase& c : cases) EXPECT_EQ(ScanDouble(c.text), c.value) << '"' << c.text << '"';
}

struct HexCase {
  std::string text;
  std::optional<std::uint32_t> value;
};

TEST(ParameterScans, HexScanReadsUnsignedWords) {
  // Hex digits are taken in either case, with or without a 0x or 0X prefix. "0xg" is expected to
  // read 0, while "x1" and "g1" have no digit in front and read as nothing. Values past 32 bits
  // and a leading minus are both expected to give 0xFFFFFFFF.
  const HexCase cases[] = {
      {"1a", 0x1Au},
      {"1A", 0x1Au},
      {" 0x30", 0x30u},
      {"0X30", 0x30u},
      {"0xg", 0u},
      {"ffffffff", 0xFFFFFFFFu},
      {"123456789", 0xFFFFFFFFu},
      {"-1", 0xFFFFFFFFu},
      {"30 flags", 0x30u},
      {"", std::nullopt},
      {"g1", std::nullopt},
      {"x1", std::nullopt},
  };
  for (const HexCase& c : cases) EXPECT_EQ(ScanHex(c.text), c.value) << '"' << c.text << '"';
}

// The product is rounded, so a value whose binary form lies just below its digits (1.001 is
// 1.000999..., 2.3 is 2.2999...) still gives the integer those digits stand for.
TEST(ParameterScans, ScalingRoundsToTheNearestIntegerAndSaturates) {
  struct Case {
    double value;
    double factor;
    std::int32_t scaled;
  };
  // Results past the 32-bit range clamp to its ends, infinities included, and NaN scales to 0. For
  // example, 0.29 x 10 is 2.9, which rounds to 3, and -0.99 x 10 rounds to -10.
  const Case cases[] = {
      {1.001, 1000.0, 1001},
      {0.95, 1000.0, 950},
      {1.25, 1000.0, 1250},
      {0.1, 1000.0, 100},
      {1.003, 1000.0, 1003},
      {2.5, 10.0, 25},
      {2.3, 10.0, 23},
      {0.29, 10.0, 3},
      {0.24, 10.0, 2},
      {-0.99, 10.0, -10},
      {-1.001, 1000.0, -1001},
      {0.25, 10.0, 3},  // a half goes away from zero
      {-0.25, 10.0, -3},
      {1e12, 1000.0, kIntMax},
      {-1e12, 1000.0, kIntMin},
      {2147483647.4, 1.0, kIntMax},
      {std::nan(""), 1000.0, 0},
      {std::numeric_limits<double>::infinity(), 10.0, kIntMax},
      {-std::numeric_limits<double>::infinity(), 10.0, kIntMin},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleToInt(c.value, c.factor), c.scaled) << c.value << " x " << c.factor;
  }
}

TEST(ParameterScans, LabelsAreCutFromTheFrontWhenReadAndFromTheBackWhenWritten) {
  // Twenty characters, so the two helpers keep different fifteen: the read keeps the first fifteen
  // and the write keeps the last fifteen.
  const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
  EXPECT_EQ(LabelFromReply(twenty), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(LabelForFrame(twenty), "FGHIJKLMNOPQRST");
  // On read, trailing white space is trimmed but leading space is kept.
  EXPECT_EQ(LabelFromReply("Furnace 2 \t\r\n"), "Furnace 2");
  EXPECT_EQ(LabelFromReply(" lead"), " lead");
  EXPECT_EQ(LabelFromReply(""), "");
  // ETX and CR LF are control characters, so they are dropped from a written label.
  EXPECT_EQ(LabelForFrame("Line\x03"
                          "1\r\n"),
            "Line1");
  // Control characters go before the cut, so fifteen printable characters still go out.
  EXPECT_EQ(LabelForFrame(std::string("\x02\x02\x02") + "ABCDEFGHIJKLMNO" + std::string(1, '\0')),
            "ABCDEFGHIJKLMNO");
}

}  // namespace
}  // namespace zemra
