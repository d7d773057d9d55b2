#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "widgets/ViewDrawing.h"
#include "widgets/ViewPalette.h"

namespace zemra {

// What the internal-temperature gauge shows: the thermometer's internal temperature on a scale
// of four colour zones, in the display unit.
struct GaugeInputs {
  bool connected = false;
  std::int32_t internalTemperature = 0;
  std::int32_t gaugeLow = 0, gaugeHigh = 125;
  std::string unitText;  // Latin-1 bytes: the degree sign (0xB0), C or F
  QString caption;       // under the scale
  ViewPalette palette;

  bool operator==(const GaugeInputs&) const = default;
};

inline constexpr int kGaugeLabelPoints = 8;
inline constexpr int kGaugeValuePoints = 12;

// The zone boundaries, as fractions of the scale from its low end: above the first the column
// is in the low zone's colour no more, above the second it warns, above the third it alarms.
inline constexpr double kGaugeNormalFrom = 0.04;
inline constexpr double kGaugeWarningFrom = 0.48;
inline constexpr double kGaugeAlarmFrom = 0.56;

// The gauge drawn into a view of `width` by `height` pixels, (0, 0) at its top left. The value
// text may reach a few pixels past the right edge when it is wider than its place.
ViewDrawing LayOutInternalGauge(const GaugeInputs& inputs, int width, int height);

}  // namespace zemra
