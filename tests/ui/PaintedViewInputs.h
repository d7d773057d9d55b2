#pragma once

// The inputs the painted views' tests start from, each changed as a case needs.

#include <QColor>
#include <functional>
#include <ostream>
#include <string>

#include "widgets/InternalGaugeLayout.h"
#include "widgets/TemperatureBarLayout.h"

namespace zemra {

inline void PrintTo(const ViewRect& r, std::ostream* out) {
  *out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

// Every entry its own colour, so a check can tell which one was used.
inline ViewPalette TestPalette() {
  ViewPalette p;
  p.outputSpan = QColor(255, 0, 0);
  p.bar = QColor(10, 20, 200);
  p.gaugeLow = QColor(0, 0, 255);
  p.gaugeNormal = QColor(0, 255, 0);
  p.gaugeWarning = QColor(255, 128, 0);
  p.gaugeAlarm = QColor(250, 1, 1);
  p.highlight = QColor(255, 255, 255);
  p.shadow = QColor(0, 0, 0);
  p.face = QColor(240, 240, 240);
  return p;
}

inline const std::string kCelsius =
    "\xB0"
    "C";

// Connected, range 0 to 1000, output span 200 to 800, reading 500.
inline BarInputs Bar(const std::function<void(BarInputs&)>& change = {}) {
  BarInputs in;
  in.connected = true;
  in.temperature = 500;
  in.rangeLow = 0;
  in.rangeHigh = 1000;
  in.outputLow = 200;
  in.outputHigh = 800;
  in.unitText = kCelsius;
  in.notConnectedText = QStringLiteral("Not connected");
  in.palette = TestPalette();
  if (change) change(in);
  return in;
}

inline GaugeInputs Gauge(const std::function<void(GaugeInputs&)>& change = {}) {
  GaugeInputs in;
  in.connected = true;
  in.internalTemperature = 25;
  in.unitText = kCelsius;
  in.caption = QStringLiteral("Internal");
  in.palette = TestPalette();
  if (change) change(in);
  return in;
}

}  // namespace zemra
