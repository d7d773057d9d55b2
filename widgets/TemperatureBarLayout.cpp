#include "widgets/TemperatureBarLayout.h"

#include <algorithm>

#include "widgets/Latin1.h"
#include "widgets/SpinStepping.h"

namespace zemra {
namespace {

// Views are never larger than this; it keeps every product of a size in an int.
constexpr int kLargestSide = 1 << 24;

constexpr Qt::Alignment kCentred = Qt::AlignHCenter | Qt::AlignTop;

// Where temperature `t` falls on a scale from `low` (x = 0) to `high` (x = width), truncated
// toward zero and kept within the view. A scale of no width puts everything up to its one value
// at its start and everything above at its end; a scale running backwards (high below low)
// stays backwards, as its end labels say.
int ScaleX(double t, std::int32_t low, std::int32_t high, int width) {
  const double span = double(high) - double(low);
  const double offset = t - double(low);
  const double x = span == 0 ? (offset > 0 ? width : 0) : offset * width / span;
  return TruncLimited(x, 0, width);
}

// A box of negative extent is one of no extent: it draws nothing, as it would not draw at all
// had the scale been sound.
ViewBox MakeBox(ViewRect rect, const QColor& colour) {
  rect.right = std::max(rect.right, rect.left);
  rect.bottom = std::max(rect.bottom, rect.top);
  return {rect, colour, colour};
}

struct BarScale {
  ViewRect inner;  // the bar's frame less its edge
  int height;      // the frame's height
  int xv, xl, xh;  // the temperature, the output span's low and high end
};

BarScale LayOutFrame(const BarInputs& in, int w, int h, ViewDrawing& d) {
  const ViewRect r{0, h * 2 / 5, w, h - h / 6};
  if (!in.connected) d.frames.push_back({r.Moved(1, 1), in.palette.highlight});
  d.frames.push_back({r, in.palette.shadow});
  BarScale s;
  s.inner = r.Shrunk(1);
  s.height = r.Height();
  const ViewRect& ri = s.inner;
  // max(min(..)) rather than std::clamp: a view narrower than its frame has left past right.
  s.xv =
      std::max(ri.left, std::min(ScaleX(in.temperature, in.rangeLow, in.rangeHigh, w), ri.right));
  s.xl = ScaleX(in.outputLow, in.rangeLow, in.rangeHigh, w);
  s.xh = std::min(ScaleX(in.outputHigh, in.rangeLow, in.rangeHigh, w), ri.right);
  return s;
}

void LayOutBand(const BarInputs& in, const BarScale& s, ViewDrawing& d) {
  const int top = s.inner.top + s.height / 3;
  const int bottom = s.inner.bottom - s.height / 3;
  d.boxes.push_back(MakeBox({1, top, std::min(s.xl, s.xv), bottom}, in.palette.bar));
  if (s.xv > s.xl)
    d.boxes.push_back(MakeBox({s.xl, top, std::min(s.xv, s.xh), bottom}, in.palette.outputSpan));
  if (s.xv > s.xh) d.boxes.push_back(MakeBox({s.xh, top, s.xv, bottom}, in.palette.bar));
}

void LayOutSpanMarks(const BarInputs& in, const BarScale& s, ViewDrawing& d) {
  const int top = s.inner.top, bottom = s.inner.bottom;
  for (int x : {s.xl, s.xh}) d.marks.push_back({{x, top}, {x, bottom}, in.palette.shadow});
  if (!in.connected)
    for (int x : {s.xl + 1, s.xh + 1})
      d.marks.push_back({{x, top}, {x, bottom}, in.palette.highlight});
}

void LayOutSpanLabels(const BarInputs& in, const BarScale& s, ViewDrawing& d) {
  const QString lowText = in.output4to20 ? QStringLiteral("4mA") : QStringLiteral("0mA");
  const QString highText = QStringLiteral("20mA");
  const int y = s.inner.bottom + 2;
  ViewRect low{s.xl, y, s.xl + 1, y + 1};
  ViewRect high{s.xh - 1, y, s.xh, y + 1};
  // Labels closer than their own width: the high one steps aside to the right.
  if ((low.left + low.right) / 2 > (high.left + high.right) / 2 - 24) high = high.Moved(18, 0);
  if (!in.connected) {
    d.texts.push_back({low, kCentred, kBarLabelPoints, in.palette.highlight, lowText});
    d.texts.push_back({high, kCentred, kBarLabelPoints, in.palette.highlight, highText});
    low = low.Moved(-1, -1);
    high = high.Moved(-1, -1);
  }
  d.texts.push_back({low, kCentred, kBarLabelPoints, in.palette.shadow, lowText});
  d.texts.push_back({high, kCentred, kBarLabelPoints, in.palette.shadow, highText});
}

// The range labels and the value text share the area above the bar. While disconnected each
// embossed label leaves that area one pixel further up and left, and the value text is drawn
// where the labels left it.
void LayOutTexts(const BarInputs& in, const BarScale& s, int w, ViewDrawing& d) {
  ViewRect t{0, 0, w, s.inner.top - 2};
  const std::pair<Qt::Alignment, QString> ends[] = {
      {Qt::AlignLeft | Qt::AlignBottom, QString::number(in.rangeLow)},
      {Qt::AlignRight | Qt::AlignBottom, QString::number(in.rangeHigh)},
  };
  for (const auto& [alignment, text] : ends) {
    if (!in.connected) {
      d.texts.push_back({t, alignment, kBarLabelPoints, in.palette.highlight, text});
      t = t.Moved(-1, -1);
    }
    d.texts.push_back({t, alignment, kBarLabelPoints, in.palette.shadow, text});
  }
  const QString value = BarValueText(in);
  if (in.connected) {
    d.texts.push_back({t, kCentred, kBarValuePoints, in.palette.shadow, value});
    return;
  }
  // Engraved: a light copy, a dark one up and left of it, and the face between them.
  d.texts.push_back({t, kCentred, kBarValuePoints, in.palette.highlight, value});
  t = t.Moved(-2, -2);
  d.texts.push_back({t, kCentred, kBarValuePoints, in.palette.shadow, value});
  t = t.Moved(1, 1);
  d.texts.push_back({t, kCentred, kBarValuePoints, in.palette.face, value});
}

}  // namespace

QString BarValueText(const BarInputs& in) {
  if (!in.connected) return in.connecting ? in.connectingText : in.notConnectedText;
  if (in.overRange) return QStringLiteral("^^^^");
  if (in.underRange) return QStringLiteral("vvvv");
  return QString::fromStdString(FormatFixed(in.temperature, 1)) + FromLatin1(in.unitText);
}

ViewDrawing LayOutTemperatureBar(const BarInputs& in, int width, int height) {
  const int w = std::clamp(width, 0, kLargestSide);
  const int h = std::clamp(height, 0, kLargestSide);
  ViewDrawing d;
  const BarScale scale = LayOutFrame(in, w, h, d);
  LayOutBand(in, scale, d);
  LayOutSpanMarks(in, scale, d);
  LayOutSpanLabels(in, scale, d);
  LayOutTexts(in, scale, w, d);
  return d;
}

}  // namespace zemra
