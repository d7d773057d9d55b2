// The panel's temperature conversions and the limits it gives its values, for each kind of unit
// in both units: every limit is one that a configuration write accepts.
#include <gtest/gtest.h>

#include <cmath>

#include "link/ParameterTypes.h"
#include "ui/PanelUnits.h"

namespace zemra {
namespace {

TEST(PanelUnits, temperaturesConvertToTheNearestWholeDegree) {
  struct Case {
    double from;
    std::int32_t fahrenheit;  // CelsiusToFahrenheit(from)
    std::int32_t celsius;     // FahrenheitToCelsius(from)
  };
  const Case cases[] = {
      {1000, 1832, 538}, {1832, 3330, 1000}, {21, 70, -6},    {500, 932, 260}, {932, 1710, 500},
      {0, 32, -18},      {32, 90, 0},        {-30, -22, -34}, {158, 316, 70},  {70, 158, 21},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CelsiusToFahrenheit(c.from), c.fahrenheit) << c.from;
    EXPECT_EQ(FahrenheitToCelsius(c.from), c.celsius) << c.from;
  }
  // There and back lands where it started for whole degrees across a unit's range.
  for (int celsius = -50; celsius <= 3000; ++celsius)
    ASSERT_EQ(FahrenheitToCelsius(CelsiusToFahrenheit(celsius)), celsius) << celsius;
}

struct LimitsCase {
  const char* name;
  int kind;
  TemperatureLimits celsius;  // the unit's range as a Celsius unit reports it
  std::int32_t units;
  // Expected, in `units`:
  std::int32_t low, high, span;
  ValueRange outputMaximum;  // with the minimum at the range's low end
  ValueRange outputMinimum;  // with the maximum at the range's high end
  ValueRange emissivity;
  int emissivityMessage;
};

const LimitsCase kLimits[] = {
    {"SingleCelsius",
     kTypeSingleWavelength,
     {0, 1000, 0},
     0,
     0,
     1000,
     50,
     {50, 1000},
     {0, 950},
     {0.1, 1.0},
     90},
    {"SingleFahrenheit",
     kTypeSingleWavelength,
     {0, 1000, 0},
     1,
     32,
     1832,
     90,
     {122, 1832},
     {32, 1742},
     {0.1, 1.0},
     90},
    {"RatioCelsius",
     kTypeRatio,
     {700, 1800, 0},
     0,
     700,
     1800,
     50,
     {750, 1800},
     {700, 1750},
     {0.8, 1.25},
     95},
    {"RatioFahrenheit",
     kTypeRatio,
     {700, 1800, 0},
     1,
     1292,
     3272,
     90,
     {1382, 3272},
     {1292, 3182},
     {0.8, 1.25},
     95},
    {"NeitherCelsius",
     kTypeNeither,
     {200, 1000, 0},
     0,
     200,
     1000,
     50,
     {250, 1000},
     {200, 950},
     {0.1, 1.0},
     90},
    {"NeitherFahrenheit",
     kTypeNeither,
     {200, 1000, 0},
     1,
     392,
     1832,
     90,
     {482, 1832},
     {392, 1742},
     {0.1, 1.0},
     90},
};

class PanelLimits : public ::testing::TestWithParam<LimitsCase> {};

TEST_P(PanelLimits, areTheOnesAWriteAccepts) {
  const LimitsCase& c = GetParam();
  const TemperatureLimits limits = LimitsInUnits(c.celsius, c.units);
  EXPECT_EQ(limits.low, c.low);
  EXPECT_EQ(limits.high, c.high);
  EXPECT_EQ(limits.units, c.units);
  const std::int32_t span = MinimumOutputSpan(c.units);
  EXPECT_EQ(span, c.span);
  const ValueRange maximum = OutputMaximumRange(limits, span, limits.low);
  const ValueRange minimum = OutputMinimumRange(limits, span, limits.high);
  EXPECT_DOUBLE_EQ(maximum.minimum, c.outputMaximum.minimum);
  EXPECT_DOUBLE_EQ(maximum.maximum, c.outputMaximum.maximum);
  EXPECT_DOUBLE_EQ(minimum.minimum, c.outputMinimum.minimum);
  EXPECT_DOUBLE_EQ(minimum.maximum, c.outputMinimum.maximum);
  // Each end an output can step to keeps the span from the other output's value.
  EXPECT_GE(maximum.minimum - limits.low, span);
  EXPECT_GE(limits.high - minimum.maximum, span);
  const ValueRange emissivity = EmissivityRange(c.kind);
  EXPECT_DOUBLE_EQ(emissivity.minimum, c.emissivity.minimum);
  EXPECT_DOUBLE_EQ(emissivity.maximum, c.emissivity.maximum);
  EXPECT_EQ(EmissivityRangeMessage(c.kind), c.emissivityMessage);
  // And back to Celsius gives the range the unit reported.
  const TemperatureLimits back = LimitsInUnits(limits, 0);
  EXPECT_EQ(back.low, c.celsius.low);
  EXPECT_EQ(back.high, c.celsius.high);
}

INSTANTIATE_TEST_SUITE_P(EachKindInBothUnits, PanelLimits, ::testing::ValuesIn(kLimits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PanelLimits, anOutputOutsideItsLimitsKeepsTheOthersRangeInsideTheUnitsRange) {
  struct Case {
    TemperatureLimits limits;
    double other;        // the other output's shown value
    ValueRange maximum;  // the maximum's range with the minimum at `other`
    ValueRange minimum;  // the minimum's range with the maximum at `other`
  };
  const Case cases[] = {
      {{0, 1000, 0}, 500, {550, 1000}, {0, 450}},       // inside: the span from the other
      {{0, 1000, 0}, 990, {1000, 1000}, {0, 940}},      // beyond the minimum's own limit
      {{0, 1000, 0}, -500, {50, 1000}, {0, 0}},         // below the range
      {{0, 1000, 0}, 1700, {1000, 1000}, {0, 950}},     // above the range
      {{32, 1832, 1}, 1800, {1832, 1832}, {32, 1710}},  // Fahrenheit, span 90
      {{0, 1000, 0}, NAN, {50, 1000}, {0, 950}},
  };
  for (const Case& c : cases) {
    const std::int32_t span = MinimumOutputSpan(c.limits.units);
    const ValueRange maximum = OutputMaximumRange(c.limits, span, c.other);
    const ValueRange minimum = OutputMinimumRange(c.limits, span, c.other);
    EXPECT_DOUBLE_EQ(maximum.minimum, c.maximum.minimum) << c.other;
    EXPECT_DOUBLE_EQ(maximum.maximum, c.maximum.maximum) << c.other;
    EXPECT_DOUBLE_EQ(minimum.minimum, c.minimum.minimum) << c.other;
    EXPECT_DOUBLE_EQ(minimum.maximum, c.minimum.maximum) << c.other;
  }
}

TEST(PanelLimitsOffline, areThoseOfACelsiusUnitMeasuringZeroTo1000) {
  EXPECT_EQ(kOfflineLimits.low, 0);
  EXPECT_EQ(kOfflineLimits.high, 1000);
  EXPECT_EQ(kOfflineLimits.units, 0);
  // Units that are neither Celsius nor Fahrenheit convert nothing.
  const TemperatureLimits same = LimitsInUnits(kOfflineLimits, 7);
  EXPECT_EQ(same.high, 1000);
  EXPECT_EQ(same.units, 0);
}

TEST(PanelLimitsOffline, aRangeHoldsItsEndsAsTheFieldsShowThem) {
  const ValueRange emissivity = EmissivityRange(kTypeSingleWavelength);
  struct Case {
    double value;
    bool held;
  };
  for (const Case& c :
       {Case{0.1, true}, Case{1.0, true}, Case{0.1 + 0.2 - 0.2, true}, Case{0.099, false},
        Case{1.001, false}, Case{1.95, false}, Case{std::nan(""), false}, Case{INFINITY, false}})
    EXPECT_EQ(emissivity.Holds(c.value), c.held) << c.value;
}

}  // namespace
}  // namespace zemra
