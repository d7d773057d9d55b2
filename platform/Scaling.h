#pragma once

#include <cstdint>

namespace zemra {

// A decimal value as the integer the thermometer and the configuration files hold for it:
// value x factor in double precision, rounded to the nearest integer (halves away from zero).
// Rounding, not truncation: 1.001 x 1000 is 1000.9999... in binary and must still give 1001,
// as 2.3 x 10 must give 23. Results beyond 32 bits saturate and a NaN gives 0, so no value can
// make the conversion undefined.
std::int32_t RoundScaled(double value, double factor);

}  // namespace zemra
