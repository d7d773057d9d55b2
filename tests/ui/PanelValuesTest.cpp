// What the panel sends and what it lets the user reach: only values the user chose go to a unit,
// and every value the arrows reach is one a write takes. Driven by keys and clicks on the real
// window, with the stand-in thermometer behind it where a unit is involved.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <algorithm>
#include <map>

#include "WindowRig.h"
#include "sim/Simulator.h"
#include "widgets/CDecimalSpinCtrl.h"
#include "widgets/CListSpinCtrl.h"
#include "widgets/SpinButton.h"

namespace zemra {
namespace {

// The configuration file that a fresh data folder is given by the project's scripts.
const QByteArray kProjectDefaultFile =
    "[start]\r\n[Configuration information]\r\nLBL ZEMRA\r\nIRU 0\r\nTFN 0\r\nA1L 0\r\nA1M 1\r\n"
    "A1C 0\r\nA2L 0\r\nA2M 1\r\nA2C 0\r\nOMX 1000\r\nOMN 0\r\nOPT 0\r\nANC 0\r\nUAP 1000\r\n"
    "[end]\r\n\r\n";

class PanelValues : public ::testing::Test {
 protected:
  CQorvelControllerDlg& w() { return *rig.window; }
  QLineEdit* Edit(int id) { return w().Control<QLineEdit>(id); }
  CDecimalSpinCtrl* Spin(int id) { return w().Control<CDecimalSpinCtrl>(id); }

