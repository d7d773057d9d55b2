#include "widgets/ViewPalette.h"

#include <QPalette>

namespace zemra {

ViewPalette ConnectedPalette(const QPalette& system) {
  ViewPalette p;
  p.outputSpan = QColor(255, 0, 0);
  p.bar = system.color(QPalette::Active, QPalette::Highlight);
  p.gaugeLow = QColor(0, 0, 255);
  p.gaugeNormal = QColor(0, 255, 0);
  p.gaugeWarning = QColor(255, 128, 0);
  p.gaugeAlarm = QColor(255, 0, 0);
  p.highlight = QColor(255, 255, 255);
  p.shadow = QColor(0, 0, 0);
  p.face = system.color(QPalette::Active, QPalette::Window);
  return p;
}

ViewPalette DisconnectedPalette(const QPalette& system) {
  // A caption of an inactive window is drawn in a grey between the face and the shadow: Mid.
  const QColor inactive = system.color(QPalette::Active, QPalette::Mid);
  ViewPalette p;
  p.outputSpan = p.bar = p.gaugeLow = p.gaugeNormal = p.gaugeWarning = p.gaugeAlarm = inactive;
  p.highlight = system.color(QPalette::Active, QPalette::Light);
  p.shadow = system.color(QPalette::Active, QPalette::Dark);
  // The window's own background, which is what the engraved text has to blend into (a dialog's
  // face is its Window colour here, not its Button colour).
  p.face = system.color(QPalette::Active, QPalette::Window);
  return p;
}

}  // namespace zemra
