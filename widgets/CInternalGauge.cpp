/*
 * Paints the internal-temperature gauge from the last inputs it was given: each paint lays the
 * gauge out afresh for the area inside the overhang and draws it there, and inputs equal to the
 * current ones cause no repaint.
 */
#include "widgets/CInternalGauge.h"

#include <QPainter>

#include "widgets/ViewPainter.h"

namespace zemra {

CInternalGauge::CInternalGauge(QWidget* parent) : QFrame(parent) {
  m_inputs.palette = DisconnectedPalette(palette());
}

void CInternalGauge::SetInputs(const GaugeInputs& inputs) {
  if (inputs == m_inputs) return;
  m_inputs = inputs;
  update();
}

QRect CInternalGauge::ViewArea() const {
  return contentsRect().marginsRemoved(kOverhang);
}

QSize CInternalGauge::sizeHint() const {
  return QSize(120, 170).grownBy(kOverhang);
}

void CInternalGauge::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  const QRect area = ViewArea();
  QPainter painter(this);
  // The layout is computed from zero, so the painter is moved to the area's corner.
  painter.translate(area.topLeft());
  DrawView(painter, LayOutInternalGauge(m_inputs, area.width(), area.height()), font());
}

}  // namespace zemra