  void Type(int id, const QString& text) {
    QLineEdit* edit = Edit(id);
    ASSERT_NE(edit, nullptr) << id;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  void Click(int id) {
    auto* button = w().Control<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(rig.Settle());
  }
  // Up or Down pressed in a spin's field until its value stops changing: the end of its range.
  void StepToEnd(int spinId, Qt::Key key) {
    auto* spin = w().Control<SpinButton>(spinId);
    ASSERT_NE(spin, nullptr) << spinId;
    QLineEdit* edit = spin->Buddy();
    ASSERT_NE(edit, nullptr) << spinId;
    edit->setFocus();
    for (int presses = 0; presses < 5000; ++presses) {
      const QString before = edit->text();
      QTest::keyClick(edit, key);
      if (edit->text() == before) return;
    }
    FAIL() << spinId << " never reached an end";
  }
  void Press(const QKeySequence& keys) {
    w().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
    QTest::keySequence(&w(), keys);
    ASSERT_TRUE(rig.Settle());
  }
  std::vector<QString> Messages() {
    std::vector<QString> texts;
    for (const auto& shown : rig.prompts.shown())
      if (shown.kind == ScriptedPrompts::Kind::kMessage) texts.push_back(shown.text);
    return texts;
  }

  void StartSimulator(const std::string& address, sim::ThermometerConfig thermometer) {
    sim::SimulatorOptions options;
    options.tcpAddresses = {address};
    options.thermometer = thermometer;
    simulator = std::make_unique<sim::Simulator>(std::move(options));
    std::string error;
    ASSERT_TRUE(simulator->Start(&error)) << error;
  }
  void SendWindowTo(const std::string& address) {
    WriteAll(rig.SettingsPath(), QByteArray("[Communication Settings]\nSerialAddress 0\n"
                                            "UseTcpMode 1\nIpAddress ") +
                                     address.c_str() + "\n[end]\n");
  }
  void Connect() {
    ASSERT_TRUE(rig.Fire(timer::kConnect));
    ASSERT_TRUE(SpinUntil([&] { return w().IsConnected() && w().IsLinkIdle(); }));
  }
  void ConnectTo(const std::string& address, sim::ThermometerConfig thermometer = {}) {
    StartSimulator(address, thermometer);
    SendWindowTo(address);
    rig.Build();
    Connect();
  }
  // The values the unit was sent for `mnemonic`, in order.
  std::vector<long> SetsOf(const std::string& mnemonic) {
    std::vector<long> values;
    for (const sim::RecordEntry& e : simulator->Record().Entries())
      if (e.kind == "set" && e.command == mnemonic)
        values.push_back(std::stol(e.bytes.substr(e.bytes.find(' ') + 1)));
    return values;
  }
  void Shoot(const char* name) {
    w().grab().save(QStringLiteral(ZEMRA_TEST_OUTPUT "/") + QString::fromLatin1(name) + ".png");
  }

  WindowRig rig;
  std::unique_ptr<sim::Simulator> simulator;
};

TEST_F(PanelValues, aFixedClickSendsNoEmissivityOfAnotherUnitNorOneOutsideTheRange) {
  sim::ThermometerConfig ratio;
  ratio.kind = sim::ThermometerKind::Ratio;
  StartSimulator("127.0.125.1", ratio);
  simulator->Model().Set("NGR", "1200");
  SendWindowTo("127.0.125.1");
  rig.Build();
  Connect();
  ASSERT_EQ(Edit(ctl::kEmissivityEdit)->text(), "1.200");
  Click(ctl::kEmissivityAnalogueButton);
  Press(QKeySequence(Qt::Key_F6));  // Write to Thermometer
  ASSERT_EQ(simulator->Model().Settings().anc, 1);
  ASSERT_TRUE(w().IsPanelInSync());

  // Another unit answers at the same address: a single-wavelength one, on its analogue input.
  simulator->Stop();
  ASSERT_TRUE(rig.Fire(timer::kPoll));
  ASSERT_FALSE(w().IsConnected());
  StartSimulator("127.0.125.1", {});
  simulator->Model().Set("ANC", "1");
  rig.prompts.AnswerYes();  // read it over the panel's unsaved choice
  Connect();
  simulator->Record().Clear();
  rig.prompts.Clear();
  Click(ctl::kEmissivityFixedButton);
  ASSERT_EQ(SetsOf("ANC"), std::vector<long>{0});
  for (long ems : SetsOf("EMS")) {
    EXPECT_GE(ems, 100);
    EXPECT_LE(ems, 1000);
    EXPECT_NE(ems, 1200) << "the other unit's value";
  }
  // With nothing kept for this unit, it gets back the emissivity read from it.
  EXPECT_EQ(SetsOf("EMS"), std::vector<long>{950});
  EXPECT_EQ(simulator->Model().Settings().ems, 950);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(PanelValues, aFixedClickGivesTheUnitTheEmissivityLastWrittenToIt) {
  ConnectTo("127.0.125.7");
  ASSERT_EQ(Edit(ctl::kEmissivityEdit)->text(), "0.950");
  Type(ctl::kEmissivityEdit, QStringLiteral("0.800"));
  Press(QKeySequence(Qt::Key_F6));
  ASSERT_EQ(simulator->Model().Settings().ems, 800);
  Click(ctl::kEmissivityAnalogueButton);
  // The analogue input's value comes in with the next poll; the one written is the one kept.
  ASSERT_TRUE(rig.Fire(timer::kPoll));
  simulator->Record().Clear();
  Click(ctl::kEmissivityFixedButton);
  EXPECT_EQ(SetsOf("EMS"), std::vector<long>{800});
  EXPECT_EQ(Edit(ctl::kEmissivityEdit)->text(), "0.800");
}

TEST_F(PanelValues, aShownEmissivityOutsideTheRangeIsMarkedAndToldNotSent) {
  // A file saved for a ratio unit holds a non-grey ratio no single-wavelength unit takes; the
  // unit, on its analogue input, has no emissivity of its own for the panel to keep.
  const QString file = rig.DataPath(QStringLiteral("ratio.zcf"));
  WriteAll(file,
           "[start]\r\n[Configuration information]\r\nLBL R\r\nIRT 7\r\nNGR 1200\r\n"
           "ANC 1\r\n[end]\r\n\r\n");
  StartSimulator("127.0.125.2", {});
  simulator->Model().Set("ANC", "1");
  SendWindowTo("127.0.125.2");
  rig.Build();
  Connect();
  rig.prompts.AnswerPath(file);
  Press(QKeySequence::Open);
  ASSERT_EQ(Edit(ctl::kEmissivityEdit)->text(), "1.200");
  simulator->Record().Clear();
  rig.prompts.Clear();
  Click(ctl::kEmissivityFixedButton);
  EXPECT_EQ(SetsOf("ANC"), std::vector<long>{0});
  EXPECT_TRUE(SetsOf("EMS").empty()) << "1.2 is no emissivity";
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], w().ModuleString(90));
  EXPECT_TRUE(Edit(ctl::kEmissivityEdit)->property("outOfRange").toBool());
  Shoot("panel-emissivity-out-of-range");
  // Write refuses it with the same message, and sends nothing.
  rig.prompts.Clear();
  simulator->Record().Clear();
  Press(QKeySequence(Qt::Key_F6));
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages()[0], w().ModuleString(90));
  EXPECT_TRUE(SetsOf("EMS").empty());
  // Stepped back into the range, the mark goes.
  Edit(ctl::kEmissivityEdit)->setFocus();
  QTest::keyClick(Edit(ctl::kEmissivityEdit), Qt::Key_Down);
  EXPECT_EQ(Edit(ctl::kEmissivityEdit)->text(), "1.000");
  EXPECT_FALSE(Edit(ctl::kEmissivityEdit)->property("outOfRange").toBool());
}

TEST_F(PanelValues, aUnitsOwnOutputsOutOfStepAreShownAsReadMarkedAndRefusedByWrite) {
  StartSimulator("127.0.125.8", {});
  ASSERT_TRUE(simulator->Model().Set("OMN", "900"));
  ASSERT_TRUE(simulator->Model().Set("OMX", "600"));
  SendWindowTo("127.0.125.8");
  rig.Build();
  Connect();
  EXPECT_TRUE(Messages().empty()) << "a read tells nothing by itself";
  for (const auto& [edit, shown] :
       {std::pair{ctl::kOutputMinimumEdit, "900"}, std::pair{ctl::kOutputMaximumEdit, "600"}}) {
    EXPECT_EQ(Edit(edit)->text(), shown);
    EXPECT_TRUE(Edit(edit)->property("outOfRange").toBool()) << edit;
  }
  EXPECT_FALSE(Edit(ctl::kAlarm1LevelEdit)->property("outOfRange").toBool());
  Type(ctl::kLabelEdit, QStringLiteral("EDITED"));
  simulator->Record().Clear();
  Press(QKeySequence(Qt::Key_F6));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0],
            "The analogue output maximum must be at least 50 degrees above the minimum.");
  EXPECT_TRUE(SetsOf("OMN").empty());
  EXPECT_TRUE(SetsOf("LBL").empty());
}

