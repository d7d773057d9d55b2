#pragma once

#include <QColor>

class QPalette;

namespace zemra {

// The eight colours of the temperature bar and the internal-temperature gauge, and the face the
// engraved texts of the disconnected bar are cut into.
struct ViewPalette {
  QColor outputSpan;    // the bar inside the analogue output span
  QColor bar;           // the bar outside the span; the gauge column's outline
  QColor gaugeLow;      // gauge column in its lowest zone
  QColor gaugeNormal;   // ... its normal zone
  QColor gaugeWarning;  // ... its warning zone
  QColor gaugeAlarm;    // ... its alarm zone
  QColor highlight;     // the light copy of embossed frames, marks and texts
  QColor shadow;        // frames, marks and texts
  QColor face;          // the window's face, for the engraved texts

  bool operator==(const ViewPalette&) const = default;
};

// Strong colours; the bar takes the system's selection colour (Highlight of `system`).
ViewPalette ConnectedPalette(const QPalette& system);
// System greys of `system`: Mid for every filled part, Light and Dark for the embossing, Window
// for the face.
ViewPalette DisconnectedPalette(const QPalette& system);

}  // namespace zemra
