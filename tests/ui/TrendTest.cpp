// The trend's ring of samples and the chart's geometry, without a window.
#include <gtest/gtest.h>

#include <QDateTime>

#include "widgets/TrendLayout.h"
#include "widgets/TrendStore.h"

namespace zemra {
namespace {

// Sizes a day and an hour of polling in the store tests below.
constexpr std::int64_t kPollMsecs = 2000;
constexpr std::int64_t kStart = 1'765'000'000'000;  // a fixed, made-up clock

TEST(TrendStore, aDayOfPollsKeepsTheCapacityAndOnlyTheNewestSamples) {
  TrendStore store;
  const std::size_t capacity = store.Capacity();
  const long polls = 24L * 60 * 60 * 1000 / kPollMsecs;  // 43200
  // The day must overflow the ring, or the test would not check that old samples are dropped.
  ASSERT_GT(static_cast<std::size_t>(polls), capacity);
  // The temperature equals the poll index, so each kept sample's position can be checked from its
  // value.
  for (long i = 0; i < polls; ++i) store.Add({kStart + i * kPollMsecs, double(i), double(i % 100)});
  EXPECT_EQ(store.Capacity(), capacity);
  ASSERT_EQ(store.Size(), capacity);
  // The oldest are gone; what is kept is the newest, oldest first, without a gap.
  const long firstKept = polls - static_cast<long>(capacity);
  for (std::size_t i = 0; i < store.Size(); ++i) {
    ASSERT_EQ(store.At(i).temperature, double(firstKept + static_cast<long>(i))) << i;
    ASSERT_EQ(store.At(i).msecs, kStart + (firstKept + static_cast<long>(i)) * kPollMsecs);
  }
  EXPECT_EQ(store.Newest().temperature, double(polls - 1));
}

TEST(TrendStore, theLongestSpanAtThePollPeriodFits) {
  // An hour at one sample every 2000 ms is 1800 samples, which must fit in the ring.
  EXPECT_GE(TrendStore().Capacity(), std::size_t(60 * 60 * 1000 / kPollMsecs));
}

TEST(TrendStore, sinceGivesTheSamplesOfASpanInOrderAcrossTheRingsWrap) {
  // With capacity 8, adding 13 samples leaves samples 5 to 12 in the ring, after it has wrapped
  // once.
  TrendStore store(8);
  for (int i = 0; i < 13; ++i) store.Add({kStart + i * 1000, double(i), 0});
  // Since includes a sample at exactly the given time, so it returns samples 9, 10, 11 and 12:
  // four of them.
  const std::vector<TrendSample> last = store.Since(kStart + 9 * 1000);
  ASSERT_EQ(last.size(), 4u);
  for (std::size_t i = 0; i < last.size(); ++i) EXPECT_EQ(last[i].temperature, 9.0 + i);
  EXPECT_EQ(store.Since(0).size(), 8u);
  // A time later than the newest sample gives an empty result, not an error.
  EXPECT_TRUE(store.Since(kStart + 100'000).empty());
  store.Clear();
  EXPECT_TRUE(store.Empty());
  // Clear empties the ring but keeps its capacity.
  EXPECT_EQ(store.Capacity(), 8u);
}

TEST(TrendStore, convertingTheUnitChangesBothTemperaturesOfEverySample) {
  TrendStore store(4);
  // Capacity 4 keeps samples 2 to 5, so At(0) holds a temperature of 200 and an internal of 22.
  for (int i = 0; i < 6; ++i) store.Add({kStart + i, 100.0 * i, 20.0 + i});
  store.ConvertValues([](double c) { return c * 9 / 5 + 32; });
  // 200 * 9 / 5 + 32 = 392, which shows the oldest kept sample was converted.
  EXPECT_EQ(store.At(0).temperature, 200.0 * 9 / 5 + 32);
  EXPECT_EQ(store.At(0).internal, 22.0 * 9 / 5 + 32);
  EXPECT_EQ(store.Newest().temperature, 500.0 * 9 / 5 + 32);
}

TEST(TrendLayout, aShortChartHasFewerValueMarksWhoseLabelsKeepApart) {
  TrendInputs in;
  in.low = 0;
  in.high = 1000;
  for (int height : {80, 100, 140, 200}) {
    const TrendGeometry g = LayOutTrend(in, 600, height);
    ASSERT_GE(g.temperatureTicks.size(), 2u) << height;
    for (std::size_t i = 1; i < g.temperatureTicks.size(); ++i)
      EXPECT_GE(std::abs(g.temperatureTicks[i].at - g.temperatureTicks[i - 1].at), 14.0) << height;
  }
}

TEST(TrendLayout, linesBreakWhereNoReadingCame) {
  TrendInputs in;
  in.spanMsecs = 60'000;
  in.endMsecs = kStart + 60'000;
  // Readings, a 40 s outage, readings again, a lone reading between two gaps, and the last.
  const std::vector<std::pair<int, bool>> polls = {{0, false},  {2, false}, {4, false}, {44, true},
                                                   {46, false}, {52, true}, {58, true}};
  for (const auto& [second, starts] : polls)
    in.samples.push_back({kStart + second * 1000, 100.0, 30.0, starts});
  const TrendGeometry g = LayOutTrend(in, 600, 200);
  ASSERT_EQ(g.temperature.size(), 7);
  // The breaks are the indices of the samples flagged as starting a line: seconds 44, 52 and 58.
  EXPECT_EQ(g.breaks, (std::vector<qsizetype>{3, 5, 6}));
  const std::vector<QPolygonF> lines = TrendLines(g.temperature, g.breaks);
  // Splitting at 3, 5 and 6 gives the groups [0..2], [3, 4], [5] and [6].
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].size(), 3);
  EXPECT_EQ(lines[1].size(), 2);
  EXPECT_EQ(lines[2].size(), 1);  // drawn as a dot
  EXPECT_EQ(lines[3].size(), 1);
  EXPECT_EQ(lines[1].front(), g.temperature[3]);
  // The first sample of the span starts a line of its own whatever it says: nothing joins it
  // to what went before the span.
  in.samples.front().startsLine = true;
  EXPECT_EQ(LayOutTrend(in, 600, 200).breaks, (std::vector<qsizetype>{3, 5, 6}));
  // With no breaks, all the points form a single line.
  EXPECT_EQ(TrendLines(g.temperature, {}).size(), 1u);
}

TEST(TrendLayout, samplesOfTheSpanAreDrawnLeftToRightWithinThePlot) {
  TrendInputs in;
  in.spanMsecs = 60'000;
  in.endMsecs = kStart + 60'000;
  in.low = 0;
  in.high = 1000;
  // One before the span, thirty in it, one beyond the scale at either end.
  for (int i = -1; i < 30; ++i) in.samples.push_back({kStart + i * 2000, 100.0 + 10 * i, 30});
  in.samples.push_back({kStart + 60'000, 5000, -50});
  const TrendGeometry g = LayOutTrend(in, 600, 200);
  ASSERT_EQ(g.temperature.size(), 31);
  ASSERT_EQ(g.internal.size(), 31);
  for (int i = 0; i < g.temperature.size(); ++i) {
    // The 0.01 margin allows for floating-point error at the plot's edges.
    EXPECT_TRUE(g.plot.adjusted(-0.01, -0.01, 0.01, 0.01).contains(g.temperature[i])) << i;
    if (i > 0) {
      EXPECT_GT(g.temperature[i].x(), g.temperature[i - 1].x()) << i;
      if (i < 30) {
        // Rising temperatures give decreasing y, because screen y grows downwards.
        EXPECT_LT(g.temperature[i].y(), g.temperature[i - 1].y()) << i;
      }
    }
  }
  EXPECT_DOUBLE_EQ(g.temperature[0].x(), g.plot.left());
  EXPECT_DOUBLE_EQ(g.temperature.back().x(), g.plot.right());
  EXPECT_DOUBLE_EQ(g.temperature.back().y(), g.plot.top());  // held at the scale's top
  EXPECT_DOUBLE_EQ(g.internal.back().y(), g.plot.bottom());  // and at its bottom
}

TEST(TrendLayout, axesCarryTheUnitTheRangesMarksAndTheAlarmLevelsInRange) {
  TrendInputs in;
  in.endMsecs = kStart;
  in.spanMsecs = 15 * 60'000;
  in.low = 0;
  in.high = 1000;
  in.internalLow = 0;
  in.internalHigh = 125;
  in.unitText =
      "\xB0"
      "C";
  // 750 and 751 both lie inside 0 to 1000, while 1500 lies above the scale.
  in.levels = {{QStringLiteral("Alarm 1"), 750},
               {QStringLiteral("Alarm 2"), 1500},
               {QStringLiteral("Alarm 3"), 751}};
  const TrendGeometry g = LayOutTrend(in, 600, 200);
  EXPECT_EQ(g.temperatureTitle, QStringLiteral("Temperature (\u00B0C)"));
  EXPECT_EQ(g.internalTitle, QStringLiteral("Internal (\u00B0C)"));
  ASSERT_FALSE(g.temperatureTicks.empty());
  EXPECT_EQ(g.temperatureTicks.front().text, "0");
  EXPECT_EQ(g.temperatureTicks.back().text, "1000");
  EXPECT_DOUBLE_EQ(g.temperatureTicks.back().at, g.plot.top());
  // The last internal mark is 100 rather than 125, because NiceStep(125, 5) is 50 and the marks
  // fall at 0, 50 and 100.
  EXPECT_EQ(g.internalTicks.back().text, "100");
  ASSERT_EQ(g.levels.size(), 1u);                   // 1500 is off the scale
  EXPECT_EQ(g.levels[0].text, "Alarm 1, Alarm 3");  // one line, one label
  // A level is drawn at its share of the scale measured up from the bottom: 750 of 0 to 1000 is
  // 0.75 of the height.
  EXPECT_DOUBLE_EQ(g.levels[0].at, g.plot.bottom() - 0.75 * g.plot.height());
  EXPECT_TRUE(g.stateText.isEmpty());
  in.paused = true;
  EXPECT_EQ(LayOutTrend(in, 600, 200).stateText, "Paused");
}

TEST(TrendLayout, timeMarksSuitEachSpan) {
  struct Case {
    int minutes;
    std::int64_t step;
  };
  for (const Case& c : {Case{1, 10'000}, Case{5, 60'000}, Case{15, 180'000}, Case{60, 600'000}}) {
    EXPECT_EQ(TimeStep(c.minutes * 60'000), c.step) << c.minutes;
    TrendInputs in;
    in.spanMsecs = c.minutes * 60'000;
    in.endMsecs = kStart;
    const TrendGeometry g = LayOutTrend(in, 600, 200);
    // A 60-minute span with 10-minute steps gives 6 intervals, within the 5 to 7 marks allowed.
    EXPECT_GE(g.timeTicks.size(), 5u) << c.minutes;
    EXPECT_LE(g.timeTicks.size(), 7u) << c.minutes;
    for (const TrendTick& tick : g.timeTicks) {
      EXPECT_GE(tick.at, g.plot.left() - 1e-9);
      EXPECT_LE(tick.at, g.plot.right() + 1e-9);
    }
  }
}

TEST(TrendLayout, niceStepsAreOneTwoOrFiveTimesAPowerOfTen) {
  struct Case {
    double span;
    double step;
  };
  // NiceStep rounds span / 5 up to 1, 2 or 5 times a power of ten: 1832 / 5 = 366.4 gives 500, 125
  // / 5 = 25 gives 50, and 0.6 / 5 = 0.12 gives 0.2. A zero or negative span gives 1.
  for (const Case& c : {Case{1000, 200}, Case{125, 50}, Case{1832, 500}, Case{3, 1}, Case{0.6, 0.2},
                        Case{0, 1}, Case{-10, 1}})
    EXPECT_DOUBLE_EQ(NiceStep(c.span, 5), c.step) << c.span;
}

}  // namespace
}  // namespace zemra
