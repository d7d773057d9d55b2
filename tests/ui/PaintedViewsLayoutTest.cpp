// The temperature bar and the internal-temperature gauge as geometry: what each draws, where and
// in which colour, for the inputs the window gives them.
#include <gtest/gtest.h>

#include <QColor>
#include <functional>
#include <string>
#include <vector>

#include "PaintedViewInputs.h"

namespace zemra {
namespace {

// The bar on a 300 by 120 view: its frame R is (0, 48, 300, 100), inside it R' is
// (1, 49, 299, 99), the band runs from y = 66 to 82 and the area above is (0, 0, 300, 47).
ViewDrawing BarOf(const BarInputs& in) {
  // Fixed at 300 by 120, so every bar coordinate in the cases below, and the constants that
  // follow, hold only for this size.
  return LayOutTemperatureBar(in, 300, 120);
}
// Every box that ExpectBands accepts spans exactly these rows, so the bar's boxes can differ only
// in left, right and colour.
constexpr int kBandTop = 66, kBandBottom = 82;
// All the bar's upper texts share this area and are told apart by alignment: the value is centred
// at the top, and the range ends sit bottom-left and bottom-right.
constexpr ViewRect kAbove{0, 0, 300, 47};

// The gauge on a 120 by 170 view: its frame G is (36, 8, 66, 136), inside it G' is
// (37, 9, 65, 135), 126 pixels high.
ViewDrawing GaugeOf(const GaugeInputs& in) {
  return LayOutInternalGauge(in, 120, 170);
}

// One expected box of the bar. Only its horizontal extent and its colour vary, because ExpectBands
// supplies the rows.
struct Band {
  int left, right;
  QColor colour;
};

// Boxes are matched by index, so the layout's drawing order is part of what is checked. The ASSERT
// on the count returns from this helper alone, which keeps the loop from indexing past d.boxes.
// Both fill and outline must equal the band's colour.
void ExpectBands(const ViewDrawing& d, const std::vector<Band>& bands) {
  ASSERT_EQ(d.boxes.size(), bands.size());
  for (size_t i = 0; i < bands.size(); ++i) {
    SCOPED_TRACE("box " + std::to_string(i));
    EXPECT_EQ(d.boxes[i].rect, (ViewRect{bands[i].left, kBandTop, bands[i].right, kBandBottom}));
    EXPECT_EQ(d.boxes[i].fill, bands[i].colour);
    EXPECT_EQ(d.boxes[i].outline, bands[i].colour);
  }
}

// Keeps the drawing order, so callers can read the copies of an engraved text by index: highlight
// first, then shadow, then face where there is one.
std::vector<ViewText> TextsSaying(const ViewDrawing& d, const QString& text) {
  std::vector<ViewText> found;
  for (const ViewText& t : d.texts)
    if (t.text == text) found.push_back(t);
  return found;
}

// The one text saying `text`, or an empty one (with a failure) when there is not exactly one.
ViewText OnlyText(const ViewDrawing& d, const QString& text) {
  // EXPECT rather than ASSERT: a miss is recorded, and the empty ViewText returned makes the
  // caller's later field checks fail as well instead of ending the case.
  const auto found = TextsSaying(d, text);
  EXPECT_EQ(found.size(), 1u) << text.toStdString();
  return found.size() == 1 ? found[0] : ViewText{};
}

// An invalid QColor comes back for any box count but one, so the colour checks then compare
// against it rather than against some box's fill.
QColor ColumnColour(const ViewDrawing& d) {
  return d.boxes.size() == 1 ? d.boxes[0].fill : QColor();
}

// The layout runs when the test runs, not when the table is built, so a failure is reported under
// the case's trace.
struct LayoutCase {
  const char* what;
  std::function<ViewDrawing()> layOut;
  std::function<void(const ViewDrawing&)> expect;
};

// Built once when the file's statics initialise; every expected colour below is taken from it.
const ViewPalette kP = TestPalette();

// Run in order by the single test at the end. Each entry pairs a layout with the checks on what it
// drew.
const LayoutCase kCases[] = {
    {"bar: 500 on 0 to 1000 with the span 200 to 800", [] { return BarOf(Bar()); },
     [](const ViewDrawing& d) {
       ASSERT_EQ(d.frames.size(), 1u);
       EXPECT_EQ(d.frames[0].rect, (ViewRect{0, 48, 300, 100}));
       EXPECT_EQ(d.frames[0].colour, kP.shadow);
       // On this 0 to 1000 range the expected x values follow x = 300 × value / 1000: the span's
       // ends 200 and 800 fall at 60 and 240, and the reading 500 at 150. So the bar colour fills
       // from the frame's inner left 1 to the span's start, and the span colour fills from 60 to
       // the reading.
       ExpectBands(d, {{1, 60, kP.bar}, {60, 150, kP.outputSpan}});
       ASSERT_EQ(d.marks.size(), 2u);
       // Each span mark runs from the inner top 49 to the inner bottom 99.
       EXPECT_EQ(d.marks[0].from, QPoint(60, 49));
       EXPECT_EQ(d.marks[0].to, QPoint(60, 99));
       EXPECT_EQ(d.marks[1].from, QPoint(240, 49));
       EXPECT_EQ(d.marks[1].to, QPoint(240, 99));
       EXPECT_EQ(d.marks[1].colour, kP.shadow);
       const ViewText value = OnlyText(d, QStringLiteral("500.0\u00B0C"));
       EXPECT_EQ(value.rect, kAbove);
       EXPECT_EQ(value.pointSize, 20);
       EXPECT_EQ(value.alignment, Qt::AlignHCenter | Qt::AlignTop);
       EXPECT_EQ(value.colour, kP.shadow);
       const ViewText low = OnlyText(d, QStringLiteral("0"));
       EXPECT_EQ(low.rect, kAbove);
       EXPECT_EQ(low.alignment, Qt::AlignLeft | Qt::AlignBottom);
       EXPECT_EQ(low.pointSize, 8);
       EXPECT_EQ(OnlyText(d, QStringLiteral("1000")).alignment, Qt::AlignRight | Qt::AlignBottom);
       // Span labels are one-pixel anchors just under the frame (its bottom 100, plus one). The
       // low label's anchor starts at its mark, 60; the high label's anchor ends at its mark, 240.
       EXPECT_EQ(OnlyText(d, QStringLiteral("0mA")).rect, (ViewRect{60, 101, 61, 102}));
       EXPECT_EQ(OnlyText(d, QStringLiteral("20mA")).rect, (ViewRect{239, 101, 240, 102}));
     }},
    {"bar: a 4 to 20 mA output names its low end 4mA",
     [] { return BarOf(Bar([](BarInputs& in) { in.output4to20 = 1; })); },
     [](const ViewDrawing& d) {
       EXPECT_EQ(OnlyText(d, QStringLiteral("4mA")).rect, (ViewRect{60, 101, 61, 102}));
       EXPECT_TRUE(TextsSaying(d, QStringLiteral("0mA")).empty());
     }},
    {"bar: over range wins over under range",
     [] { return BarOf(Bar([](BarInputs& in) { in.overRange = in.underRange = true; })); },
     [](const ViewDrawing& d) {
       EXPECT_EQ(OnlyText(d, QStringLiteral("^^^^")).pointSize, 20);
       EXPECT_TRUE(TextsSaying(d, QStringLiteral("vvvv")).empty());
     }},
    {"bar: under range alone",
     [] { return BarOf(Bar([](BarInputs& in) { in.underRange = true; })); },
     [](const ViewDrawing& d) { EXPECT_EQ(OnlyText(d, QStringLiteral("vvvv")).rect, kAbove); }},
    {"bar: a span of 24 pixels moves the 20mA label 18 to the right",
     [] {
       // The marks are placed by truncation: 583 × 0.3 = 174.9 gives 174, while in the next case
       // 584 gives 175.2 and so 175.
       return BarOf(Bar([](BarInputs& in) {
         in.outputLow = 500;   // x = 150
         in.outputHigh = 583;  // x = 174
       }));
     },
     [](const ViewDrawing& d) {
       EXPECT_EQ(OnlyText(d, QStringLiteral("0mA")).rect, (ViewRect{150, 101, 151, 102}));
       // Left on its mark, this anchor would be (173, 101, 174, 102), ending at 174. With a span
       // only 24 pixels wide, it is pushed 18 pixels to the right.
       EXPECT_EQ(OnlyText(d, QStringLiteral("20mA")).rect, (ViewRect{191, 101, 192, 102}));
     }},
    {"bar: a span of 25 pixels leaves the 20mA label on its mark",
     [] {
       return BarOf(Bar([](BarInputs& in) {
         in.outputLow = 500;
         in.outputHigh = 584;  // x = 175
       }));
     },
     [](const ViewDrawing& d) {
       // At 25 pixels the anchor again ends on the high mark at 175.
       EXPECT_EQ(OnlyText(d, QStringLiteral("20mA")).rect, (ViewRect{174, 101, 175, 102}));
     }},
    {"bar: above the range fills to the right inside the frame",
     [] { return BarOf(Bar([](BarInputs& in) { in.temperature = 1500; })); },
     [](const ViewDrawing& d) {
       // 1500 maps to 450, past the frame. The third box stops at the inner right 299, and the
       // span box covers the whole span from 60 to 240.
       ExpectBands(d, {{1, 60, kP.bar}, {60, 240, kP.outputSpan}, {240, 299, kP.bar}});
       OnlyText(d, QStringLiteral("1500.0\u00B0C"));
     }},
    {"bar: below the range with the span inside leaves the first box without width",
     [] { return BarOf(Bar([](BarInputs& in) { in.temperature = -50; })); },
     [](const ViewDrawing& d) {
       // −50 maps to −15 and is held at the inner left 1. That leaves one box of no width, and no
       // span box, since the reading lies below the span's start.
       ExpectBands(d, {{1, 1, kP.bar}});
       OnlyText(d, QStringLiteral("-50.0\u00B0C"));
     }},
    {"bar: disconnected and connecting, engraved",
     [] {
       return BarOf(Bar([](BarInputs& in) {
         in.connected = false;
         in.connecting = true;
       }));
     },
     [](const ViewDrawing& d) {
       // Engraving draws a highlight copy one pixel down and right first, then the shadow in the
       // normal place. The marks follow the same scheme: the shadows are marks 0 and 1, and the
       // highlights are marks 2 and 3 at x + 1.
       ASSERT_EQ(d.frames.size(), 2u);
       EXPECT_EQ(d.frames[0].rect, (ViewRect{1, 49, 301, 101}));
       EXPECT_EQ(d.frames[0].colour, kP.highlight);
       EXPECT_EQ(d.frames[1].rect, (ViewRect{0, 48, 300, 100}));
       ASSERT_EQ(d.marks.size(), 4u);
       EXPECT_EQ(d.marks[2].from, QPoint(61, 49));
       EXPECT_EQ(d.marks[2].colour, kP.highlight);
       EXPECT_EQ(d.marks[3].from, QPoint(241, 49));
       // Each range label leaves the area one pixel further up and left.
       const auto low = TextsSaying(d, QStringLiteral("0"));
       ASSERT_EQ(low.size(), 2u);
       EXPECT_EQ(low[0].colour, kP.highlight);
       EXPECT_EQ(low[0].rect, kAbove);
       EXPECT_EQ(low[1].colour, kP.shadow);
       EXPECT_EQ(low[1].rect, kAbove.Moved(-1, -1));
       const auto high = TextsSaying(d, QStringLiteral("1000"));
       ASSERT_EQ(high.size(), 2u);
       EXPECT_EQ(high[1].rect, kAbove.Moved(-2, -2));
       // Three copies come in the order highlight, shadow, face. The face at (−3, −3) sits between
       // the highlight at (−2, −2) and the shadow at (−4, −4), and the reading's own text is not
       // drawn at all.
       const auto value = TextsSaying(d, QStringLiteral("Connecting"));
       ASSERT_EQ(value.size(), 3u);
       EXPECT_EQ(value[0].colour, kP.highlight);
       EXPECT_EQ(value[0].rect, kAbove.Moved(-2, -2));
       EXPECT_EQ(value[1].colour, kP.shadow);
       EXPECT_EQ(value[1].rect, kAbove.Moved(-4, -4));
       EXPECT_EQ(value[2].colour, kP.face);
       EXPECT_EQ(value[2].rect, kAbove.Moved(-3, -3));
       EXPECT_TRUE(TextsSaying(d, QStringLiteral("500.0\u00B0C")).empty());
       const auto span = TextsSaying(d, QStringLiteral("20mA"));
       ASSERT_EQ(span.size(), 2u);
       // The span label's shadow copy moves one pixel up and left: (239, 101, 240, 102) becomes
       // (238, 100, 239, 101).
       EXPECT_EQ(span[1].rect, (ViewRect{238, 100, 239, 101}));
     }},
    {"bar: disconnected and not connecting",
     [] { return BarOf(Bar([](BarInputs& in) { in.connected = false; })); },
     [](const ViewDrawing& d) {
       EXPECT_EQ(TextsSaying(d, QStringLiteral("Not connected")).size(), 3u);
       EXPECT_TRUE(TextsSaying(d, QStringLiteral("Connecting")).empty());
     }},
    {"gauge: 5 on 0 to 125 is in the low zone",
     [] { return GaugeOf(Gauge([](GaugeInputs& in) { in.internalTemperature = 5; })); },
     [](const ViewDrawing& d) { EXPECT_EQ(ColumnColour(d), kP.gaugeLow); }},
    {"gauge: 6 is normal",
     [] { return GaugeOf(Gauge([](GaugeInputs& in) { in.internalTemperature = 6; })); },
     [](const ViewDrawing& d) { EXPECT_EQ(ColumnColour(d), kP.gaugeNormal); }},
    {"gauge: 60 is still normal",
     [] { return GaugeOf(Gauge([](GaugeInputs& in) { in.internalTemperature = 60; })); },
     [](const ViewDrawing& d) { EXPECT_EQ(ColumnColour(d), kP.gaugeNormal); }},
    {"gauge: 61 warns",
     [] { return GaugeOf(Gauge([](GaugeInputs& in) { in.internalTemperature = 61; })); },
     [](const ViewDrawing& d) { EXPECT_EQ(ColumnColour(d), kP.gaugeWarning); }},
    {"gauge: exactly 70 still warns, its column 55 degrees down from the top",
     [] { return GaugeOf(Gauge([](GaugeInputs& in) { in.internalTemperature = 70; })); },
     [](const ViewDrawing& d) {
       // On the 0 to 125 scale the cases fix the colour zones: 5 and below is low, 6 to 60 normal,
       // 61 to 70 warning and 71 alarm. Whatever the fill, the column's outline stays in the bar
       // colour.
       ASSERT_EQ(d.boxes.size(), 1u);
       // The column runs down to the inner bottom 135. Its top is 9 + 126 × (125 − 70) / 125 = 9 +
       // 55.44, truncated to 64.
       EXPECT_EQ(d.boxes[0].rect, (ViewRect{37, 64, 65, 135}));
       EXPECT_EQ(d.boxes[0].fill, kP.gaugeWarning);
       EXPECT_EQ(d.boxes[0].outline, kP.bar);
     }},
    {"gauge: 71 alarms",
     [] { return GaugeOf(Gauge([](GaugeInputs& in) { in.internalTemperature = 71; })); },
     [](const ViewDrawing& d) { EXPECT_EQ(ColumnColour(d), kP.gaugeAlarm); }},
    {"gauge: the 0 to 125 scale is labelled at its zone boundaries 70, 60 and 5",
     [] { return GaugeOf(Gauge()); },
     [](const ViewDrawing& d) {
       ASSERT_EQ(d.frames.size(), 1u);
       EXPECT_EQ(d.frames[0].rect, (ViewRect{36, 8, 66, 136}));
       ASSERT_EQ(d.marks.size(), 3u);
       // The same rule places the zone marks across the inner width: 60 gives 9 + 65.52, so 74,
       // and 5 gives 9 + 120.96, so 129.
       EXPECT_EQ(d.marks[0].from, QPoint(37, 64));
       EXPECT_EQ(d.marks[0].to, QPoint(65, 64));
       EXPECT_EQ(d.marks[1].from.y(), 74);
       EXPECT_EQ(d.marks[2].from.y(), 129);
       const std::pair<const char*, int> labels[] = {
           {"125", 0}, {"70", 50}, {"60", 70}, {"5", 115}, {"0", 128}};
       for (const auto& [text, top] : labels) {
         const ViewText t = OnlyText(d, QString::fromLatin1(text));
         // Each scale label's area runs from the view's left edge to the frame's inner left 37 and
         // down to the view's bottom. Only the top differs from label to label.
         EXPECT_EQ(t.rect, (ViewRect{0, top, 37, 170})) << text;
         EXPECT_EQ(t.pointSize, 8);
       }
       // The caption's top is 135 + (170 − 135) / 3 = 135 + 11 = 146, because the integer division
       // truncates.
       EXPECT_EQ(OnlyText(d, QStringLiteral("Internal")).rect, (ViewRect{0, 146, 110, 170}));
       const ViewText value = OnlyText(d, QStringLiteral("25\u00B0C"));
       // The value sits to the right of the frame, in an area reaching the view's right edge 120
       // and its bottom 170.
       EXPECT_EQ(value.rect, (ViewRect{80, 56, 120, 170}));
       EXPECT_EQ(value.pointSize, 12);
     }},
    {"gauge: the 32 to 257 scale is labelled 158, 140 and 41",
     [] {
       // 32 to 257 is 0 to 125 in Fahrenheit, and 77 is 25. The expected labels 158, 140 and 41
       // are 70, 60 and 5 converted the same way, for example 70 × 9 / 5 + 32 = 158.
       return GaugeOf(Gauge([](GaugeInputs& in) {
         in.gaugeLow = 32;
         in.gaugeHigh = 257;
         in.internalTemperature = 77;
       }));
     },
     [](const ViewDrawing& d) {
       for (const char* text : {"257", "158", "140", "41", "32"})
         OnlyText(d, QString::fromLatin1(text));
     }},
    {"gauge: disconnected, the labels are embossed and there is no value",
     [] { return GaugeOf(Gauge([](GaugeInputs& in) { in.connected = false; })); },
     [](const ViewDrawing& d) {
       ASSERT_EQ(d.frames.size(), 2u);
       // The highlight copy of the frame is the normal frame (36, 8, 66, 136) moved one pixel down
       // and right, and it is drawn first.
       EXPECT_EQ(d.frames[0].rect, (ViewRect{37, 9, 67, 137}));
       EXPECT_EQ(d.frames[0].colour, kP.highlight);
       EXPECT_TRUE(TextsSaying(d, QStringLiteral("25\u00B0C")).empty());
       for (const char* text : {"125", "70", "60", "5", "0", "Internal"}) {
         const auto copies = TextsSaying(d, QString::fromLatin1(text));
         ASSERT_EQ(copies.size(), 2u) << text;
         EXPECT_EQ(copies[0].colour, kP.highlight);
         EXPECT_EQ(copies[1].colour, kP.shadow);
         EXPECT_EQ(copies[1].rect.left, copies[0].rect.left - 1) << text;
       }
       // The scale's labels go up with the area; the caption keeps a third of the way down
       // what is left under the column, here 11 pixels either way.
       for (const char* text : {"125", "70", "60", "5", "0"}) {
         const auto copies = TextsSaying(d, QString::fromLatin1(text));
         EXPECT_EQ(copies[1].rect.top, copies[0].rect.top - 1) << text;
       }
       EXPECT_EQ(TextsSaying(d, QStringLiteral("Internal"))[1].rect, (ViewRect{-1, 146, 109, 169}));
       // The shadow area of the 125 label starts one pixel further up and left and ends one pixel
       // higher at the bottom. Its right edge stays on the frame's inner left, 37.
       EXPECT_EQ(TextsSaying(d, QStringLiteral("125"))[1].rect, (ViewRect{-1, -1, 37, 169}));
     }},
};

// An ASSERT inside a case's expect lambda returns only from that lambda, so the remaining cases
// still run. The trace names the case in each failure.
TEST(PaintedViewLayout, drawsTheReadingsWhereAndAsTheCasesSay) {
  for (const LayoutCase& c : kCases) {
    SCOPED_TRACE(c.what);
    c.expect(c.layOut());
  }
}

}  // namespace
}  // namespace zemra
