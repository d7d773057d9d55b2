#include "widgets/InternalGaugeLayout.h"

#include <algorithm>
#include <climits>

#include "widgets/Latin1.h"

namespace zemra {
namespace {

constexpr int kLargestSide = 1 << 24;
constexpr Qt::Alignment kCentred = Qt::AlignHCenter | Qt::AlignTop;

struct GaugeScale {
  double low, high, span;
  double value;  // the internal temperature, limited to the scale
};

GaugeScale MakeScale(const GaugeInputs& in) {
  GaugeScale s;
  s.low = in.gaugeLow;
  s.high = in.gaugeHigh;
  s.span = s.high - s.low;
  s.value =
      std::clamp(double(in.internalTemperature), std::min(s.low, s.high), std::max(s.low, s.high));
  return s;
}

// Strict comparisons: a value exactly on a boundary belongs to the zone below it.
QColor ZoneColour(const ViewPalette& p, const GaugeScale& s) {
  if (s.value > s.low + kGaugeAlarmFrom * s.span) return p.gaugeAlarm;
  if (s.value > s.low + kGaugeWarningFrom * s.span) return p.gaugeWarning;
  if (s.value > s.low + kGaugeNormalFrom * s.span) return p.gaugeNormal;
  return p.gaugeLow;
}

// A zone boundary, rounded to the nearest degree, as its label shows it.
int BoundaryLabel(const GaugeScale& s, double fraction) {
  return TruncLimited(s.low + fraction * s.span + 0.5, INT_MIN, INT_MAX);
}

void LayOutColumn(const GaugeInputs& in, const GaugeScale& s, const ViewRect& inner,
                  ViewDrawing& d) {
  const int g = inner.Height();
  // A scale of no width has no positions: its one value sits at the bottom, the column empty.
  const double drop = s.span == 0 ? g : (s.high - s.value) * g / s.span;
  ViewRect column = inner;
  column.top = inner.top + TruncLimited(drop, 0, std::max(g, 0));
  column.bottom = std::max(column.bottom, column.top);
  column.right = std::max(column.right, column.left);
  d.boxes.push_back({column, ZoneColour(in.palette, s), in.palette.bar});
  for (double fraction : {kGaugeAlarmFrom, kGaugeWarningFrom, kGaugeNormalFrom}) {
    const int y = TruncLimited(inner.bottom - fraction * g, INT_MIN, INT_MAX);
    d.marks.push_back({{inner.left, y}, {inner.right, y}, in.palette.shadow});
  }
}

// The scale's labels left of the column and the caption under it, placed from `s`, which the
// embossed pass moves; their right edge stays at the column's.
void LayOutLabels(const GaugeScale& scale, const ViewRect& s, const ViewRect& inner,
                  const QString& caption, const QColor& colour, ViewDrawing& d) {
  const int g = inner.Height();
  const std::pair<int, int> labels[] = {
      {s.top, int(scale.high)},
      {s.top + int(0.44 * g) - 5, BoundaryLabel(scale, kGaugeAlarmFrom)},
      {s.top + int(0.52 * g) + 5, BoundaryLabel(scale, kGaugeWarningFrom)},
      {s.top + int(0.96 * g) - 5, BoundaryLabel(scale, kGaugeNormalFrom)},
      {s.top + g + 2, int(scale.low)},
  };
  for (const auto& [top, value] : labels)
    d.texts.push_back({{s.left, top, inner.left, s.bottom},
                       kCentred,
                       kGaugeLabelPoints,
                       colour,
                       QString::number(value)});
  const ViewRect under{s.left, inner.bottom + (s.bottom - inner.bottom) / 3, s.right, s.bottom};
  d.texts.push_back({under, kCentred, kGaugeLabelPoints, colour, caption});
}

}  // namespace

ViewDrawing LayOutInternalGauge(const GaugeInputs& in, int width, int height) {
  const int wide = std::clamp(width, 0, kLargestSide);
  const int h = std::clamp(height, 0, kLargestSide);
  ViewRect s{0, 0, wide - 10, h};
  const int w = wide - 10;
  ViewRect v{wide / 2 + 20, h / 3, wide, h};
  const ViewRect g{w / 3, int(h * 0.05), (wide - 10) - w * 2 / 5, h - int(h * 0.2)};

  ViewDrawing d;
  if (!in.connected) d.frames.push_back({g.Moved(1, 1), in.palette.highlight});
  d.frames.push_back({g, in.palette.shadow});
  const ViewRect inner = g.Shrunk(1);
  const GaugeScale scale = MakeScale(in);
  LayOutColumn(in, scale, inner, d);

  // Disconnected, the labels are embossed: a light copy, then the dark one up and left of it.
  if (!in.connected) {
    LayOutLabels(scale, s, inner, in.caption, in.palette.highlight, d);
    s = s.Moved(-1, -1);
    v = v.Moved(-1, -1);
  }
  LayOutLabels(scale, s, inner, in.caption, in.palette.shadow, d);
  if (in.connected)
    d.texts.push_back({v, kCentred, kGaugeValuePoints, in.palette.shadow,
                       QString::number(in.internalTemperature) + FromLatin1(in.unitText)});
  return d;
}

}  // namespace zemra
