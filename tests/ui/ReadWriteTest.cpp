// Reading the whole configuration from the stand-in thermometer and writing it back, from the
// keys and the toolbar, and the read every connection makes with its "Recall.zcf".
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <sstream>

#include "PtyResolver.h"
#include "WindowRig.h"
#include "cli/Cli.h"
#include "cli/CommandIo.h"
#include "platform/SerialBackend.h"
#include "sim/Simulator.h"
#include "widgets/CDecimalSpinCtrl.h"

namespace zemra {
namespace {

class ReadWrite : public ::testing::Test {
 protected:
  CQorvelControllerDlg& w() { return *rig.window; }
  QLineEdit* Edit(int id) { return w().Control<QLineEdit>(id); }

  void StartSimulator(sim::SimulatorOptions options) {
    options.thermometer.serialNumber = 4711;
    options.thermometer.label = "FURNACE 3";
    simulator = std::make_unique<sim::Simulator>(std::move(options));
    std::string error;
    ASSERT_TRUE(simulator->Start(&error)) << error;
  }
  // The window sent over Ethernet to a stand-in thermometer at `address`; not yet connected.
  void BuildForEthernet(const std::string& address, sim::ThermometerConfig thermometer = {}) {
    address_ = address;
    sim::SimulatorOptions options;
    options.tcpAddresses = {address};
    options.thermometer = thermometer;
    StartSimulator(options);
    WriteAll(rig.SettingsPath(), QByteArray("[Communication Settings]\nSerialAddress 0\n"
                                            "UseTcpMode 1\nIpAddress ") +
                                     address.c_str() + "\n[end]\n");
    rig.Build();
  }
  // The window on a serial line to the simulator's pty, at line address `lineAddress`.
  void BuildForSerial(int lineAddress) {
    sim::SimulatorOptions options;
    options.ptyLink = scratch.path().toStdString() + "/ttyZEMRA";
    StartSimulator(options);
    WriteAll(rig.SettingsPath(), QByteArray("[Communication Settings]\nSerialAddress ") +
                                     QByteArray::number(lineAddress) +
                                     "\nSerialBaudRate 3\nSerialPort 1\nUseTcpMode 0\n[end]\n");
    const std::string link = *options.ptyLink;
    const std::string log = scratch.path().toStdString() + "/ZEMRAnet.log";
    rig.Build([link, log](EventPoster poster) {
      return std::make_unique<CQRVSerialPort>(std::move(poster), SystemClock(),
                                              MakeTermiosBackend(),
                                              std::make_shared<PtyResolver>(link), TrafficLog(log));
    });
  }
  void Connect() {
    ASSERT_TRUE(rig.Fire(timer::kConnect));
    ASSERT_TRUE(SpinUntil([&] { return w().IsConnected() && w().IsLinkIdle(); }, 15000));
  }
  void Press(const QKeySequence& keys) {
    w().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
    QTest::keySequence(&w(), keys);
    ASSERT_TRUE(rig.Settle());
  }
  // Write to thermometer as a click on its toolbar button.
  void ClickWrite() {
    auto* toolbar = w().findChild<QToolBar*>(QStringLiteral("toolbar"));
    ASSERT_NE(toolbar, nullptr);
    QAction* write = nullptr;
    for (QAction* action : toolbar->actions())
      if (action->toolTip() == "Write to Thermometer (F6)") write = action;
    ASSERT_NE(write, nullptr);
    QTest::mouseClick(toolbar->widgetForAction(write), Qt::LeftButton);
    ASSERT_TRUE(rig.Settle());
  }
  void Type(int id, const QString& text) {
    QLineEdit* edit = Edit(id);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  std::vector<std::string> Frames(const char* kind) {
    std::vector<std::string> frames;
    for (const sim::RecordEntry& e : simulator->Record().Entries())
      if (e.kind == kind) frames.push_back(e.command);
    return frames;
  }
  // zemractl, run as a user would run it against the same unit.
  int Zemractl(std::vector<std::string> args) {
    args.insert(args.begin(), {"--tcp", address_});
    std::ostringstream out, err;
    cli::NoInterrupt interrupt;
    cli::CommandIo io{out, err, interrupt};
    const int exit = cli::RunCli(args, io);
    EXPECT_EQ(exit, 0) << err.str();
    return exit;
  }

  QTemporaryDir scratch;
  WindowRig rig;
  std::unique_ptr<sim::Simulator> simulator;
  std::string address_;
};

TEST_F(ReadWrite, aConnectionReadsTheUnitIntoThePanelAndKeepsItInRecallZcf) {
  BuildForEthernet("127.0.26.1");
  Connect();
  EXPECT_EQ(Edit(ctl::kLabelEdit)->text(), "FURNACE 3");
  EXPECT_EQ(w().windowTitle(), w().ModuleString(1) + " - Config.zcf");
  EXPECT_EQ(w().ConfigFilePath(), rig.DataPath("Config.zcf").toStdString());
  EXPECT_FALSE(QFile::exists(rig.DataPath("Config.zcf")));
  EXPECT_TRUE(w().IsConfigSaved());
  EXPECT_TRUE(w().IsPanelInSync());
  EXPECT_FALSE(w().IsCommandEnabled(cmd::kWrite));
  EXPECT_TRUE(rig.timers->IsRunning(timer::kPoll));
  EXPECT_TRUE(rig.prompts.shown().empty());

  // The same file zemractl writes for the same unit.
  const std::string cliFile = scratch.path().toStdString() + "/read.zcf";
  Zemractl({"read-config", cliFile});
  const QByteArray recall = ReadAll(rig.DataPath("Recall.zcf"));
  EXPECT_FALSE(recall.isEmpty());
  EXPECT_EQ(recall, ReadAll(QString::fromStdString(cliFile)));
}

TEST_F(ReadWrite, editsSavedNowhereAreAskedAboutBeforeTheConnectionsRead) {
  BuildForEthernet("127.0.26.2");
  WriteAll(rig.DataPath("Recall.zcf"), "old");
  Type(ctl::kLabelEdit, "MY SETUP");
  rig.prompts.AnswerNo();
  Connect();
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_EQ(rig.prompts.shown()[0].text, w().ModuleString(52));
  EXPECT_EQ(Edit(ctl::kLabelEdit)->text(), "MY SETUP");
  EXPECT_EQ(ReadAll(rig.DataPath("Recall.zcf")), "old");
  EXPECT_EQ(w().ConfigFilePath(), rig.DataPath("ConfigFile.zcf").toStdString());
  EXPECT_TRUE(w().IsCommandEnabled(cmd::kWrite));
  // Nothing of the unit's configuration was asked for.
  const std::vector<std::string> reads = Frames("read");
  EXPECT_EQ(std::count(reads.begin(), reads.end(), "UAP"), 0);
}

TEST_F(ReadWrite, theReadCommandOverUnsentEditsAsksAndNoKeepsThem) {
  BuildForEthernet("127.0.26.3");
  Connect();
  Type(ctl::kLabelEdit, "UNSENT");
  rig.prompts.AnswerNo();
  Press(QKeySequence(Qt::Key_F5));
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_EQ(rig.prompts.shown()[0].text, w().ModuleString(52));
  EXPECT_EQ(Edit(ctl::kLabelEdit)->text(), "UNSENT");
  EXPECT_TRUE(w().IsCommandEnabled(cmd::kWrite));

  rig.prompts.AnswerYes();
  Press(QKeySequence(Qt::Key_F5));
  EXPECT_EQ(Edit(ctl::kLabelEdit)->text(), "FURNACE 3");
  EXPECT_FALSE(w().IsCommandEnabled(cmd::kWrite));
}

// The window's write and zemractl's write of the same values send the same set frames, in the
// same order; over Ethernet no unit address follows the store.
TEST_F(ReadWrite, aWriteSendsWhatZemractlSendsAndThePanelIsInSyncAfterwards) {
  BuildForEthernet("127.0.26.4");
  Connect();
  Type(ctl::kLabelEdit, "LINE 7");
  Type(ctl::kOutputMaximumEdit, "800");
  simulator->Record().Clear();
  ClickWrite();
  EXPECT_TRUE(rig.prompts.shown().empty());
  const std::vector<std::string> windowSets = Frames("set");
  ASSERT_FALSE(windowSets.empty());
  EXPECT_EQ(windowSets.back(), "MEM");
  EXPECT_FALSE(w().IsCommandEnabled(cmd::kWrite));
  EXPECT_EQ(w().PollCycle(), 10) << "the next poll is a full one";
  EXPECT_EQ(simulator->Model().Read("LBL").value_or(""), "LINE 7");

  const std::string file = scratch.path().toStdString() + "/same.zcf";
  rig.prompts.AnswerPath(QString::fromStdString(file));
  Press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  simulator->Record().Clear();
  Zemractl({"write-config", file});
  EXPECT_EQ(Frames("set"), windowSets);
}

TEST_F(ReadWrite, aOneToOneSerialWriteSetsTheUnitAddressAfterTheStore) {
  BuildForSerial(0);
  Connect();
  Type(ctl::kLabelEdit, "SERIAL");
  simulator->Record().Clear();
  ClickWrite();
  const std::vector<std::string> sets = Frames("set");
  ASSERT_GE(sets.size(), 2u);
  EXPECT_EQ(sets[sets.size() - 2], "MEM");
  EXPECT_EQ(sets.back(), "COM");
}

TEST_F(ReadWrite, anAddressedSerialWriteEndsWithTheStore) {
  BuildForSerial(1);
  Connect();
  Type(ctl::kLabelEdit, "SERIAL");
  simulator->Record().Clear();
  ClickWrite();
  const std::vector<std::string> sets = Frames("set");
  ASSERT_FALSE(sets.empty());
  EXPECT_EQ(sets.back(), "MEM");
}

TEST_F(ReadWrite, aFahrenheitUnitSetsTheGaugeAndTheOutputSpan) {
  sim::ThermometerConfig unit;
  unit.fahrenheit = true;
  BuildForEthernet("127.0.26.5", unit);
  Connect();
  EXPECT_EQ(w().MinOutputSpan(), 90);
  EXPECT_EQ(w().Members().units, 1);
  EXPECT_TRUE(w().Control<QAbstractButton>(ctl::kFahrenheitButton)->isChecked());
}

// A unit that refuses the write (an error reply to the information the write starts with): the
// message, the connection kept, and the edits still to be sent.
TEST_F(ReadWrite, aRefusedWriteIsShownAndWriteStaysEnabled) {
  BuildForEthernet("127.0.26.6");
  Connect();
  Type(ctl::kLabelEdit, "REFUSED");
  simulator->Faults().Update([](sim::Faults& faults) {
    faults.rules.push_back({sim::ReplyFault::ErrorReply, "IFO", "*?"});
  });
  simulator->Record().Clear();
  ClickWrite();
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_EQ(rig.prompts.shown()[0].caption, w().ModuleString(1));
  EXPECT_TRUE(rig.prompts.shown()[0].text.endsWith(w().ModuleString(190)));
  EXPECT_TRUE(Frames("set").empty());
  EXPECT_TRUE(w().IsConnected());
  EXPECT_FALSE(w().IsPanelInSync());
  EXPECT_TRUE(w().IsCommandEnabled(cmd::kWrite));
  EXPECT_TRUE(rig.timers->IsRunning(timer::kPoll));
}

// A unit that goes silent in the middle of the connection's read: the read says so and drops the
// unit, nothing of it is kept as its configuration, the current file stays, no poll is started.
TEST_F(ReadWrite, aUnitLostDuringTheConnectionsReadLeavesRecallZcfAsItWas) {
  BuildForEthernet("127.0.26.7");
  WriteAll(rig.DataPath("Recall.zcf"), "old");
  simulator->Faults().Update([](sim::Faults& faults) {
    faults.rules.push_back({sim::ReplyFault::Silent, "A1L", ""});
    faults.rules.push_back({sim::ReplyFault::Silent, "PROBE", ""});
  });
  ASSERT_TRUE(rig.Fire(timer::kConnect));
  ASSERT_TRUE(SpinUntil([&] { return rig.timers->IsRunning(timer::kConnect); }, 20000));
  ASSERT_TRUE(rig.Settle(20000));
  EXPECT_FALSE(w().IsConnected());
  EXPECT_EQ(ReadAll(rig.DataPath("Recall.zcf")), "old");
  EXPECT_EQ(w().ConfigFilePath(), rig.DataPath("ConfigFile.zcf").toStdString());
  EXPECT_FALSE(rig.timers->IsRunning(timer::kPoll));
  // The read's own message says what could not be read; nothing follows it.
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_EQ(rig.prompts.shown()[0].caption, w().ModuleString(1));
}

// A save while connected asks the unit for its information first; when it does not give it,
// nothing is written and the user is told so.
TEST_F(ReadWrite, aSaveWhoseUnitInformationCannotBeReadSaysSoAndWritesNothing) {
  BuildForEthernet("127.0.26.9");
  Connect();
  WriteAll(rig.DataPath("Config.zcf"), "old");
  simulator->Faults().Update([](sim::Faults& faults) {
    faults.rules.push_back({sim::ReplyFault::ErrorReply, "IFO", "*?"});
  });
  Press(QKeySequence(Qt::CTRL | Qt::Key_S));
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_EQ(rig.prompts.shown()[0].caption, w().ModuleString(50));
  EXPECT_EQ(rig.prompts.shown()[0].text,
            rig.DataPath("Config.zcf") +
                " was not saved: the thermometer's information could not be read.");
  EXPECT_EQ(ReadAll(rig.DataPath("Config.zcf")), "old");
}

// What zemractl reads from a unit opens in a window that has never met it.
TEST_F(ReadWrite, aFileZemractlReadFromAUnitOpensInTheWindow) {
  sim::ThermometerConfig unit;
  unit.kind = sim::ThermometerKind::Ratio;
  BuildForEthernet("127.0.26.10", unit);
  simulator->Model().Set("TFN", "2");
  simulator->Model().Set("PON", "23");
  const std::string file = scratch.path().toStdString() + "/from-unit.zcf";
  Zemractl({"read-config", file});
  rig.prompts.AnswerPath(QString::fromStdString(file));
  Press(QKeySequence(Qt::CTRL | Qt::Key_O));
  EXPECT_EQ(rig.prompts.shown().size(), 1u);
  EXPECT_EQ(Edit(ctl::kLabelEdit)->text(), "FURNACE 3");
  EXPECT_EQ(Edit(ctl::kEmissivityEdit)->text(), "1.000");
  EXPECT_EQ(Edit(ctl::kDelayOnEdit)->text(), "2.3");
  const std::string text = ReadAll(QString::fromStdString(file)).toStdString();
  const std::size_t a1l = text.find("A1L ");
  ASSERT_NE(a1l, std::string::npos);
  EXPECT_EQ(Edit(ctl::kAlarm1LevelEdit)->text().toStdString(),
            text.substr(a1l + 4, text.find('\r', a1l) - a1l - 4));
  EXPECT_TRUE(w().Control<QAbstractButton>(ctl::kProcessingPeakPickerButton)->isChecked());
  EXPECT_FALSE(w().IsConnected());
}

// The panel as each kind of unit leaves it after the connection's read: every field filled, the
// emissivity controls only where the kind has them.
class ReadWriteKinds
    : public ReadWrite,
      public ::testing::WithParamInterface<std::pair<sim::ThermometerKind, const char*>> {};

TEST_P(ReadWriteKinds, theConnectedPanelReadsWellForEachKindOfUnit) {
  const auto [kind, name] = GetParam();
  sim::ThermometerConfig unit;
  unit.kind = kind;
  BuildForEthernet(std::string("127.0.27.") + std::to_string(static_cast<int>(kind) + 1), unit);
  Connect();
  w().grab().save(QStringLiteral(ZEMRA_TEST_OUTPUT "/window-read-%1.png").arg(name));
  for (int id : {ctl::kDelayOffEdit, ctl::kCalibrationEdit, ctl::kAlarm1LevelEdit})
    EXPECT_FALSE(Edit(id)->text().isEmpty()) << id;
  for (int id : {ctl::kEmissivitySpin, ctl::kEmissivityCaption})
    EXPECT_EQ(w().Control(id)->isVisible(), kind != sim::ThermometerKind::Neither) << id;
  EXPECT_TRUE(rig.prompts.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReadWriteKinds,
                         ::testing::Values(std::pair{sim::ThermometerKind::Single, "single"},
                                           std::pair{sim::ThermometerKind::Ratio, "ratio"},
                                           std::pair{sim::ThermometerKind::Neither, "neither"}));

}  // namespace
}  // namespace zemra
