// The live display against the stand-in thermometer: the lamps, the bar and the gauge as the
// polls fill them, the disconnected look, and the drawing of the real window's bar.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "PtyResolver.h"
#include "WindowRig.h"
#include "platform/SerialBackend.h"
#include "sim/Simulator.h"
#include "widgets/CInternalGauge.h"
#include "widgets/CTemperatureBar.h"

namespace zemra {
namespace {

// The seven lamps that must all turn grey once the unit is dropped, as the disconnect test checks.
constexpr int kLamps[] = {ctl::kObscurationLamp, ctl::kAlarm2Lamp, ctl::kInternalLamp,
                          ctl::kSignalLamp,      ctl::kAlarm1Lamp, ctl::kLaserLamp,
                          ctl::kCalibrationLamp};

// Each test starts a simulator on its own loopback address, writes a settings file that points the
// window at it, and builds the window. It then fires the window's timers by hand, so each poll
// happens exactly where the test calls for it.
class LiveView : public ::testing::Test {
 protected:
  CQorvelControllerDlg& w() { return *rig.window; }

  // The address replaces whatever tcpAddresses the caller put in options. prepare runs after the
  // simulator has started and before the window is built, so the first poll already reads the
  // prepared values.
  void ConnectTo(const std::string& address, sim::SimulatorOptions options = {},
                 const std::function<void(sim::Thermometer&)>& prepare = {}) {
    options.tcpAddresses = {address};
    simulator = std::make_unique<sim::Simulator>(std::move(options));
    std::string error;
    ASSERT_TRUE(simulator->Start(&error)) << error;
    if (prepare) prepare(simulator->Model());
    // The settings select TCP mode at the simulator's address. The file is written before Build,
    // which is the step that makes the window.
    WriteAll(rig.SettingsPath(), QByteArray("[Communication Settings]\nSerialAddress 0\n"
                                            "UseTcpMode 1\nIpAddress ") +
                                     address.c_str() + "\n[end]\n");
    rig.Build();
    // Waiting for both connected and link idle keeps the test's first Poll from overlapping the
    // exchange that the connect started.
    ASSERT_TRUE(rig.Fire(timer::kConnect));
    ASSERT_TRUE(SpinUntil([&] { return w().IsConnected() && w().IsLinkIdle(); }));
  }
  // One poll, fired by hand; it fails the test if the poll timer could not be fired.
  void Poll() { ASSERT_TRUE(rig.Fire(timer::kPoll)); }
  CTemperatureBar& Bar() { return *w().Control<CTemperatureBar>(ctl::kTemperatureBar); }
  CInternalGauge& Gauge() { return *w().Control<CInternalGauge>(ctl::kInternalGauge); }

