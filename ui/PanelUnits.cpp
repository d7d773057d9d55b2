#include "ui/PanelUnits.h"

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
