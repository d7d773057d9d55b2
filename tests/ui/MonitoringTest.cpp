// The trend, the recording and the traffic view against the stand-in thermometer: driven from
// their menu shortcuts and controls, with the window's timers fired by hand.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QAction>
#include <QDate>
#include <QRegularExpression>
#include <QTest>
#include <csignal>

#include "WindowRig.h"
#include "sim/Simulator.h"
#include "support/FileSizeLimit.h"
#include "widgets/CTrendPanel.h"
#include "widgets/CTrendView.h"

namespace zemra {
namespace {

using test::FileSizeLimit;

QStringList Lines(const QString& path) {
  return QString::fromLatin1(ReadAll(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class Monitoring : public ::testing::Test {
 protected:
  CQorvelControllerDlg& w() { return *rig.window; }

  void StartSimulator(const std::string& address, long serialNumber = 10001) {
    sim::SimulatorOptions options;
    options.tcpAddresses = {address};
    options.thermometer.serialNumber = serialNumber;
    simulator = std::make_unique<sim::Simulator>(std::move(options));
    std::string error;
    ASSERT_TRUE(simulator->Start(&error)) << error;
  }
  void ConnectTo(const std::string& address) {
    StartSimulator(address);
    WriteAll(rig.SettingsPath(), QByteArray("[Communication Settings]\nSerialAddress 0\n"
                                            "UseTcpMode 1\nIpAddress ") +
                                     address.c_str() + "\n[end]\n");
    rig.Build();
    ASSERT_TRUE(rig.Fire(timer::kConnect));
    ASSERT_TRUE(SpinUntil([&] { return w().IsConnected() && w().IsLinkIdle(); }));
  }
  void Poll() { ASSERT_TRUE(rig.Fire(timer::kPoll)); }
  // The keys, as the user presses them in the window.
  void Press(const char* keys) {
    w().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
    QTest::keySequence(&w(), QKeySequence(QString::fromLatin1(keys)));
  }
  // The reply the thermometer gives now to `command`, as a number.
  double Reply(const char* command) {
    return std::stod(simulator->Model().Read(command).value_or("nan"));
  }
  void StartRecording(const QString& path) {
    rig.prompts.AnswerPath(path);
    Press("Ctrl+R");
    ASSERT_TRUE(w().IsRecording()) << w().RecordingStatusText().toStdString();
  }

  WindowRig rig;
  std::unique_ptr<sim::Simulator> simulator;
};

TEST_F(Monitoring, thirtyPollsOfARisingTemperatureFillTheTrendAndTheRecordingInOrder) {
  ConnectTo("127.0.25.1");
  EXPECT_FALSE(w().IsCommandEnabled(cmd::kStopRecording));
  const QString csv = rig.DataPath(QStringLiteral("ramp.csv"));
  StartRecording(csv);
  // The file dialog proposed a name with the serial number and the date.
  const ScriptedPrompts::Shown& dialog = rig.prompts.shown().back();
  EXPECT_EQ(dialog.kind, ScriptedPrompts::Kind::kSaveFile);
  EXPECT_TRUE(dialog.text.endsWith(
      QStringLiteral("zemra-10001-%1.csv").arg(QDate::currentDate().toString(Qt::ISODate))))
      << dialog.text.toStdString();
  EXPECT_FALSE(w().IsCommandEnabled(cmd::kStartRecording));
  EXPECT_TRUE(w().IsCommandEnabled(cmd::kStopRecording));

  const TrendStore& trend = w().Trend()->Store();
  const std::size_t before = trend.Size();
  std::vector<std::pair<double, double>> sent;
  for (int i = 0; i < 30; ++i) {
    simulator->Model().SetSignal(400.0 + 12.3 * i);
    simulator->Model().SetInternalTemperature(30.0 + i / 3);
    sent.emplace_back(Reply("HTP") / 16.0, Reply("IAC"));
    Poll();
  }
  ASSERT_EQ(trend.Size(), before + 30);
  for (int i = 0; i < 30; ++i) {
    const TrendSample& sample = trend.At(before + i);
    EXPECT_EQ(sample.temperature, sent[i].first) << i;
    EXPECT_EQ(sample.internal, sent[i].second) << i;
    if (i > 0) {
      EXPECT_GE(sample.msecs, trend.At(before + i - 1).msecs) << i;
    }
  }
  EXPECT_EQ(w().RecordingStatusText(), "Recording to ramp.csv: 30 rows");
  EXPECT_TRUE(w().grab().save(QStringLiteral(ZEMRA_TEST_OUTPUT "/trend-recording.png")));

  Press("Ctrl+Shift+R");
  EXPECT_FALSE(w().IsRecording());
  EXPECT_EQ(w().RecordingStatusText(), "Recorded 30 rows to ramp.csv");
  QStringList lines = Lines(csv);
  // The comments that say where the readings came from come first.
  EXPECT_EQ(lines[0], "# program: ZEMRAnet " ZEMRA_VERSION_TEXT);
  EXPECT_TRUE(lines.contains(QStringLiteral("# serial number: 10001")));
  EXPECT_TRUE(lines.contains(QStringLiteral("# address: 127.0.25.1")));
  lines.removeIf([](const QString& line) { return line.startsWith(QLatin1Char('#')); });
  ASSERT_EQ(lines.size(), 31);
  EXPECT_EQ(lines[0],
            "time,temperature,unit,internal_temperature,flags,over_range,under_range,laser,note");
  const QRegularExpression time(
      QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d[+-]\\d\\d:\\d\\d$"));
  for (int i = 0; i < 30; ++i) {
    const QStringList fields = lines[i + 1].split(QLatin1Char(','));
    ASSERT_EQ(fields.size(), 9) << i;
    EXPECT_TRUE(time.match(fields[0]).hasMatch()) << fields[0].toStdString();
    EXPECT_EQ(fields[1].toDouble(), sent[i].first) << i;
    EXPECT_EQ(fields[2], QStringLiteral("C"));
    EXPECT_EQ(fields[3].toDouble(), sent[i].second) << i;
    EXPECT_EQ(fields[4],
              QStringLiteral("0x%1").arg(simulator->Model().Flags(), 4, 16, QLatin1Char('0')));
    EXPECT_EQ(fields[8], QString()) << "no note on a reading";
  }
}

TEST_F(Monitoring, aRecordingFileThatCannotGrowStopsTheRecordingButNotThePolls) {
  ConnectTo("127.0.25.2");
  const QString csv = rig.DataPath(QStringLiteral("full.csv"));
  StartRecording(csv);
  for (int i = 0; i < 3; ++i) Poll();
  const QByteArray written = ReadAll(csv);
  {
    FileSizeLimit limit(static_cast<rlim_t>(written.size()) + 10);
    Poll();
  }
  EXPECT_FALSE(w().IsRecording());
  EXPECT_EQ(w().RecordingStatusText(),
            "Recording stopped: full.csv could not be written (File too large); 3 rows kept");
  EXPECT_EQ(ReadAll(csv), written);  // the rows written stay, and nothing of the failed one
  EXPECT_TRUE(w().IsCommandEnabled(cmd::kStartRecording));
  // Polling goes on, and no message box interrupted it.
  const std::size_t trend = w().Trend()->Store().Size();
  Poll();
  EXPECT_TRUE(w().IsConnected());
  EXPECT_TRUE(rig.timers->IsRunning(timer::kPoll));
  EXPECT_EQ(w().Trend()->Store().Size(), trend + 1);
  EXPECT_EQ(rig.prompts.shown().size(), 1u);  // the file dialog alone
}

TEST_F(Monitoring, aRecordingTargetThatTakesNothingIsRefusedWithItsReason) {
  ConnectTo("127.0.25.3");
  rig.prompts.AnswerPath(QStringLiteral("/dev/full"));
  Press("Ctrl+R");
  EXPECT_FALSE(w().IsRecording());
  ASSERT_EQ(rig.prompts.shown().size(), 2u);
  EXPECT_EQ(rig.prompts.shown()[1].text, "Cannot record to /dev/full:\nNo space left on device");
  EXPECT_EQ(w().RecordingStatusText(),
            "Not recording: full cannot be written (No space left on device)");
  Poll();
  EXPECT_TRUE(w().IsConnected());
}

TEST_F(Monitoring, theTrendFollowsTheUnitsAndPausesOnItsButton) {
  ConnectTo("127.0.25.4");
  simulator->Model().SetSignal(100.0);
  Poll();
  CTrendPanel& trend = *w().Trend();
  const std::size_t size = trend.Store().Size();
  EXPECT_EQ(trend.Store().Newest().temperature, 100.0);
  EXPECT_EQ(trend.Scale().high, w().Members().units == 0 ? 1000 : 1832);
  EXPECT_EQ(trend.View().Inputs().samples.size(), size);

  // Fahrenheit, from its radio button: the kept samples are converted, the scale follows.
  QTest::mouseClick(w().Control<QWidget>(ctl::kFahrenheitButton), Qt::LeftButton);
  ASSERT_TRUE(rig.Settle());
  ASSERT_GE(trend.Store().Size(), size);
  EXPECT_EQ(trend.Store().At(size - 1).temperature, 212.0);
  EXPECT_EQ(trend.Scale().unitText,
            "\xB0"
            "F");
  EXPECT_EQ(trend.Scale().high, 1832);

  auto* pause = trend.findChild<QWidget*>(QStringLiteral("trendPause"));
  QTest::mouseClick(pause, Qt::LeftButton);
  EXPECT_TRUE(trend.IsPaused());
  const TrendInputs frozen = trend.View().Inputs();
  Poll();
  Poll();
  EXPECT_TRUE(trend.grab().save(QStringLiteral(ZEMRA_TEST_OUTPUT "/trend-paused-fahrenheit.png")));
  EXPECT_EQ(trend.View().Inputs().samples.size(), frozen.samples.size());
  EXPECT_TRUE(trend.View().Inputs().paused);
  QTest::mouseClick(pause, Qt::LeftButton);
  EXPECT_FALSE(trend.IsPaused());
  EXPECT_EQ(trend.View().Inputs().samples.size(), trend.Store().Size());

  // The View menu's shortcut hides the trend and shows it again.
  const int height = w().height();
  Press("Ctrl+Shift+T");
  EXPECT_FALSE(trend.isVisible());
  EXPECT_LT(w().height(), height - trend.height() / 2);  // no empty room where it was
  EXPECT_TRUE(w().grab().save(QStringLiteral(ZEMRA_TEST_OUTPUT "/trend-hidden.png")));
  Press("Ctrl+Shift+T");
  EXPECT_TRUE(trend.isVisible());
  EXPECT_GE(w().height(), height);
}

TEST_F(Monitoring, theTrendStartsAfreshForAnotherThermometerAndGoesOnForTheSameOne) {
  const std::string address = "127.0.25.5";
  ConnectTo(address);
  Poll();
  const TrendStore& trend = w().Trend()->Store();
  ASSERT_GE(trend.Size(), 2u);
  // The unit goes and comes back, found again by the next attempt.
  const auto reconnect = [&](long serialNumber) {
    simulator->Stop();
    ASSERT_TRUE(rig.Fire(timer::kPoll));
    ASSERT_FALSE(w().IsConnected());
    StartSimulator(address, serialNumber);
    ASSERT_TRUE(rig.Fire(timer::kConnect));
    ASSERT_TRUE(SpinUntil([&] { return w().IsConnected() && w().IsLinkIdle(); }));
  };
  const std::size_t before = trend.Size();
  reconnect(10001);
  EXPECT_EQ(trend.Size(), before + 1);  // the poll on connecting joins the same trend
  reconnect(4711);
  EXPECT_EQ(trend.Size(), 1u);  // another thermometer: only its own poll
  Poll();
  EXPECT_EQ(trend.Size(), 2u);
}

TEST_F(Monitoring, aRecordingMarksAnOutageAndAUnitsChange) {
  const std::string address = "127.0.25.6";
  ConnectTo(address);
  const QString csv = rig.DataPath(QStringLiteral("outage.csv"));
  StartRecording(csv);
  Poll();
  // The unit goes for ten seconds: the poll finds it gone, the attempts after it find nothing
  // until it is back.
  simulator->Stop();
  ASSERT_TRUE(rig.Fire(timer::kPoll));
  ASSERT_FALSE(w().IsConnected());
  QTest::qWait(10'000);
  StartSimulator(address);
  ASSERT_TRUE(rig.Fire(timer::kConnect));
  ASSERT_TRUE(SpinUntil([&] { return w().IsConnected() && w().IsLinkIdle(); }));
  Poll();
  // Fahrenheit from the panel's radio button, then a poll in the new unit.
  QTest::mouseClick(w().Control<QWidget>(ctl::kFahrenheitButton), Qt::LeftButton);
  ASSERT_TRUE(rig.Settle());
  Poll();
  Press("Ctrl+Shift+R");

  const QStringList lines = Lines(csv);
  const auto index = [&](const QString& start) {
    for (int i = 0; i < lines.size(); ++i)
      if (lines[i].startsWith(start)) return i;
    return -1;
  };
  const int header = index(QStringLiteral("time,"));
  ASSERT_GT(header, 0) << "the comment block comes before the header";
  EXPECT_EQ(index(QStringLiteral("# temperature unit: C")), header - 1);
  EXPECT_GE(index(QStringLiteral("# emissivity at the start: ")), 0);
  // The gap row: no readings, the unit, and why.
  const QRegularExpression gap(
      QStringLiteral("^[^,]+,,C,,,,,,gap: unit lost, (\\d+\\.\\d) s without readings$"));
  int gapRow = -1;
  for (int i = 0; i < lines.size(); ++i)
    if (gap.match(lines[i]).hasMatch()) gapRow = i;
  ASSERT_GT(gapRow, header) << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_GE(gap.match(lines[gapRow]).captured(1).toDouble(), 10.0);
  // Readings on either side of it, in Celsius; the change of unit noted, readings in F after.
  EXPECT_TRUE(lines[gapRow - 1].contains(QStringLiteral(",C,")));
  EXPECT_TRUE(lines[gapRow + 1].contains(QStringLiteral(",C,")));
  const int change = index(QStringLiteral("#"));
  const int unitsChange = [&] {
    for (int i = header; i < lines.size(); ++i)
      if (lines[i].endsWith(QStringLiteral(": temperatures from here on in F"))) return i;
    return -1;
  }();
  EXPECT_EQ(change, 0);
  ASSERT_GT(unitsChange, gapRow);
  ASSERT_LT(unitsChange + 1, lines.size());
  EXPECT_TRUE(lines[unitsChange + 1].contains(QStringLiteral(",F,")));
  // The trend broke its line where the unit was gone.
  const TrendStore& trend = w().Trend()->Store();
  int breaks = 0;
  for (std::size_t i = 1; i < trend.Size(); ++i) breaks += trend.At(i).startsLine ? 1 : 0;
  EXPECT_GE(breaks, 1);
}

}  // namespace
}  // namespace zemra
