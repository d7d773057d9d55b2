/*
 * Converts a scaled decimal into a 32-bit integer in one rounding step, then clamps it.
 */
#include "platform/Scaling.h"

#include <cmath>
#include <limits>

namespace zemra {

std::int32_t RoundScaled(double value, double factor) {
  const double rounded = std::round(value * factor);
  // Every comparison with NaN is false, so without this check it would pass both clamps and reach
  // the cast.
  if (std::isnan(rounded)) return 0;
  if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(rounded);
}

}  // namespace zemra
