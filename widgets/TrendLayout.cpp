#include "widgets/TrendLayout.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace zemra {
namespace {

// Room around the plot for the axis labels and titles, in pixels.
constexpr double kLeftRoom = 52, kRightRoom = 44, kTopRoom = 18, kBottomRoom = 20;
constexpr int kValueTicks = 5;
constexpr double kTickRoom = 20;        // pixels a value mark's label needs
constexpr double kLevelLabelRoom = 12;  // pixels between two levels' labels

double Clamp(double value, double low, double high) {
  return std::clamp(value, std::min(low, high), std::max(low, high));
}

// The y of `value` on an axis from `low` (plot bottom) to `high` (plot top), kept in the plot so
// a reading beyond the scale runs along its edge instead of leaving the chart.
double AxisY(const QRectF& plot, double value, double low, double high) {
  const double fraction = (value - low) / (high - low);
  return Clamp(plot.bottom() - fraction * plot.height(), plot.top(), plot.bottom());
}

std::vector<TrendTick> ValueTicks(const QRectF& plot, double low, double high) {
  std::vector<TrendTick> ticks;
  // A short chart has fewer marks, so their labels do not run into each other.
  const int marks = std::clamp(static_cast<int>(plot.height() / kTickRoom), 1, kValueTicks);
  const double step = NiceStep(high - low, marks);
  for (double v = std::ceil(low / step) * step; v <= high + step * 1e-9; v += step)
    ticks.push_back({AxisY(plot, v, low, high), QString::number(v, 'g', 6)});
  return ticks;
}

std::vector<TrendTick> TimeTicks(const QRectF& plot, std::int64_t start, std::int64_t span) {
  const std::int64_t step = TimeStep(span);
  // Marks fall on whole local minutes and hours, as a clock shows them.
  const std::int64_t offset =
      std::int64_t{QDateTime::fromMSecsSinceEpoch(start).offsetFromUtc()} * 1000;
  std::int64_t t = ((start + offset + step - 1) / step) * step - offset;
  std::vector<TrendTick> ticks;
  const QString format = step < 60'000 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm");
  for (; t <= start + span; t += step) {
    const double x = plot.left() + double(t - start) / double(span) * plot.width();
    ticks.push_back({x, QDateTime::fromMSecsSinceEpoch(t).toString(format)});
  }
  return ticks;
}

}  // namespace

double NiceStep(double span, int maxTicks) {
  if (!(span > 0) || maxTicks < 1) return 1.0;
  const double raw = span / maxTicks;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  for (double factor : {1.0, 2.0, 5.0})
    if (factor * magnitude >= raw) return factor * magnitude;
  return 10.0 * magnitude;
}

std::int64_t TimeStep(std::int64_t spanMsecs) {
  constexpr std::int64_t kSteps[] = {5'000,   10'000,  15'000,  30'000,  60'000,    120'000,
                                     180'000, 300'000, 600'000, 900'000, 1'800'000, 3'600'000};
  for (std::int64_t step : kSteps)
    if (spanMsecs / step <= 6) return step;
  return kSteps[std::size(kSteps) - 1];
}

std::vector<QPolygonF> TrendLines(const QPolygonF& line, const std::vector<qsizetype>& breaks) {
  std::vector<QPolygonF> lines;
  qsizetype from = 0;
  for (qsizetype to : breaks) {
    if (to > from && to <= line.size()) lines.push_back(line.mid(from, to - from));
    from = std::max(from, to);
  }
  if (from < line.size()) lines.push_back(line.mid(from));
  return lines;
}

TrendGeometry LayOutTrend(const TrendInputs& in, int width, int height) {
  TrendGeometry g;
  g.plot = QRectF(kLeftRoom, kTopRoom, std::max(1.0, width - kLeftRoom - kRightRoom),
                  std::max(1.0, height - kTopRoom - kBottomRoom));
  const double high = in.high > in.low ? in.high : in.low + 1;
  const double internalHigh =
      in.internalHigh > in.internalLow ? in.internalHigh : in.internalLow + 1;
  const std::int64_t span = std::max<std::int64_t>(in.spanMsecs, 1000);
  const std::int64_t start = in.endMsecs - span;
  for (const TrendSample& s : in.samples) {
    if (s.msecs < start || s.msecs > in.endMsecs) continue;
    const double x = g.plot.left() + double(s.msecs - start) / double(span) * g.plot.width();
    if (s.startsLine && !g.temperature.isEmpty()) g.breaks.push_back(g.temperature.size());
    g.temperature << QPointF(x, AxisY(g.plot, s.temperature, in.low, high));
    g.internal << QPointF(x, AxisY(g.plot, s.internal, in.internalLow, internalHigh));
  }
  g.temperatureTicks = ValueTicks(g.plot, in.low, high);
  g.internalTicks = ValueTicks(g.plot, in.internalLow, internalHigh);
  g.timeTicks = TimeTicks(g.plot, start, span);
  for (const TrendLevel& level : in.levels) {
    if (level.value < in.low || level.value > high) continue;
    const double y = AxisY(g.plot, level.value, in.low, high);
    // Levels that share a line share its label too, rather than print over each other.
    auto same = std::find_if(g.levels.begin(), g.levels.end(), [y](const TrendTick& t) {
      return std::abs(t.at - y) < kLevelLabelRoom;
    });
    if (same != g.levels.end()) {
      same->text += QStringLiteral(", ") + level.name;
    } else {
      g.levels.push_back({y, level.name});
    }
  }
  const QString unit = QString::fromLatin1(in.unitText.data(), qsizetype(in.unitText.size()));
  g.temperatureTitle =
      unit.isEmpty() ? QStringLiteral("Temperature") : QStringLiteral("Temperature (%1)").arg(unit);
  g.internalTitle =
      unit.isEmpty() ? QStringLiteral("Internal") : QStringLiteral("Internal (%1)").arg(unit);
  if (in.paused) g.stateText = QStringLiteral("Paused");
  return g;
}

}  // namespace zemra
