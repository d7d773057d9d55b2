#include "widgets/ViewDrawing.h"

#include <algorithm>
#include <cmath>

namespace zemra {

int TruncLimited(double value, int lowest, int highest) {
  if (std::isnan(value)) return lowest;
  if (highest < lowest) highest = lowest;
  // The bounds are integers, so limiting first and truncating after gives what truncating and
  // then limiting would, without ever converting a value an int cannot hold.
  return static_cast<int>(std::trunc(std::clamp(value, double(lowest), double(highest))));
}

}  // namespace zemra