TEST_F(PanelValues, aUnitsChangeKeepsAnUnsentLevelAsAnEditInTheNewUnits) {
  ConnectTo("127.0.125.3");
  ASSERT_FALSE(w().IsCommandEnabled(cmd::kWrite));
  Type(ctl::kAlarm1LevelEdit, QStringLiteral("600"));
  Click(ctl::kFahrenheitButton);
  EXPECT_EQ(Edit(ctl::kAlarm1LevelEdit)->text(), "1112");
  EXPECT_FALSE(w().IsPanelInSync());
  EXPECT_TRUE(w().IsCommandEnabled(cmd::kWrite));
  simulator->Record().Clear();
  rig.prompts.Clear();
  Press(QKeySequence(Qt::Key_F6));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(SetsOf("A1L"), std::vector<long>{1112});
  EXPECT_EQ(simulator->Model().Settings().alarmLevelC[0], 600.0);
  // Without edits, a units change leaves the panel in step with the unit, which converts too.
  Click(ctl::kCelsiusButton);
  EXPECT_TRUE(w().IsPanelInSync());
  EXPECT_EQ(Edit(ctl::kAlarm1LevelEdit)->text(), "600");
}

TEST_F(PanelValues, aFahrenheitUnitsOutputMinimumStepsOnlyToWhatAWriteTakes) {
  sim::ThermometerConfig fahrenheit;
  fahrenheit.fahrenheit = true;
  ConnectTo("127.0.125.4", fahrenheit);
  ASSERT_EQ(w().MinOutputSpan(), 90);
  ASSERT_EQ(Edit(ctl::kOutputMaximumEdit)->text(), "1832");
  // As read, before any edit: the limits already keep the Fahrenheit span.
  EXPECT_DOUBLE_EQ(Spin(ctl::kOutputMinimumSpin)->Maximum(), 1742);
  EXPECT_DOUBLE_EQ(Spin(ctl::kOutputMaximumSpin)->Minimum(),
                   Spin(ctl::kOutputMinimumSpin)->GetValue() + 90);
  Type(ctl::kOutputMinimumEdit, QStringLiteral("1700"));
  StepToEnd(ctl::kOutputMinimumSpin, Qt::Key_Up);
  EXPECT_EQ(Edit(ctl::kOutputMinimumEdit)->text(), "1742");
  simulator->Record().Clear();
  rig.prompts.Clear();
  Press(QKeySequence(Qt::Key_F6));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(SetsOf("OMN").back(), 1742);
  // The maximum now steps down no further than the span above that minimum.
  StepToEnd(ctl::kOutputMaximumSpin, Qt::Key_Down);
  EXPECT_EQ(Edit(ctl::kOutputMaximumEdit)->text(), "1832");
}

