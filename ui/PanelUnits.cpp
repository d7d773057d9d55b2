#include "ui/PanelUnits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zemra {
namespace {

// trunc(x + 0.5) for x at or above zero, as the units have always been converted, and its
// mirror below zero, where trunc(x + 0.5) would round -21.5 and -21.9 alike to -21.
std::int32_t RoundHalfAwayFromZero(double x) {
  if (std::isnan(x)) return 0;
  const double rounded = x >= 0 ? std::trunc(x + 0.5) : -std::trunc(-x + 0.5);
  constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
  if (rounded <= kLowest) return std::numeric_limits<std::int32_t>::min();
  if (rounded >= kHighest) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(rounded);
}

}  // namespace

std::int32_t CelsiusToFahrenheit(double celsius) {
  return RoundHalfAwayFromZero(celsius * 1.8 + 32);
}

std::int32_t FahrenheitToCelsius(double fahrenheit) {
  return RoundHalfAwayFromZero((fahrenheit - 32) * 0.5555555555555556);
}

}  // namespace zemra

namespace zemra {
namespace {

constexpr double kSingleWavelengthLow = 0.1, kSingleWavelengthHigh = 1.0;
constexpr double kRatioLow = 0.8, kRatioHigh = 1.25;
constexpr int kKindRatio = 1;
constexpr int kMsgEmissivityRange = 90, kMsgNonGreyRatioRange = 95;
// What a shown value may differ from a limit by and still lie on it: the fields show at most
// three decimals, and 0.1 read back from "0.100" is not exactly the double 0.1.
constexpr double kTolerance = 1e-9;

}  // namespace

bool ValueRange::Holds(double value) const {
  return std::isfinite(value) && value >= minimum - kTolerance && value <= maximum + kTolerance;
}

std::int32_t MinimumOutputSpan(std::int32_t units) {
  return units == 1 ? 90 : 50;
}

TemperatureLimits LimitsInUnits(const TemperatureLimits& limits, std::int32_t units) {
  if (units == limits.units || (units != 0 && units != 1)) return limits;
  const auto convert = [units](std::int32_t t) {
    return units == 1 ? CelsiusToFahrenheit(t) : FahrenheitToCelsius(t);
  };
  return {convert(limits.low), convert(limits.high), units};
}

ValueRange EmissivityRange(int kind) {
  if (kind == kKindRatio) return {kRatioLow, kRatioHigh};
  return {kSingleWavelengthLow, kSingleWavelengthHigh};
}

int EmissivityRangeMessage(int kind) {
  return kind == kKindRatio ? kMsgNonGreyRatioRange : kMsgEmissivityRange;
}

ValueRange OutputMaximumRange(const TemperatureLimits& limits, std::int32_t span,
                              double shownMinimum) {
  // A minimum outside its own limits (typed, read or loaded) moves the maximum's lower limit no
  // further than the range allows: its range stays one a write takes, and never turns over.
  const double high = limits.high;
  const double lowest = std::min(static_cast<double>(limits.low) + span, high);
  const double from = std::isfinite(shownMinimum) ? shownMinimum + span : lowest;
  return {std::clamp(from, lowest, high), high};
}

ValueRange OutputMinimumRange(const TemperatureLimits& limits, std::int32_t span,
                              double shownMaximum) {
  const double low = limits.low;
  const double highest = std::max(static_cast<double>(limits.high) - span, low);
  const double to = std::isfinite(shownMaximum) ? shownMaximum - span : highest;
  return {low, std::clamp(to, low, highest)};
}

}  // namespace zemra
