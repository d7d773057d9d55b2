/*
 * Paints the trend chart. LayOutTrend computes every position from the inputs and the contents
 * size, and this file only draws them. The drawing order is grid, axis labels and titles, dashed
 * alarm levels, the two value lines clipped to the plot, and last the state text. SetInputs
 * ignores equal inputs, so repaints follow only real changes.
 */
#include "widgets/CTrendView.h"

#include <QPainter>

namespace zemra {
namespace {

const QColor kTemperatureColour(192, 0, 0);
const QColor kInternalColour(0, 80, 192);
const QColor kLevelColour(224, 128, 0);
const QColor kGridColour(216, 216, 216);

// Light lines across the plot at each temperature tick's y, and down it at each time tick's x.
void DrawGrid(QPainter& p, const TrendGeometry& g) {
  p.setPen(kGridColour);
  for (const TrendTick& t : g.temperatureTicks)
    p.drawLine(QPointF(g.plot.left(), t.at), QPointF(g.plot.right(), t.at));
  for (const TrendTick& t : g.timeTicks)
    p.drawLine(QPointF(t.at, g.plot.top()), QPointF(t.at, g.plot.bottom()));
}

// Temperature labels sit right-aligned against a point 4 px left of the plot, each centred on its
// tick. Internal labels go in a 60 px box right of the plot, time labels in an 80 px box centred
// under their tick, and both titles in the band above the plot.
void DrawAxes(QPainter& p, const TrendGeometry& g, const QFontMetrics& fm) {
  const double h = fm.height();
  p.setPen(kTemperatureColour);
  for (const TrendTick& t : g.temperatureTicks)
    p.drawText(QRectF(0, t.at - h / 2, g.plot.left() - 4, h), Qt::AlignRight | Qt::AlignVCenter,
               t.text);
  p.drawText(QRectF(4, 0, g.plot.width(), g.plot.top()), Qt::AlignLeft | Qt::AlignVCenter,
             g.temperatureTitle);
  p.setPen(kInternalColour);
  for (const TrendTick& t : g.internalTicks)
    p.drawText(QRectF(g.plot.right() + 4, t.at - h / 2, 60, h), Qt::AlignLeft | Qt::AlignVCenter,
               t.text);
  p.drawText(QRectF(g.plot.left(), 0, g.plot.width() + 40, g.plot.top()),
             Qt::AlignRight | Qt::AlignVCenter, g.internalTitle);
  p.setPen(Qt::black);
  for (const TrendTick& t : g.timeTicks)
    p.drawText(QRectF(t.at - 40, g.plot.bottom() + 2, 80, h), Qt::AlignHCenter | Qt::AlignTop,
               t.text);
  p.drawRect(g.plot);
}

// Each level is a dashed line, with its text in a 13 px box that ends just above the line.
void DrawLevels(QPainter& p, const TrendGeometry& g) {
  p.setPen(QPen(kLevelColour, 1, Qt::DashLine));
  for (const TrendTick& level : g.levels) {
    p.drawLine(QPointF(g.plot.left(), level.at), QPointF(g.plot.right(), level.at));
    p.drawText(QRectF(g.plot.left() + 4, level.at - 14, 120, 13), Qt::AlignLeft | Qt::AlignBottom,
               level.text);
  }
}

// A reading alone between two gaps is a dot, not nothing.
void DrawLine(QPainter& p, const QPolygonF& line) {
  if (line.size() == 1) {
    p.drawPoint(line.front());
  } else {
    p.drawPolyline(line);
  }
}

}  // namespace

CTrendView::CTrendView(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  // The filled background, with the Window role set to white, gives the chart a white face
  // whatever the parent's palette.
  setAutoFillBackground(true);
  QPalette surface = palette();
  surface.setColor(QPalette::Window, Qt::white);
  setPalette(surface);
}

void CTrendView::SetInputs(const TrendInputs& inputs) {
  if (inputs == m_inputs) return;
  m_inputs = inputs;
  update();
}

void CTrendView::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  const QRect area = contentsRect();
  const TrendGeometry g = LayOutTrend(m_inputs, area.width(), area.height());
  QPainter p(this);
  // The geometry is in contents coordinates, so the origin is moved to the contents' top left.
  p.translate(area.topLeft());
  QFont font = p.font();
  font.setPointSize(8);
  p.setFont(font);
  DrawGrid(p, g);
  DrawAxes(p, g, p.fontMetrics());
  DrawLevels(p, g);
  // Saved and restored so the clip and antialiasing affect only the value lines.
  p.save();
  p.setClipRect(g.plot);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kInternalColour, 1.5));
  // The internal line is drawn first, so the temperature line lies over it where they cross;
  // TrendLines splits each series at g.breaks.
  for (const QPolygonF& line : TrendLines(g.internal, g.breaks)) DrawLine(p, line);
  p.setPen(QPen(kTemperatureColour, 2));
  for (const QPolygonF& line : TrendLines(g.temperature, g.breaks)) DrawLine(p, line);
  p.restore();
  // The state text goes top right inside the plot, 4 px down and 6 px in from the right edge.
  if (!g.stateText.isEmpty()) {
    p.setPen(Qt::darkGray);
    p.drawText(g.plot.adjusted(0, 4, -6, 0), Qt::AlignRight | Qt::AlignTop, g.stateText);
  }
}

}  // namespace zemra
