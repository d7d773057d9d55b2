/*
 * Renders a ViewDrawing onto a QPainter in four passes (frames, boxes, marks, texts), so later
 * lists cover earlier ones. Outlines and straight marks are filled rectangles; only a mark that is
 * neither across nor down uses a pen stroke. DrawView saves and restores the painter, because the
 * helpers change its pen and font. Rectangles with no width or height are skipped before anything
 * is filled.
 */
#include "widgets/ViewPainter.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace zemra {
namespace {

QRect ToQRect(const ViewRect& r) {
  return QRect(r.left, r.top, r.Width(), r.Height());
}

bool IsEmpty(const ViewRect& r) {
  return r.Width() <= 0 || r.Height() <= 0;
}

// Filled rectangles rather than pen strokes: a one-pixel edge is then exactly one logical pixel
// wide at every scale, with no half-pixel smearing.
void DrawOutline(QPainter& p, const ViewRect& r, const QColor& colour) {
  const int w = r.Width(), h = r.Height();
  p.fillRect(r.left, r.top, w, 1, colour);
  p.fillRect(r.left, r.bottom - 1, w, 1, colour);
  p.fillRect(r.left, r.top, 1, h, colour);
  p.fillRect(r.right - 1, r.top, 1, h, colour);
}

void DrawMark(QPainter& p, const ViewMark& m) {
  const QPoint& a = m.from;
  const QPoint& b = m.to;
  if (a.x() == b.x()) {
    // The end point is left out, whichever way the mark runs.
    const int top = a.y() <= b.y() ? a.y() : b.y() + 1;
    p.fillRect(a.x(), top, 1, std::abs(b.y() - a.y()), m.colour);
  } else if (a.y() == b.y()) {
    // From (10,5) to (4,5): left is 5, width 6, so x 5 to 10 fill and 4 is left out.
    const int left = a.x() <= b.x() ? a.x() : b.x() + 1;
    p.fillRect(left, a.y(), std::abs(b.x() - a.x()), 1, m.colour);
  } else {
    p.setPen(m.colour);
    p.drawLine(a, b);
  }
}

void DrawText(QPainter& p, const ViewText& t, const QFont& base) {
  if (t.text.isEmpty()) return;
  QFont font = base;
  font.setPointSize(t.pointSize);
  p.setFont(font);
  const QFontMetrics metrics = p.fontMetrics();
  const int width = metrics.horizontalAdvance(t.text);
  int x = t.rect.left;
  if (t.alignment & Qt::AlignHCenter)
    x = t.rect.left + (t.rect.Width() - width) / 2;
  else if (t.alignment & Qt::AlignRight)
    x = t.rect.right - width;
  // Top of the text line; the baseline below adds the ascent to it.
  const int top = t.alignment & Qt::AlignBottom ? t.rect.bottom - metrics.height() : t.rect.top;
  p.setPen(t.colour);
  p.drawText(QPoint(x, top + metrics.ascent()), t.text);
}

}  // namespace

void DrawView(QPainter& painter, const ViewDrawing& drawing, const QFont& font) {
  painter.save();
  for (const ViewFrame& f : drawing.frames)
    if (!IsEmpty(f.rect)) DrawOutline(painter, f.rect, f.colour);
  for (const ViewBox& b : drawing.boxes) {
    if (IsEmpty(b.rect)) continue;
    painter.fillRect(ToQRect(b.rect), b.fill);
    // The outline is filled over the box's own outer pixels, after the fill.
    DrawOutline(painter, b.rect, b.outline);
  }
  for (const ViewMark& m : drawing.marks) DrawMark(painter, m);
  for (const ViewText& t : drawing.texts) DrawText(painter, t, font);
  painter.restore();
}

}  // namespace zemra