TEST_F(PanelValues, offlineEverySpinAtEitherEndSavesAndOpensBackUnchanged) {
  WriteAll(rig.DataPath(QStringLiteral("default.zcf")), kProjectDefaultFile);
  rig.Build();
  EXPECT_EQ(Spin(ctl::kEmissivitySpin)->StepSize(), 0.001);
  Click(ctl::kProcessingPeakPickerButton);  // shows the peak picker's spins too
  const int spins[] = {ctl::kEmissivitySpin,    ctl::kAlarm1LevelSpin,   ctl::kAlarm2LevelSpin,
                       ctl::kThresholdSpin,     ctl::kDelayOnSpin,       ctl::kDelayOffSpin,
                       ctl::kOutputMaximumSpin, ctl::kOutputMinimumSpin, ctl::kCalibrationSpin};
  const int edits[] = {ctl::kEmissivityEdit,    ctl::kAlarm1LevelEdit,   ctl::kAlarm2LevelEdit,
                       ctl::kThresholdEdit,     ctl::kDelayOnEdit,       ctl::kDelayOffEdit,
                       ctl::kOutputMaximumEdit, ctl::kOutputMinimumEdit, ctl::kCalibrationEdit,
                       ctl::kDecayEdit,         ctl::kLabelEdit};
  for (Qt::Key end : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Up}) {
    for (int id : spins) StepToEnd(id, end);
    StepToEnd(ctl::kDecaySpin, end);
    // What a unit of the offline range would take.
    const double emissivity = Spin(ctl::kEmissivitySpin)->GetValue();
    EXPECT_TRUE(emissivity >= 0.1 - 1e-9 && emissivity <= 1.0 + 1e-9) << emissivity;
    for (int id : {ctl::kAlarm1LevelSpin, ctl::kAlarm2LevelSpin, ctl::kThresholdSpin}) {
      EXPECT_GE(Spin(id)->GetValue(), 0) << id;
      EXPECT_LE(Spin(id)->GetValue(), 1000) << id;
    }
    const double omx = Spin(ctl::kOutputMaximumSpin)->GetValue();
    const double omn = Spin(ctl::kOutputMinimumSpin)->GetValue();
    EXPECT_GE(omx - omn, 50) << omn << " to " << omx;
    EXPECT_LE(omx, 1000);
    EXPECT_GE(omn, 0);

    std::map<int, QString> before;
    for (int id : edits) before[id] = Edit(id)->text();
    const QString path = rig.DataPath(QStringLiteral("ends.zcf"));
    rig.prompts.Clear();
    rig.prompts.AnswerPath(path);
    Press(QKeySequence(QStringLiteral("Ctrl+Shift+S")));  // Save As
    ASSERT_TRUE(Messages().empty()) << Messages()[0].toStdString();
    ASSERT_TRUE(w().IsConfigSaved());
    Press(QKeySequence::New);  // the default file again
    ASSERT_TRUE(w().ConfigFilePath().ends_with("default.zcf"));
    rig.prompts.AnswerPath(path);
    Press(QKeySequence::Open);
    for (int id : edits) EXPECT_EQ(Edit(id)->text(), before[id]) << id;
    EXPECT_TRUE(Messages().empty());
  }
  Shoot("panel-offline-ends");
}

TEST_F(PanelValues, anOutputTypedBeyondItsLimitLeavesTheOtherSteppingInsideTheRange) {
  rig.Build();  // offline: a Celsius unit measuring 0 to 1000
  struct Case {
    int typedEdit;
    const char* typed;
    int steppedSpin;
    Qt::Key key;
    const char* reached;  // the stepped output's value at the end of its range
  };
  const Case cases[] = {
      {ctl::kOutputMinimumEdit, "990", ctl::kOutputMaximumSpin, Qt::Key_Down, "1000"},
      {ctl::kOutputMinimumEdit, "-500", ctl::kOutputMaximumSpin, Qt::Key_Down, "50"},
      {ctl::kOutputMaximumEdit, "20", ctl::kOutputMinimumSpin, Qt::Key_Up, "0"},
      {ctl::kOutputMaximumEdit, "1700", ctl::kOutputMinimumSpin, Qt::Key_Up, "950"},
  };
  for (const Case& c : cases) {
    Type(ctl::kOutputMinimumEdit, QStringLiteral("0"));
    Type(ctl::kOutputMaximumEdit, QStringLiteral("1000"));
    Type(c.typedEdit, QString::fromLatin1(c.typed));
    EXPECT_TRUE(Edit(c.typedEdit)->property("outOfRange").toBool()) << c.typed;
    StepToEnd(c.steppedSpin, c.key);
    EXPECT_EQ(w().Control<SpinButton>(c.steppedSpin)->Buddy()->text(), c.reached) << c.typed;
  }
}