  WindowRig rig;
  std::unique_ptr<sim::Simulator> simulator;
};

TEST_F(LiveView, theFlagLampsFollowTheUnitsStatusFlags) {
  ConnectTo("127.0.24.1");
  // Each lamp is paired with the status bit that must light it.
  const std::pair<int, std::uint32_t> lamps[] = {{ctl::kObscurationLamp, 0x40},
                                                 {ctl::kAlarm1Lamp, 0x200},
                                                 {ctl::kAlarm2Lamp, 0x800},
                                                 {ctl::kSignalLamp, 0x400}};
  // The first pass adds no bits and the second adds all four. The expected colour comes from the
  // model's Flags(), not from extra, so bits the model sets on its own are judged too.
  for (std::uint32_t extra : {0x0u, 0x40u | 0x200u | 0x400u | 0x800u}) {
    simulator->Model().SetExtraFlags(extra);
    Poll();
    const std::uint32_t flags = simulator->Model().Flags();
    for (const auto& [lamp, bit] : lamps)
      EXPECT_EQ(w().LampColour(lamp), (flags & bit) ? "red" : "green") << lamp << " " << extra;
  }
}

TEST_F(LiveView, eachAlarmTrippedInTheUnitLightsTheLampOfItsName) {
  ConnectTo("127.0.24.8");
  // With the signal at 500, an alarm whose high level is 300 is tripped and one at 900 is not.
  simulator->Model().SetSignal(500);
  struct Case {
    int tripped;  // the alarm whose high level lies below the signal
    int lamp, otherLamp;
  };
  // Each case trips one alarm and leaves the other clear, so a lamp wired to the wrong alarm fails
  // one of the two cases.
  for (const Case& c :
       {Case{0, ctl::kAlarm1Lamp, ctl::kAlarm2Lamp}, Case{1, ctl::kAlarm2Lamp, ctl::kAlarm1Lamp}}) {
    for (int alarm = 0; alarm < 2; ++alarm) {
      const std::string prefix = "A" + std::to_string(alarm + 1);
      ASSERT_TRUE(simulator->Model().Set(prefix + "M", "1"));  // High Alarm
      ASSERT_TRUE(simulator->Model().Set(prefix + "L", alarm == c.tripped ? "300" : "900"));
    }
    Poll();
    EXPECT_EQ(w().LampColour(c.lamp), "red") << c.tripped;
    EXPECT_EQ(w().LampColour(c.otherLamp), "green") << c.tripped;
    EXPECT_EQ(w().LampColour(ctl::kSignalLamp), "green") << c.tripped;
  }
  // A hot unit lights the internal lamp from its temperature, and no other.
  ASSERT_TRUE(simulator->Model().Set("A2L", "900"));
  // The last case left A2L at 300. Raising it to 900 just before this leaves no alarm tripped, so
  // only the temperature can turn a lamp red.
  simulator->Model().SetInternalTemperature(75);
  Poll();
  EXPECT_EQ(w().LampColour(ctl::kInternalLamp), "red");
  for (int lamp : {ctl::kSignalLamp, ctl::kAlarm1Lamp, ctl::kAlarm2Lamp})
    EXPECT_EQ(w().LampColour(lamp), "green") << lamp;
}

TEST_F(LiveView, theInternalLampTurnsRedAtTheAlarmLevel) {
  ConnectTo("127.0.24.2");
  // 70 turns the lamp red and 69 leaves it green, which puts the switch point above 69 and at or
  // below 70.
  for (const auto& [celsius, colour] : {std::pair{70.0, "red"}, std::pair{69.0, "green"}}) {
    simulator->Model().SetInternalTemperature(celsius);
    Poll();
    EXPECT_EQ(w().LampColour(ctl::kInternalLamp), colour) << celsius;
  }
}

TEST_F(LiveView, theCalibrationLampShowsAnyCalibrationButTheNeutralOne) {
  ConnectTo("127.0.24.3");
  auto* calibration = w().Control<QLineEdit>(ctl::kCalibrationEdit);
  for (const auto& [shown, colour] :
       {std::pair{"999", "red"}, std::pair{"1001", "red"}, std::pair{"1000", "grey"}}) {
    // Focus and selectAll make the typed digits replace the previous value instead of being
    // appended to it.
    calibration->setFocus();
    calibration->selectAll();
    QTest::keyClicks(calibration, QString::fromLatin1(shown));
    Poll();
    EXPECT_EQ(w().LampColour(ctl::kCalibrationLamp), colour) << shown;
  }
}

// signalC 500 on a range of 0 to 1000 must reach the bar as 500.0 with the degree sign, and the
// internal reading of 42 must reach the gauge as set.
TEST_F(LiveView, theBarAndTheGaugeShowWhatThePollsRead) {
  sim::SimulatorOptions options;
  options.signalC = 500;
  ConnectTo("127.0.24.4", options);
  simulator->Model().SetInternalTemperature(42);
  Poll();
  EXPECT_TRUE(Bar().Inputs().connected);
  EXPECT_DOUBLE_EQ(Bar().Inputs().temperature, 500.0);
  EXPECT_EQ(Bar().Inputs().rangeLow, 0);
  EXPECT_EQ(Bar().Inputs().rangeHigh, 1000);
  EXPECT_EQ(BarValueText(Bar().Inputs()), QString::fromUtf8("500.0\u00B0C"));
  EXPECT_EQ(Gauge().Inputs().internalTemperature, 42);
  EXPECT_EQ(Gauge().Inputs().gaugeHigh, 125);
  // The status texts follow the full poll.
  EXPECT_TRUE(w().Control<QLabel>(ctl::kLabelStatus)->text().startsWith(w().ModuleString(6)));
  EXPECT_TRUE(w().Control<QLabel>(ctl::kLabelStatus)->isEnabled());
}

TEST_F(LiveView, aUnitThatStopsAnsweringIsDroppedWithoutAWordAndTheViewsGoToTheirBottoms) {
  QTemporaryDir scratch;
  // The simulator opens its pseudo-terminal behind this link in a scratch directory, and the
  // serial port is then resolved to the same path.
  const std::string pty = scratch.path().toStdString() + "/ttyZEMRA";
  sim::SimulatorOptions options;
  options.ptyLink = pty;
  simulator = std::make_unique<sim::Simulator>(std::move(options));
  ASSERT_TRUE(simulator->Start());
  WriteAll(rig.SettingsPath(),
           "[Communication Settings]\nSerialAddress 1\nSerialBaudRate 3\n"
           "SerialPort 1\nUseTcpMode 0\n[end]\n");
  // The factory swaps in a serial port whose resolver maps the configured port to the link. Its
  // traffic log is kept in the scratch directory.
  rig.Build([&](EventPoster poster) {
    return std::make_unique<CQRVSerialPort>(
        std::move(poster), SystemClock(), MakeTermiosBackend(), std::make_shared<PtyResolver>(pty),
        TrafficLog(scratch.path().toStdString() + "/ZEMRAnet.log"));
  });
  ASSERT_TRUE(rig.Fire(timer::kConnect));
  ASSERT_TRUE(w().IsConnected());
  // Alarm 1 is lit first, so the later grey shows a real change of state and not a lamp that never
  // lit.
  simulator->Model().SetExtraFlags(0x200);
  Poll();
  ASSERT_EQ(w().LampColour(ctl::kAlarm1Lamp), "red");

  // From here the simulator gives no reply, so the next poll times out.
  simulator->Faults().Update([](sim::Faults& faults) {
    faults.rules.push_back({sim::ReplyFault::Silent, "", ""});
  });
  Poll();
  ASSERT_FALSE(w().IsConnected());
  EXPECT_TRUE(rig.prompts.shown().empty()) << "no reply and no probe answer: no message";
  // Once dropped, the bar and the gauge sit at the bottom of their ranges. The bar reports
  // connecting rather than connected.
  EXPECT_DOUBLE_EQ(Bar().Inputs().temperature, Bar().Inputs().rangeLow);
  EXPECT_EQ(Gauge().Inputs().internalTemperature, Gauge().Inputs().gaugeLow);
  EXPECT_FALSE(Bar().Inputs().connected);
  EXPECT_TRUE(Bar().Inputs().connecting);
  for (int lamp : kLamps) EXPECT_EQ(w().LampColour(lamp), "grey") << lamp;
  EXPECT_FALSE(w().Control(ctl::kLaserButton)->isEnabled());
  EXPECT_FALSE(w().Control(ctl::kLabelStatus)->isEnabled());

  // It answers again: the next attempt finds it.
  simulator->Faults().Clear();
  // After the fault is cleared, a single connect attempt is enough to find the unit again.
  ASSERT_TRUE(rig.Fire(timer::kConnect));
  EXPECT_TRUE(w().IsConnected());
  EXPECT_TRUE(Bar().Inputs().connected);
}

// The real window's bar, grabbed: the colours the drawing puts where its layout says.
TEST_F(LiveView, theBarInTheRealWindowIsDrawnInItsColours) {
  sim::SimulatorOptions options;
  options.signalC = 500;
  // OMN and OMX are set before the window connects. The inputs check further down shows they
  // arrive as outputLow and outputHigh.
  ConnectTo("127.0.24.6", options, [](sim::Thermometer& unit) {
    unit.Set("OMN", "200");
    unit.Set("OMX", "800");
  });
  Poll();
  // Sizing the window and processing events lets the layout settle before ViewArea is read and the
  // bar is grabbed.
  w().adjustSize();
  QCoreApplication::processEvents();
  const BarInputs inputs = Bar().Inputs();
  const QRect area = Bar().ViewArea();
  // The layout is recomputed from the bar's own inputs and area size. The expected colours
  // therefore come from the geometry code rather than from fixed pixel numbers.
  const ViewDrawing drawing = LayOutTemperatureBar(inputs, area.width(), area.height());
  const QImage picture = Bar().grab().toImage();
  ASSERT_FALSE(drawing.boxes.empty());
  int checked = 0;
  for (const ViewBox& box : drawing.boxes) {
    // A box under 4 pixels wide has no inside that is clear of its outline, so it is skipped.
    if (box.rect.right - box.rect.left < 4) continue;
    // Inside the box, clear of its outline.
    const int x = area.left() + (box.rect.left + box.rect.right) / 2;
    const int y = area.top() + (box.rect.top + box.rect.bottom) / 2;
    EXPECT_EQ(picture.pixelColor(x, y), box.fill) << "box at " << box.rect.left;
    ++checked;
  }
  EXPECT_GE(checked, 2) << "the bar colour and the span colour";
  EXPECT_EQ(inputs.outputLow, 200);
  EXPECT_EQ(inputs.outputHigh, 800);
  w().grab().save(QStringLiteral(ZEMRA_TEST_OUTPUT "/live-connected.png"));
}

TEST_F(LiveView, screenshotsOfTheConnectedAndDisconnectedLook) {
  sim::SimulatorOptions options;
  options.signalC = 650;
  ConnectTo("127.0.24.7", options);
  simulator->Model().SetInternalTemperature(41);
  Poll();
  w().adjustSize();
  // Each look is rendered at 1x and 2x device pixel ratios, with the pixmap made scale times the
  // window size.
  for (qreal scale : {1.0, 2.0}) {
    QPixmap picture(w().size() * scale);
    picture.setDevicePixelRatio(scale);
    w().render(&picture);
    EXPECT_TRUE(picture.save(QStringLiteral(ZEMRA_TEST_OUTPUT "/window-connected-%1x.png")
                                 .arg(static_cast<int>(scale))));
  }
  // Stopping the simulator and then polling lets the window find the unit gone before the
  // disconnected pictures are taken.
  simulator->Stop();
  Poll();
  ASSERT_FALSE(w().IsConnected());
  for (qreal scale : {1.0, 2.0}) {
    QPixmap picture(w().size() * scale);
    picture.setDevicePixelRatio(scale);
    w().render(&picture);
    EXPECT_TRUE(picture.save(QStringLiteral(ZEMRA_TEST_OUTPUT "/window-disconnected-%1x.png")
                                 .arg(static_cast<int>(scale))));
  }
}

}  // namespace
}  // namespace zemra
