#pragma once

#include <cstdint>

namespace zemra {

// A whole temperature in the other unit, rounded to the nearest degree, halves away from zero
// (1000 °C is 1832 °F, 21 °C is 70 °F, -30 °C is -22 °F). Values beyond what a 32-bit
// temperature can hold are held at its limits.
std::int32_t CelsiusToFahrenheit(double celsius);
std::int32_t FahrenheitToCelsius(double fahrenheit);

// The limits the panel gives its values, in the units of the panel. Every range here is one that
// a configuration write accepts, so a value the arrows reach is never refused afterwards.
struct ValueRange {
  double minimum = 0;
  double maximum = 0;
  bool Holds(double value) const;
};

// What the panel's limits depend on: the thermometer's range in the current units, and those
// units (0 °C, 1 °F).
struct TemperatureLimits {
  std::int32_t low = 0;
  std::int32_t high = 1000;
  std::int32_t units = 0;
};

// Before any thermometer was read: a Celsius unit measuring 0 to 1000.
inline constexpr TemperatureLimits kOfflineLimits{0, 1000, 0};

// The least difference between the output maximum and minimum: 50 in °C, 90 in °F.
std::int32_t MinimumOutputSpan(std::int32_t units);
// The same thermometer range in `units`; the range itself when the units do not change.
TemperatureLimits LimitsInUnits(const TemperatureLimits& limits, std::int32_t units);

// The emissivity of a single-wavelength thermometer (and of a panel without one), or the
// non-grey ratio of a ratio thermometer (kind 1); and the message that names that range.
ValueRange EmissivityRange(int kind);
int EmissivityRangeMessage(int kind);

// The output maximum's range with the minimum at `shownMinimum`, and the minimum's range with the
// maximum at `shownMaximum`: each keeps at least `span` from the other, and both lie within the
// thermometer's range whatever the other output shows.
ValueRange OutputMaximumRange(const TemperatureLimits& limits, std::int32_t span,
                              double shownMinimum);
ValueRange OutputMinimumRange(const TemperatureLimits& limits, std::int32_t span,
                              double shownMaximum);

}  // namespace zemra
