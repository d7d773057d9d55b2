#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <Qt>
#include <vector>

namespace zemra {

// A rectangle by its four edges, as the painted views compute them: left and top are inside,
// right and bottom are the first pixels outside.
struct ViewRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  ViewRect Moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  ViewRect Shrunk(int by) const { return {left + by, top + by, right - by, bottom - by}; }
  bool operator==(const ViewRect&) const = default;
};

// A one-pixel outline just inside `rect`.
struct ViewFrame {
  ViewRect rect;
  QColor colour;
};

// `rect` filled with `fill`, its one-pixel edge in `outline`; a box of no width or height draws
// nothing.
struct ViewBox {
  ViewRect rect;
  QColor fill;
  QColor outline;
};

// A one-pixel line from `from` towards `to`, the end point left out. Marks run across or down.
struct ViewMark {
  QPoint from;
  QPoint to;
  QColor colour;
};

// One line of text with a transparent background, not clipped to `rect`: placed in it by
// `alignment` (Qt::AlignHCenter | Qt::AlignTop: centred from the top; Qt::AlignLeft or
// Qt::AlignRight with Qt::AlignBottom: in a bottom corner).
struct ViewText {
  ViewRect rect;
  Qt::Alignment alignment;
  int pointSize = 8;
  QColor colour;
  QString text;
};

// Everything one view draws, drawn in this order: frames, boxes, marks, texts, each list in its
// own order (later items cover earlier ones).
struct ViewDrawing {
  std::vector<ViewFrame> frames;
  std::vector<ViewBox> boxes;
  std::vector<ViewMark> marks;
  std::vector<ViewText> texts;
};

// `value` limited to [lowest, highest] and then truncated toward zero; not a number gives
// `lowest`. Every position the views compute from a temperature goes through here, so no
// reading, however wild, reaches an int conversion out of range.
int TruncLimited(double value, int lowest, int highest);

}  // namespace zemra
