#include "widgets/CTemperatureBar.h"

#include <QPainter>

#include "widgets/ViewPainter.h"

namespace zemra {
namespace {

// The colour of the surface the bar is drawn on: the nearest of the bar and its parents that
// paints its own background (a window, a widget filling its background, or one a style sheet
// gives a background). Palettes do not follow a style sheet's background down to children.
QColor SurfaceColour(const QWidget& bar) {
  for (const QWidget* w = &bar; w; w = w->parentWidget()) {
    if (w->isWindow() || w->autoFillBackground() || w->testAttribute(Qt::WA_StyledBackground))
      return w->palette().color(w->backgroundRole());
  }
  return bar.palette().color(QPalette::Window);
}

}  // namespace

CTemperatureBar::CTemperatureBar(QWidget* parent) : QFrame(parent) {
  m_inputs.palette = DisconnectedPalette(palette());
}

void CTemperatureBar::SetInputs(const BarInputs& inputs) {
  if (inputs == m_inputs) return;
  m_inputs = inputs;
  update();
}

QRect CTemperatureBar::ViewArea() const {
  return contentsRect().marginsRemoved(kOverhang);
}

QSize CTemperatureBar::sizeHint() const {
  return QSize(460, 120).grownBy(kOverhang);
}

void CTemperatureBar::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  const QRect area = ViewArea();
  // The engraved texts are cut into whatever the bar sits on, not into a fixed face colour.
  BarInputs inputs = m_inputs;
  inputs.palette.face = SurfaceColour(*this);
  QPainter painter(this);
  painter.translate(area.topLeft());
  DrawView(painter, LayOutTemperatureBar(inputs, area.width(), area.height()), font());
}

}  // namespace zemra
