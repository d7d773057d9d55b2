// The bar and the gauge as widgets: what they draw lands on the screen in the colours the
// geometry gives, at 100 % and 200 %, and the form builds them in the frames' places. The
// pictures are written beside the tests (bar-*.png, gauge-*.png) for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QPixmap>

#include "PaintedViewInputs.h"
#include "widgets/CInternalGauge.h"
#include "widgets/CTemperatureBar.h"
#include "widgets/FormLoader.h"

namespace zemra {
namespace {

// The widget drawn over its window's face at `ratio` device pixels to the logical pixel.
QImage Render(QWidget& widget, qreal ratio) {
  QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(widget.palette().color(QPalette::Window));
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// The colour at logical pixel (x, y) of the view inside `area`.
QColor At(const QImage& image, const QRect& area, int x, int y) {
  const qreal r = image.devicePixelRatio();
  return image.pixelColor(int((area.left() + x) * r), int((area.top() + y) * r));
}

void Save(const QImage& image, const char* name) {
  EXPECT_TRUE(image.save(QStringLiteral(ZEMRA_TEST_OUTPUT "/") + QLatin1String(name)));
}

BarInputs ShownBar(const QWidget& widget, bool connected) {
  return Bar([&](BarInputs& in) {
    in.connected = connected;
    in.connecting = true;
    in.palette =
        connected ? ConnectedPalette(widget.palette()) : DisconnectedPalette(widget.palette());
  });
}

GaugeInputs ShownGauge(const QWidget& widget, bool connected) {
  return Gauge([&](GaugeInputs& in) {
    in.connected = connected;
    in.internalTemperature = connected ? 42 : 0;
    in.palette =
        connected ? ConnectedPalette(widget.palette()) : DisconnectedPalette(widget.palette());
  });
}

// The bar of the geometry's first case, on screen: along the middle of its band the bar colour
// up to the span's low mark, the span colour up to the reading, the window's face beyond, and
// the two marks in the shadow colour.
TEST(PaintedViewWidgets, theBarOnScreenShowsItsBandsAndMarksInTheirColours) {
  CTemperatureBar bar;
  bar.resize(QSize(300, 120).grownBy(CTemperatureBar::kOverhang));
  ASSERT_EQ(bar.ViewArea().size(), QSize(300, 120));
  bar.SetInputs(ShownBar(bar, true));
  const ViewPalette p = bar.Inputs().palette;
  const QColor face = bar.palette().color(QPalette::Window);
  for (qreal ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    const QImage image = Render(bar, ratio);
    const QRect area = bar.ViewArea();
    const int y = 74;  // the middle of the band
    const std::pair<int, QColor> samples[] = {
        {1, p.bar},         {30, p.bar},         {59, p.bar},         {60, p.shadow},
        {61, p.outputSpan}, {100, p.outputSpan}, {149, p.outputSpan}, {150, face},
        {200, face},        {240, p.shadow},     {270, face},
    };
    for (const auto& [x, colour] : samples) EXPECT_EQ(At(image, area, x, y), colour) << "x " << x;
    // The frame's edge, and nothing of the band above it.
    EXPECT_EQ(At(image, area, 0, y), p.shadow);
    EXPECT_EQ(At(image, area, 100, 60), face);
  }
}

TEST(PaintedViewWidgets, theGaugeOnScreenFillsItsColumnInTheZoneColour) {
  CInternalGauge gauge;
  gauge.resize(QSize(120, 170).grownBy(CInternalGauge::kOverhang));
  gauge.SetInputs(ShownGauge(gauge, true));
  const QImage image = Render(gauge, 1.0);
  const QRect area = gauge.ViewArea();
  // 42 on 0 to 125 is normal; its column starts 83 degrees down from the top: y = 9 + 83.
  EXPECT_EQ(At(image, area, 50, 120), gauge.Inputs().palette.gaugeNormal);
  EXPECT_EQ(At(image, area, 50, 70), gauge.palette().color(QPalette::Window));
  EXPECT_EQ(At(image, area, 37, 120), gauge.Inputs().palette.bar);  // the column's outline
}

TEST(PaintedViewWidgets, picturesOfBothViewsConnectedAndNotAtTwoScales) {
  CTemperatureBar bar;
  bar.resize(bar.sizeHint());
  CInternalGauge gauge;
  gauge.resize(gauge.sizeHint());
  for (bool connected : {true, false}) {
    bar.SetInputs(ShownBar(bar, connected));
    gauge.SetInputs(ShownGauge(gauge, connected));
    const char* state = connected ? "connected" : "disconnected";
    for (int percent : {100, 200}) {
      const std::string suffix = std::string(state) + "-" + std::to_string(percent) + ".png";
      Save(Render(bar, percent / 100.0), ("bar-" + suffix).c_str());
      Save(Render(gauge, percent / 100.0), ("gauge-" + suffix).c_str());
    }
  }
  // The span squeezed against the top of the range: the 20mA label steps aside past the end.
  bar.SetInputs(Bar([&](BarInputs& in) {
    in.outputLow = 980;
    in.outputHigh = 1000;
    in.temperature = 990;
    in.palette = ConnectedPalette(bar.palette());
  }));
  Save(Render(bar, 1.0), "bar-narrow-span-100.png");
}

TEST(PaintedViewWidgets, aFormBuildsTheViewsInTheFramesPlaces) {
  const QByteArray form = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Form</class>
 <widget class="QWidget" name="Form">
  <layout class="QHBoxLayout" name="row">
   <item>
    <widget class="CTemperatureBar" name="1065">
     <property name="minimumSize"><size><width>460</width><height>120</height></size></property>
     <property name="frameShape"><enum>QFrame::NoFrame</enum></property>
    </widget>
   </item>
   <item>
    <widget class="CInternalGauge" name="1070">
     <property name="maximumSize"><size><width>140</width><height>16777215</height></size></property>
    </widget>
   </item>
  </layout>
 </widget>
 <customwidgets>
  <customwidget><class>CTemperatureBar</class><extends>QFrame</extends></customwidget>
  <customwidget><class>CInternalGauge</class><extends>QFrame</extends></customwidget>
 </customwidgets>
</ui>
)";
  const auto widget = LoadForm(form);
  ASSERT_TRUE(widget);
  auto* bar = widget->findChild<CTemperatureBar*>(QStringLiteral("1065"));
  auto* gauge = widget->findChild<CInternalGauge*>(QStringLiteral("1070"));
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(bar->minimumSize(), QSize(460, 120));
  EXPECT_EQ(gauge->maximumWidth(), 140);
  EXPECT_EQ(widget->layout()->indexOf(bar), 0);
  EXPECT_EQ(widget->layout()->indexOf(gauge), 1);
}

}  // namespace
}  // namespace zemra
