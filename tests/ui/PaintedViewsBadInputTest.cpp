// The painted views given what no sound thermometer reports: scales of no width or running
// backwards, readings far off the scale, views of no size. Each draws something bounded, and the
// numbers it shows are still the unit's own.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "PaintedViewInputs.h"

namespace zemra {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Every coordinate within the view grown by 20 pixels on every side: room for what the views
// let reach past their edges (texts up and left, the embossed frame down and right, the high
// span label stepped aside, the gauge's scale left of a view narrower than its margin), and
// nowhere near where an unlimited reading would put it.
void ExpectBounded(const ViewDrawing& d, int width, int height) {
  const int w = std::clamp(width, 0, 1 << 24), h = std::clamp(height, 0, 1 << 24);
  auto inside = [&](int x, int y) {
    EXPECT_GE(x, -20);
    EXPECT_LE(x, w + 20);
    EXPECT_GE(y, -20);
    EXPECT_LE(y, h + 20);
  };
  auto rect = [&](const ViewRect& r) {
    inside(r.left, r.top);
    inside(r.right, r.bottom);
  };
  for (const ViewFrame& f : d.frames) rect(f.rect);
  for (const ViewBox& b : d.boxes) {
    rect(b.rect);
    EXPECT_GE(b.rect.Width(), 0);
    EXPECT_GE(b.rect.Height(), 0);
  }
  for (const ViewMark& m : d.marks) {
    inside(m.from.x(), m.from.y());
    inside(m.to.x(), m.to.y());
  }
  for (const ViewText& t : d.texts) rect(t.rect);
}

bool Shows(const ViewDrawing& d, const QString& text) {
  for (const ViewText& t : d.texts)
    if (t.text == text) return true;
  return false;
}

struct BadBar {
  const char* what;
  std::function<void(BarInputs&)> change;
  const char16_t* shown;  // the value text, or null when it does not matter
};

const BadBar kBadBars[] = {
    {"a range of no width, at its value", [](BarInputs& in) { in.rangeLow = in.rangeHigh = 500; },
     u"500.0\u00B0C"},
    {"a range of no width, above it",
     [](BarInputs& in) {
       in.rangeLow = in.rangeHigh = 400;
       in.outputLow = in.outputHigh = 400;
     },
     nullptr},
    {"a range of no width, below it", [](BarInputs& in) { in.rangeLow = in.rangeHigh = 600; },
     nullptr},
    {"a reading of 2^31", [](BarInputs& in) { in.temperature = 2147483648.0; },
     u"2147483648.0\u00B0C"},
    {"a reading of -2^31", [](BarInputs& in) { in.temperature = -2147483648.0; },
     u"-2147483648.0\u00B0C"},
    {"a reading of 1e300", [](BarInputs& in) { in.temperature = 1e300; }, nullptr},
    {"an infinite reading", [](BarInputs& in) { in.temperature = kInf; }, nullptr},
    {"a reading of minus infinity", [](BarInputs& in) { in.temperature = -kInf; }, nullptr},
    {"a reading that is no number", [](BarInputs& in) { in.temperature = std::nan(""); }, nullptr},
    {"the range's high end below its low end",
     [](BarInputs& in) {
       in.rangeLow = 1000;
       in.rangeHigh = 0;
     },
     u"500.0\u00B0C"},
    {"the span's low end above its high end",
     [](BarInputs& in) {
       in.outputLow = 800;
       in.outputHigh = 200;
     },
     nullptr},
    {"the widest range and span an int holds",
     [](BarInputs& in) {
       in.rangeLow = in.outputLow = INT_MIN;
       in.rangeHigh = in.outputHigh = INT_MAX;
     },
     nullptr},
    {"a range of one degree and a span far outside it",
     [](BarInputs& in) {
       in.rangeLow = 0;
       in.rangeHigh = 1;
       in.outputLow = INT_MIN;
       in.outputHigh = INT_MAX;
       in.temperature = 1e18;
     },
     nullptr},
    {"disconnected on a range of no width",
     [](BarInputs& in) {
       in.connected = false;
       in.rangeLow = in.rangeHigh = 0;
     },
     u"Not connected"},
};

struct BadGauge {
  const char* what;
  std::function<void(GaugeInputs&)> change;
  const char16_t* shown;
};

const BadGauge kBadGauges[] = {
    {"a scale of no width", [](GaugeInputs& in) { in.gaugeLow = in.gaugeHigh = 50; }, u"25\u00B0C"},
    {"a scale of no width at the reading",
     [](GaugeInputs& in) { in.gaugeLow = in.gaugeHigh = in.internalTemperature; }, nullptr},
    {"a reading of -2^31", [](GaugeInputs& in) { in.internalTemperature = INT_MIN; },
     u"-2147483648\u00B0C"},
    {"a reading of 2^31 - 1", [](GaugeInputs& in) { in.internalTemperature = INT_MAX; },
     u"2147483647\u00B0C"},
    {"the widest scale an int holds",
     [](GaugeInputs& in) {
       in.gaugeLow = INT_MIN;
       in.gaugeHigh = INT_MAX;
       in.internalTemperature = INT_MAX;
     },
     nullptr},
    {"a scale running backwards",
     [](GaugeInputs& in) {
       in.gaugeLow = 125;
       in.gaugeHigh = 0;
       in.internalTemperature = 100;
     },
     u"100\u00B0C"},
    {"disconnected on a scale of no width",
     [](GaugeInputs& in) {
       in.connected = false;
       in.gaugeLow = in.gaugeHigh = 0;
     },
     nullptr},
};

const std::pair<int, int> kSizes[] = {
    {300, 120}, {0, 0}, {1, 1}, {5, 3}, {9, 200}, {-20, -5}, {16777215, 16777215}};

TEST(PaintedViewLayout, theBarDrawsSomethingBoundedWhateverItIsGiven) {
  for (const BadBar& c : kBadBars) {
    for (const auto& [w, h] : kSizes) {
      SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(w) + " x " + std::to_string(h));
      const ViewDrawing d = LayOutTemperatureBar(Bar(c.change), w, h);
      ExpectBounded(d, w, h);
      if (c.shown) {
        EXPECT_TRUE(Shows(d, QString::fromUtf16(c.shown)));
      }
    }
  }
}