TEST_F(PanelValues, aReadOverAFieldThatIsNoValueReplacesItWithoutAWord) {
  StartSimulator("127.0.125.9", {});
  SendWindowTo("127.0.125.9");
  rig.Build();
  Type(ctl::kCalibrationEdit, QStringLiteral("1000.5"));
  rig.prompts.Clear();
  rig.prompts.AnswerYes();  // read the unit over the panel's edits
  Connect();
  EXPECT_TRUE(Messages().empty()) << Messages()[0].toStdString();
  EXPECT_EQ(Edit(ctl::kCalibrationEdit)->text(), "1000");
  EXPECT_TRUE(w().IsPanelInSync());
  // The same for the read command, over text that is no number at all.
  ASSERT_TRUE(simulator->Model().Set("UAP", "1010"));
  for (const char* typed : {"x12", "999.9"}) {
    Type(ctl::kCalibrationEdit, QString::fromLatin1(typed));
    rig.prompts.Clear();
    rig.prompts.AnswerYes();
    Press(QKeySequence(Qt::Key_F5));  // Read from Thermometer
    EXPECT_TRUE(Messages().empty()) << typed;
    EXPECT_EQ(Edit(ctl::kCalibrationEdit)->text(), "1010") << typed;
    EXPECT_TRUE(w().IsPanelInSync()) << typed;
  }
}

TEST_F(PanelValues, aFullPollLeavesTextThatIsNoNumberForTheWriteToRefuse) {
  ConnectTo("127.0.125.5");
  Type(ctl::kEmissivityEdit, QStringLiteral("0.9x"));
  rig.prompts.Clear();
  for (int poll = 0; poll < 11; ++poll) ASSERT_TRUE(rig.Fire(timer::kPoll));  // a full one among
  EXPECT_TRUE(rig.prompts.shown().empty());
  EXPECT_EQ(Edit(ctl::kEmissivityEdit)->text(), "0.9x");
  Press(QKeySequence(Qt::Key_F6));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Please enter a numeric value");
}

TEST_F(PanelValues, aFileOpenedOfflineDisablesALevelItsModeHasAndThatLevelBlocksNoWrite) {
  const QString file = rig.DataPath(QStringLiteral("ambient.zcf"));
  WriteAll(file,
           "[start]\r\n[Configuration information]\r\nLBL AMBIENT\r\nIRU 0\r\nTFN 0\r\n"
           "A1L 5000\r\nA1M 2\r\nA1C 0\r\nA2L 900\r\nA2M 1\r\nA2C 0\r\nOMX 1000\r\nOMN 0\r\n"
           "OPT 0\r\nANC 0\r\nUAP 1000\r\n[end]\r\n\r\n");
  StartSimulator("127.0.125.6", {});
  SendWindowTo("127.0.125.6");
  rig.Build();
  ASSERT_FALSE(w().IsConnected());
  rig.prompts.AnswerPath(file);
  Press(QKeySequence::Open);
  EXPECT_EQ(w().Control<QComboBox>(ctl::kAlarm1ModeCombo)->currentText(), "Internal Ambient");
  EXPECT_FALSE(Edit(ctl::kAlarm1LevelEdit)->isEnabled());
  EXPECT_FALSE(Spin(ctl::kAlarm1LevelSpin)->isEnabled());
  EXPECT_TRUE(Edit(ctl::kAlarm2LevelEdit)->isEnabled());
  EXPECT_EQ(Edit(ctl::kAlarm1LevelEdit)->text(), "5000");
  EXPECT_FALSE(Edit(ctl::kAlarm1LevelEdit)->property("outOfRange").toBool());
  Shoot("panel-offline-ambient");
  // Kept over the unit's own configuration, the panel is written as it stands.
  Type(ctl::kLabelEdit, QStringLiteral("AMBIENT 2"));
  rig.prompts.AnswerNo();  // do not read the unit over these edits
  Connect();
  rig.prompts.Clear();
  simulator->Record().Clear();
  Press(QKeySequence(Qt::Key_F6));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(SetsOf("A1M"), std::vector<long>{2});
  EXPECT_TRUE(SetsOf("A1L").empty()) << "an Internal Ambient alarm has no level to send";
  EXPECT_EQ(SetsOf("A2L"), std::vector<long>{900});
  EXPECT_EQ(Edit(ctl::kAlarm1LevelEdit)->text(), "5000");
  EXPECT_TRUE(w().IsPanelInSync());
}

}  // namespace
}  // namespace zemra
