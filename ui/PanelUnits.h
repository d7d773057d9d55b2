#pragma once

#include <cstdint>

namespace zemra {

// A whole temperature in the other unit, rounded to the nearest degree, halves away from zero
// (1000 °C is 1832 °F, 21 °C is 70 °F, -30 °C is -22 °F). Values beyond what a 32-bit
// temperature can hold are held at its limits.
std::int32_t CelsiusToFahrenheit(double celsius);
std::int32_t FahrenheitToCelsius(double fahrenheit);

}  // namespace zemra
