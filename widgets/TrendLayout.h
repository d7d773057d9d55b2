#pragma once

#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "widgets/TrendStore.h"

namespace zemra {

// A level drawn across the chart on the temperature axis (an alarm level).
struct TrendLevel {
  QString name;
  double value = 0.0;

  bool operator==(const TrendLevel&) const = default;
};

// What the trend chart shows: the samples of the span that ends at `endMsecs`, the temperature
// on the thermometer's range at the left, the internal temperature on the gauge's range at the
// right, both in the display unit.
struct TrendInputs {
  std::vector<TrendSample> samples;  // oldest first
  std::int64_t endMsecs = 0;
  std::int64_t spanMsecs = 60'000;
  double low = 0.0, high = 500.0;
  double internalLow = 0.0, internalHigh = 125.0;
  std::vector<TrendLevel> levels;
  std::string unitText;  // Latin-1 bytes: the degree sign (0xB0), C or F
  bool paused = false;

  bool operator==(const TrendInputs&) const = default;
};

// A mark on an axis: its pixel position along the axis and its label.
struct TrendTick {
  double at = 0.0;
  QString text;
};

// The chart laid out in a view of given size, (0, 0) at its top left.
struct TrendGeometry {
  QRectF plot;  // where the lines are drawn; they are clipped to it
  QPolygonF temperature, internal;
  // Where a line starts afresh: the indices of the points not joined to the one before them,
  // because no reading came between the two.
  std::vector<qsizetype> breaks;
  std::vector<TrendTick> temperatureTicks, internalTicks;  // y positions
  std::vector<TrendTick> timeTicks;                        // x positions
  std::vector<TrendTick> levels;                           // y positions, named
  QString temperatureTitle, internalTitle, stateText;
};

TrendGeometry LayOutTrend(const TrendInputs& inputs, int width, int height);
// The runs of `line` between its breaks, each drawn as one polyline.
std::vector<QPolygonF> TrendLines(const QPolygonF& line, const std::vector<qsizetype>& breaks);

// A step of 1, 2 or 5 times a power of ten that cuts `span` into at most `maxTicks` steps.
double NiceStep(double span, int maxTicks);
// The step between the time marks of a span, in milliseconds: at most six marks.
std::int64_t TimeStep(std::int64_t spanMsecs);

}  // namespace zemra