TEST(PaintedViewLayout, theGaugeDrawsSomethingBoundedWhateverItIsGiven) {
  for (const BadGauge& c : kBadGauges) {
    for (const auto& [w, h] : kSizes) {
      SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(w) + " x " + std::to_string(h));
      const ViewDrawing d = LayOutInternalGauge(Gauge(c.change), w, h);
      ExpectBounded(d, w, h);
      if (c.shown) {
        EXPECT_TRUE(Shows(d, QString::fromUtf16(c.shown)));
      }
    }
  }
}

// The scale's ends may be wild; its labels are the unit's own numbers all the same.
TEST(PaintedViewLayout, wildScalesKeepTheirOwnNumbersAsLabels) {
  const ViewDrawing bar = LayOutTemperatureBar(Bar([](BarInputs& in) {
                                                 in.rangeLow = INT_MIN;
                                                 in.rangeHigh = INT_MAX;
                                               }),
                                               300, 120);
  EXPECT_TRUE(Shows(bar, QStringLiteral("-2147483648")));
  EXPECT_TRUE(Shows(bar, QStringLiteral("2147483647")));
  const ViewDrawing gauge = LayOutInternalGauge(Gauge([](GaugeInputs& in) {
                                                  in.gaugeLow = INT_MIN;
                                                  in.gaugeHigh = INT_MAX;
                                                }),
                                                120, 170);
  EXPECT_TRUE(Shows(gauge, QStringLiteral("-2147483648")));
  EXPECT_TRUE(Shows(gauge, QStringLiteral("2147483647")));
}

}  // namespace
}  // namespace zemra
