#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "widgets/ViewDrawing.h"
#include "widgets/ViewPalette.h"

namespace zemra {

// What the temperature bar shows: the live temperature on the thermometer's measuring range,
// with the span of its analogue output. Temperatures are in the display unit.
struct BarInputs {
  bool connected = false;
  bool connecting = false;  // a connection attempt is pending (shown while not connected)
  double temperature = 0.0;
  std::int32_t rangeLow = 0, rangeHigh = 500;
  std::int32_t outputLow = 100, outputHigh = 400;
  std::int32_t output4to20 = 0;  // nonzero: a 4 to 20 mA output; 0: 0 to 20 mA
  bool underRange = false, overRange = false;
  std::string unitText;  // Latin-1 bytes, as the core keeps them: the degree sign (0xB0), C or F
  QString connectingText = QStringLiteral("Connecting");
  QString notConnectedText;  // shown while not connected and not connecting
  ViewPalette palette;

  bool operator==(const BarInputs&) const = default;
};

// The point sizes of the bar's two fonts.
inline constexpr int kBarLabelPoints = 8;
inline constexpr int kBarValuePoints = 20;

// The bar drawn into a view of `width` by `height` pixels, (0, 0) at its top left. Labels at
// the ends of the scale reach a little beyond the view on either side, and the disconnected
// texts up to four pixels above and to the left of it.
ViewDrawing LayOutTemperatureBar(const BarInputs& inputs, int width, int height);

// The text the bar shows large: the reading (or the range flags) when connected, otherwise what
// the connection is doing.
QString BarValueText(const BarInputs& inputs);

}  // namespace zemra
