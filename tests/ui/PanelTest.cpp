// The parameter panel as a user works in it: typing, clicking and choosing on the real
// controls, with the stand-in thermometer behind the window where a unit is involved.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <algorithm>

#include "WindowRig.h"
#include "sim/Simulator.h"
#include "widgets/CDecimalSpinCtrl.h"

namespace zemra {
namespace {

// Every helper reaches the controls through w(), which dereferences rig.window. So each test
// builds the window with rig.Build() or ConnectTo before touching any control.
class Panel : public ::testing::Test {
 protected:
  CQorvelControllerDlg& w() { return *rig.window; }
  QLineEdit* Edit(int id) { return w().Control<QLineEdit>(id); }
  CDecimalSpinCtrl* Spin(int id) { return w().Control<CDecimalSpinCtrl>(id); }
  QComboBox* Combo(int id) { return w().Control<QComboBox>(id); }
  QAbstractButton* Button(int id) { return w().Control<QAbstractButton>(id); }

  // Replaces a field's text as a user would: select all, type.
  void Type(int id, const QString& text) {
    QLineEdit* edit = Edit(id);
    ASSERT_NE(edit, nullptr) << id;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  // Key presses that carry any character, as a keyboard layout or an input method delivers them.
  void TypeCharacters(int id, const QString& text) {
    QLineEdit* edit = Edit(id);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(edit, &press);
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(edit, &release);
    }
  }
  void Click(int id) {
    QAbstractButton* button = Button(id);
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Chooses item `index` of an alarm-mode list with the keyboard, as a user can.
  void Choose(int comboId, int index) {
    QComboBox* combo = Combo(comboId);
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
  }
  // The texts of the prompts recorded since rig.prompts was last cleared.
  std::vector<QString> Messages() {
    std::vector<QString> texts;
    for (const auto& shown : rig.prompts.shown()) texts.push_back(shown.text);
    return texts;
  }

  // A stand-in thermometer on its own loopback address, the window sent to it over Ethernet.
  void ConnectTo(const std::string& address, sim::ThermometerConfig thermometer = {}) {
    sim::SimulatorOptions options;
    options.tcpAddresses = {address};
    options.thermometer = thermometer;
    simulator = std::make_unique<sim::Simulator>(std::move(options));
    std::string error;
    ASSERT_TRUE(simulator->Start(&error)) << error;
    WriteAll(rig.SettingsPath(), QByteArray("[Communication Settings]\nSerialAddress 0\n"
                                            "UseTcpMode 1\nIpAddress ") +
                                     address.c_str() + "\n[end]\n");
    rig.Build();
    ASSERT_TRUE(rig.Fire(timer::kConnect));
    ASSERT_TRUE(SpinUntil([&] { return w().IsConnected() && w().IsLinkIdle(); }));
  }
  // The unit's range and kind into the panel, as a double click on the gauge asks for.
  void ApplyTheUnitsRanges() {
    QWidget* gauge = w().Control(ctl::kInternalGauge);
    ASSERT_NE(gauge, nullptr);
    QTest::mouseDClick(gauge, Qt::LeftButton);
    ASSERT_TRUE(rig.Settle());
  }
  // Each recorded set becomes its command, a space, and whatever follows the first space of its
  // raw bytes. With no space, find gives npos, and npos + 1 wraps to 0, so all the bytes are kept.
  std::vector<std::string> SetsSeen() {
    std::vector<std::string> sets;
    for (const sim::RecordEntry& e : simulator->Record().Entries())
      if (e.kind == "set") sets.push_back(e.command + " " + e.bytes.substr(e.bytes.find(' ') + 1));
    return sets;
  }

  // Declared before simulator, so the rig is destroyed after it: the simulator goes away while the
  // window still exists.
  WindowRig rig;
  std::unique_ptr<sim::Simulator> simulator;
};

TEST_F(Panel, comesUpWithItsConstructionValuesAndEveryRadioGroupChosen) {
  rig.Build();
  EXPECT_TRUE(Button(ctl::kCelsiusButton)->isChecked());
  EXPECT_TRUE(Button(ctl::kEmissivityFixedButton)->isChecked());
  EXPECT_TRUE(Button(ctl::kProcessingNoneButton)->isChecked());
  EXPECT_TRUE(Button(ctl::kAlarm1OpenButton)->isChecked());
  EXPECT_TRUE(Button(ctl::kOutput0To20Button)->isChecked());
  EXPECT_EQ(Combo(ctl::kAlarm1ModeCombo)->currentText(), "High Alarm");
  EXPECT_EQ(Combo(ctl::kAlarm2ModeCombo)->currentText(), "High Alarm");
  // Groups that share the form as parent do not exclude each other.
  Click(ctl::kFahrenheitButton);
  EXPECT_TRUE(Button(ctl::kEmissivityFixedButton)->isChecked());
  EXPECT_TRUE(Button(ctl::kFahrenheitButton)->isChecked());
  for (int id :
       {ctl::kEmissivityEdit, ctl::kDelayOnEdit, ctl::kDelayOffEdit, ctl::kCalibrationEdit})
    EXPECT_FALSE(Edit(id)->text().isEmpty()) << id;
  // The emissivity field shows three decimals and the off-delay field one.
  EXPECT_EQ(Edit(ctl::kEmissivityEdit)->text(), "1.000");
  EXPECT_EQ(Edit(ctl::kDelayOffEdit)->text(), "1.0");
  // Nothing of a unit without a unit.
  for (int id : {ctl::kAlarm1LampCaption, ctl::kLabelStatus, ctl::kCalibrationLampCaption})
    EXPECT_FALSE(w().Control(id)->isEnabled()) << id;
}

TEST_F(Panel, theEmissivityFieldRefusesTextThatIsNoNumberOnEverySave) {
  rig.Build();
  EXPECT_EQ(RejectedEmissivityCharacterCount(), 79);
  struct Case {
    const char* typed;
    bool refused;
  };
  // Exponent notation and negative zero count as numbers. A comma, a trailing letter, nan, and
  // 1e400 (beyond a double's range) are all refused.
  for (const Case& c : {Case{"1,5", true}, Case{"0.9x", true}, Case{"9.5e-1", false},
                        Case{"-0", false}, Case{"nan", true}, Case{"1e400", true}}) {
    rig.prompts.Clear();
    Type(ctl::kEmissivityEdit, QString::fromLatin1(c.typed));
    // Going to the first mode and back makes at least one change, and each change saves the panel.
    // It also leaves alarm 1 on index 1, High Alarm, as built.
    Choose(ctl::kAlarm1ModeCombo, 0);  // an action that saves the panel
    Choose(ctl::kAlarm1ModeCombo, 1);
    if (c.refused) {
      ASSERT_FALSE(rig.prompts.shown().empty()) << c.typed;
      EXPECT_EQ(rig.prompts.shown()[0].text, "Please enter a numeric value") << c.typed;
      EXPECT_EQ(rig.prompts.shown()[0].caption, "Wrong input format");
      EXPECT_EQ(rig.prompts.shown()[0].icon, PromptIcon::kExclamation);
    } else {
      EXPECT_TRUE(rig.prompts.shown().empty()) << c.typed;
    }
  }
}

TEST_F(Panel, theLabelTakesFifteenTypedCharactersOfWhatTheUnitCanTake) {
  rig.Build();
  // Sixteen characters are typed and the field keeps the first fifteen; the sixteenth key is
  // dropped.
  Type(ctl::kLabelEdit, QStringLiteral("ABCDEFGHIJKLMNOP"));  // 16
  EXPECT_EQ(Edit(ctl::kLabelEdit)->text(), "ABCDEFGHIJKLMNO");
  rig.prompts.Clear();
  Choose(ctl::kAlarm2ModeCombo, 0);  // fifteen are saved
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(w().Members().label, "ABCDEFGHIJKLMNO");
  // Characters the unit cannot take are not typed at all.
  TypeCharacters(ctl::kLabelEdit, QString::fromUtf8("Ofen \u20AC\u4E2D 1"));
  EXPECT_EQ(Edit(ctl::kLabelEdit)->text(), "Ofen  1");
  TypeCharacters(ctl::kLabelEdit, QString::fromUtf8("H\u00FCtte"));  // Latin-1 passes
  EXPECT_EQ(Edit(ctl::kLabelEdit)->text(), QString::fromUtf8("H\u00FCtte"));
}

TEST_F(Panel, aUnitAddressOutsideOneTo254IsRefusedAndTheSettingsFileKeptAsItWas) {
  // A one-to-one serial line: the one link on which the panel's address is written to the unit.
  WriteAll(rig.SettingsPath(),
           "[Communication Settings]\r\nSerialAddress 0\r\nUseTcpMode 0\r\n"
           "SerialUnitAddress 1\r\n[end]\r\n");
  rig.Build();
  const QByteArray before = ReadAll(rig.SettingsPath());
  struct Case {
    const char* typed;
    const char* message;
  };
  // The out-of-range message comes from the window's own string table rather than from a literal.
  const QString range = w().ModuleString(104);
  // Only a text that is not a whole number gets the integer prompt. 0, 255 and −3 are whole
  // numbers but fall outside 1 to 254.
  for (const auto& [typed, integer] : {std::pair{"0", false}, std::pair{"255", false},
                                       std::pair{"12a", true}, std::pair{"-3", false}}) {
    rig.prompts.Clear();
    Type(ctl::kUnitAddressEdit, QString::fromLatin1(typed));
    w().close();  // the close request saves the settings first
    ASSERT_FALSE(Messages().empty()) << typed;
    EXPECT_EQ(Messages()[0], integer ? QStringLiteral("Enter an integer.") : range) << typed;
    // Nothing is written: the file stays byte for byte as it was after Build, and the member keeps
    // 1.
    EXPECT_EQ(ReadAll(rig.SettingsPath()), before) << typed;
    EXPECT_EQ(w().Comms().SerialUnitAddress, 1) << "no member changes";
  }
  rig.prompts.Clear();
  // Spaces around the number are accepted. The scripted No answers the question that closing then
  // asks, so the window stays open, and the file gets the new address with the CRLF line end it
  // was written with.
  Type(ctl::kUnitAddressEdit, QStringLiteral(" 12 "));
  rig.prompts.AnswerNo();  // stay
  w().close();
  EXPECT_EQ(w().Comms().SerialUnitAddress, 12);
  EXPECT_TRUE(ReadAll(rig.SettingsPath()).contains("SerialUnitAddress 12\r\n"));
}

TEST_F(Panel, theLabelShowsFifteenOfItsWidestCharacters) {
  rig.Build();
  Type(ctl::kLabelEdit, QString(15, QLatin1Char('W')));
  QLineEdit* label = Edit(ctl::kLabelEdit);
  EXPECT_EQ(label->text().size(), 15);
  // The left edge of the cursor rectangle gives the cursor's x; from the start of the text to its
  // end it must move by the text's full advance.
  const auto cursorLeft = [label] {
    return label->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
  };
  label->home(false);
  const int start = cursorLeft();
  label->end(false);
  // The cursor at the end lies as far right as the whole text reaches: nothing scrolled away.
  EXPECT_EQ(cursorLeft() - start, label->fontMetrics().horizontalAdvance(label->text()));
  // A picture of the panel for a person to look at; no assertion reads it.
  w().grab().save(QStringLiteral(ZEMRA_TEST_OUTPUT "/panel-label-wide.png"));
}

TEST_F(Panel, wholeNumberFieldsRefuseAFractionAsTheyRefuseLetters) {
  rig.Build();
  struct Case {
    int edit;
    const char* typed;
    const char* message;  // empty: taken
  };
  // A fraction in a whole-number field is refused with the integer message. Letters after digits
  // are read as the digits alone, and "500.0", whose fraction is zero, is taken.
  const Case cases[] = {
      {ctl::kAlarm1LevelEdit, "500.9", "Enter an integer."},
      {ctl::kCalibrationEdit, "1000.5", "Enter an integer."},
      {ctl::kAlarm1LevelEdit, "50x", ""},  // reads as 50, as the arrows read it
      {ctl::kAlarm1LevelEdit, "x", "Please enter a numeric value"},
      {ctl::kAlarm1LevelEdit, "500.0", ""},
      {ctl::kDelayOnEdit, "2.5", ""},  // a field with decimals takes them
  };
  for (const Case& c : cases) {
    rig.prompts.Clear();
    Type(c.edit, QString::fromLatin1(c.typed));
    Choose(ctl::kAlarm2ModeCombo, 0);  // saves the panel
    Choose(ctl::kAlarm2ModeCombo, 1);
    // An empty message means the text was taken, so no prompt may appear.
    if (*c.message) {
      ASSERT_FALSE(Messages().empty()) << c.typed;
      EXPECT_EQ(Messages()[0], c.message) << c.typed;
    } else {
      EXPECT_TRUE(Messages().empty()) << c.typed;
    }
    // A valid number goes back in, so a refused text left in this field does not raise a prompt
    // again when the next case saves the whole panel.
    Type(c.edit, QStringLiteral("900"));
  }
}

TEST_F(Panel, anAlarmWithoutALevelDisablesItsLevelControls) {
  rig.Build();
  // Choosing a mode marks the configuration unsaved. Only alarm 1's level controls follow its
  // mode; alarm 2's stay enabled.
  Choose(ctl::kAlarm1ModeCombo, 2);  // Internal Ambient
  EXPECT_FALSE(Edit(ctl::kAlarm1LevelEdit)->isEnabled());
  EXPECT_FALSE(Spin(ctl::kAlarm1LevelSpin)->isEnabled());
  EXPECT_TRUE(Edit(ctl::kAlarm2LevelEdit)->isEnabled());
  EXPECT_FALSE(w().IsConfigSaved());
  Choose(ctl::kAlarm1ModeCombo, 0);  // Low Alarm
  EXPECT_TRUE(Edit(ctl::kAlarm1LevelEdit)->isEnabled());
  EXPECT_TRUE(Spin(ctl::kAlarm1LevelSpin)->isEnabled());
  EXPECT_EQ(w().Members().alarmMode.value[0], 0);
}

TEST_F(Panel, signalProcessingShowsItsOwnControls) {
  rig.Build();
  // isVisibleTo(&w()) asks whether a control would show when the window does, so the test needs no
  // window on screen.
  QWidget* averaging = Edit(ctl::kAveragingEdit);
  QWidget* threshold = Edit(ctl::kThresholdEdit);
  EXPECT_FALSE(averaging->isVisibleTo(&w()));
  Click(ctl::kProcessingAveragerButton);
  EXPECT_TRUE(averaging->isVisibleTo(&w()));
  EXPECT_FALSE(threshold->isVisibleTo(&w()));
  // The processing buttons set timeFunction.tfn: 1 for the averager and 3 for track and hold.
  EXPECT_EQ(w().Members().timeFunction.tfn, 1);
  Click(ctl::kProcessingPeakPickerButton);
  EXPECT_FALSE(averaging->isVisibleTo(&w()));
  EXPECT_TRUE(threshold->isVisibleTo(&w()));
  EXPECT_TRUE(Button(ctl::kPeakTriggeredButton)->isVisibleTo(&w()));
  Click(ctl::kProcessingTrackHoldButton);
  EXPECT_FALSE(threshold->isVisibleTo(&w()));
  EXPECT_EQ(w().Members().timeFunction.tfn, 3);
  EXPECT_FALSE(w().IsPanelInSync());
}

TEST_F(Panel, fiveThousandPastedCharactersChangeNothing) {
  rig.Build();
  // Pasting 5000 characters tests each field's limit on a single insert rather than key by key.
  // The label and the address end up with at most 16.
  QApplication::clipboard()->setText(QString(5000, QLatin1Char('7')));
  for (int id : {ctl::kLabelEdit, ctl::kUnitAddressEdit}) {
    QLineEdit* edit = Edit(id);
    edit->setFocus();
    edit->selectAll();
    QTest::keySequence(edit, QKeySequence::Paste);
    EXPECT_LE(edit->text().size(), 16) << id;
  }
  // A number field takes them, and a save then refuses the number that is no finite one.
  QLineEdit* level = Edit(ctl::kAlarm1LevelEdit);
  level->setFocus();
  level->selectAll();
  QTest::keySequence(level, QKeySequence::Paste);
  rig.prompts.Clear();
  Choose(ctl::kAlarm2ModeCombo, 0);
  // The level field takes all 5000 digits, a number that overflows a double. The save refuses it
  // with exactly one prompt, and alarm 2's mode stays at index 1.
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Please enter a numeric value");
  EXPECT_EQ(w().Members().alarmMode.value[1], 1) << "no member changes";
}

// --- With a thermometer ---

TEST_F(Panel, eachKindLimitsTheEmissivityAndOffersItsAlarmModes) {
  // Compared with the single-wavelength case below, a ratio unit gets another caption, emissivity
  // limits of 0.8 to 1.25, a fifth alarm mode "Obscured", and the drive buttons shown.
  sim::ThermometerConfig ratio;
  ratio.kind = sim::ThermometerKind::Ratio;
  ConnectTo("127.0.23.1", ratio);
  ApplyTheUnitsRanges();
  EXPECT_EQ(w().Control<QLabel>(ctl::kEmissivityCaption)->text(), w().ModuleString(13));
  EXPECT_DOUBLE_EQ(Spin(ctl::kEmissivitySpin)->Minimum(), 0.8);
  EXPECT_DOUBLE_EQ(Spin(ctl::kEmissivitySpin)->Maximum(), 1.25);
  ASSERT_EQ(Combo(ctl::kAlarm1ModeCombo)->count(), 5);
  EXPECT_EQ(Combo(ctl::kAlarm1ModeCombo)->itemText(4), "Obscured");
  EXPECT_TRUE(Button(ctl::kDriveNormalButton)->isVisibleTo(&w()));
  w().grab().save(QStringLiteral(ZEMRA_TEST_OUTPUT "/panel-ratio.png"));
}

TEST_F(Panel, aSingleWavelengthUnitLimitsTheEmissivityToItsRangeAndFourAlarmModes) {
  ConnectTo("127.0.23.2");
  ApplyTheUnitsRanges();
  EXPECT_EQ(w().Control<QLabel>(ctl::kEmissivityCaption)->text(), w().ModuleString(12));
  EXPECT_DOUBLE_EQ(Spin(ctl::kEmissivitySpin)->Minimum(), 0.1);
  EXPECT_DOUBLE_EQ(Spin(ctl::kEmissivitySpin)->Maximum(), 1.0);
  EXPECT_EQ(Combo(ctl::kAlarm1ModeCombo)->count(), 4);
  EXPECT_FALSE(Button(ctl::kDriveNormalButton)->isVisibleTo(&w()));
  w().grab().save(QStringLiteral(ZEMRA_TEST_OUTPUT "/panel-emissivity.png"));
}

TEST_F(Panel, doubleClickingTheGaugeResetsThePanelToTheUnitsDefaults) {
  ConnectTo("127.0.23.3");
  // The label and the processing are changed first, so the double click visibly puts them back.
  Type(ctl::kLabelEdit, QStringLiteral("KILN"));
  Click(ctl::kProcessingAveragerButton);
  ApplyTheUnitsRanges();
  EXPECT_EQ(Edit(ctl::kLabelEdit)->text(), "ZEMRA net");
  EXPECT_TRUE(Button(ctl::kProcessingNoneButton)->isChecked());
  EXPECT_EQ(Combo(ctl::kAlarm1ModeCombo)->currentText(), "High Alarm");
  // Alarm 1's level goes to the unit's upper limit and the output minimum to its lower limit. The
  // panel then differs from the unit, so Write is offered.
  EXPECT_EQ(Edit(ctl::kAlarm1LevelEdit)->text(), QString::number(w().LimitHigh()));
  EXPECT_EQ(Edit(ctl::kOutputMinimumEdit)->text(), QString::number(w().LimitLow()));
  EXPECT_TRUE(Button(ctl::kOutput4To20Button)->isChecked());
  EXPECT_FALSE(w().IsPanelInSync());
  EXPECT_TRUE(w().IsCommandEnabled(cmd::kWrite));
}

TEST_F(Panel, switchingToFahrenheitSendsTheUnitsAtOnceAndConvertsTheTemperatures) {
  ConnectTo("127.0.23.4");
  ApplyTheUnitsRanges();
  ASSERT_EQ(w().LimitLow(), 0);
  ASSERT_EQ(w().LimitHigh(), 1000);
  Type(ctl::kAlarm1LevelEdit, QStringLiteral("500"));
  Type(ctl::kAlarm2LevelEdit, QStringLiteral("21"));
  // Cleared so that the sets checked below are only those the Fahrenheit click causes.
  simulator->Record().Clear();
  Click(ctl::kFahrenheitButton);
  ASSERT_TRUE(rig.Settle());
  const std::vector<std::string> sets = SetsSeen();
  ASSERT_FALSE(sets.empty());
  // The first set is IRU, carrying 1 followed by the byte 0x03.
  EXPECT_EQ(sets.front().substr(0, 6), "IRU 1\x03");
  // 500 °C is 500 × 9 / 5 + 32 = 932 °F. 21 °C is 69.8 °F, shown rounded as 70. The upper limit
  // 1000 becomes 1832. The minimum span 50 is a difference, so it scales without the offset: 50 ×
  // 9 / 5 = 90.
  EXPECT_EQ(Edit(ctl::kAlarm1LevelEdit)->text(), "932");
  EXPECT_EQ(Edit(ctl::kAlarm2LevelEdit)->text(), "70");
  EXPECT_EQ(w().LimitHigh(), 1832);
  EXPECT_EQ(w().MinOutputSpan(), 90);
  // The output arrows keep the span: the maximum stops at the minimum + 90.
  Type(ctl::kOutputMinimumEdit, QStringLiteral("32"));
  Type(ctl::kOutputMaximumEdit, QStringLiteral("200"));
  CDecimalSpinCtrl* minimum = Spin(ctl::kOutputMinimumSpin);
  // Stepping the minimum from 32 to 33 sets the maximum's lower limit to 33 + 90 = 123, so
  // stepping the maximum down from 123 leaves it at 123.
  minimum->Step(1);  // the minimum's arrow sets the maximum's limits
  Type(ctl::kOutputMaximumEdit, QStringLiteral("123"));
  Spin(ctl::kOutputMaximumSpin)->Step(-1);
  EXPECT_EQ(Edit(ctl::kOutputMaximumEdit)->text(), "123") << "33 + 90 is the lowest it steps to";
  // One poll ran at once, in the new units.
  const std::vector<sim::RecordEntry> entries = simulator->Record().Entries();
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                          [](const sim::RecordEntry& e) { return e.command == "HTP"; }));
  // And back: 1832 °F is 1000 °C again.
  Click(ctl::kCelsiusButton);
  ASSERT_TRUE(rig.Settle());
  EXPECT_EQ(w().LimitHigh(), 1000);
  EXPECT_EQ(Edit(ctl::kAlarm1LevelEdit)->text(), "500");
  EXPECT_EQ(w().MinOutputSpan(), 50);
}

TEST_F(Panel, aClickOnFixedEmissivitySendsTheControlAndTheValueAtOnce) {
  ConnectTo("127.0.23.5");
  ApplyTheUnitsRanges();
  // Analogue control disables the emissivity arrows and makes its field read-only.
  Click(ctl::kEmissivityAnalogueButton);
  ASSERT_TRUE(rig.Settle());
  EXPECT_FALSE(Spin(ctl::kEmissivitySpin)->isEnabled());
  EXPECT_TRUE(Edit(ctl::kEmissivityEdit)->isReadOnly());
  simulator->Record().Clear();
  Click(ctl::kEmissivityFixedButton);
  ASSERT_TRUE(rig.Settle());
  const std::vector<std::string> sets = SetsSeen();
  // The control is sent before the value: ANC 0 first, then EMS.
  ASSERT_GE(sets.size(), 2u);
  EXPECT_EQ(sets[0].substr(0, 5), "ANC 0");
  // The emissivity the connection's read found with the control fixed is what the unit gets
  // back.
  EXPECT_EQ(sets[1].substr(0, 8), "EMS 950\x03");
  EXPECT_TRUE(Spin(ctl::kEmissivitySpin)->isEnabled());
  EXPECT_FALSE(Edit(ctl::kEmissivityEdit)->isReadOnly());
}

TEST_F(Panel, overEthernetTheUnitAddressIsTheUnitsOwnAndNotEdited) {
  ConnectTo("127.0.23.8");
  QLineEdit* address = Edit(ctl::kUnitAddressEdit);
  // Over Ethernet the field shows the unit's address 1 and is read-only. Typing does not change
  // it, and Write stays disabled.
  EXPECT_EQ(address->text(), "1");
  EXPECT_TRUE(address->isReadOnly()) << "nothing over Ethernet would write it";
  address->setFocus();
  QTest::keyClicks(address, QStringLiteral("7"));
  EXPECT_EQ(address->text(), "1");
  EXPECT_FALSE(w().IsCommandEnabled(cmd::kWrite));
}

TEST_F(Panel, aContactsChoiceSurvivesTheNextFullPoll) {
  ConnectTo("127.0.23.6");
  ASSERT_TRUE(rig.Fire(timer::kPoll));  // the first poll is a full one
  Click(ctl::kAlarm1ClosedButton);
  Click(ctl::kPeakTriggeredButton);
  // Eleven more polls run after the two clicks. Afterwards both choices must still be checked and
  // held in the members: contacts 1 for Closed, ppm 1 for peak-triggered.
  for (int poll = 0; poll < 11; ++poll) ASSERT_TRUE(rig.Fire(timer::kPoll));
  EXPECT_TRUE(Button(ctl::kAlarm1ClosedButton)->isChecked());
  EXPECT_EQ(w().Members().alarmContacts.value[0], 1);
  EXPECT_EQ(w().Members().timeFunction.ppm, 1);
}

TEST_F(Panel, aLostUnitLeavesNothingUnsavedAndTheSettingsAreStillWritten) {
  ConnectTo("127.0.23.7");
  ASSERT_TRUE(w().IsConfigSaved());
  // With the simulator stopped, the next poll fails, which disconnects the window and empties the
  // address field.
  simulator->Stop();
  ASSERT_TRUE(rig.Fire(timer::kPoll));
  ASSERT_FALSE(w().IsConnected());
  EXPECT_TRUE(Edit(ctl::kUnitAddressEdit)->text().isEmpty());
  EXPECT_TRUE(w().IsConfigSaved()) << "clearing the address is not an edit";
  rig.prompts.Clear();
  // Picks whichever of the first two modes is not current, so the choice is a real change; with no
  // unit, the save raises no prompt.
  Choose(ctl::kAlarm1ModeCombo, Combo(ctl::kAlarm1ModeCombo)->currentIndex() == 0 ? 1 : 0);
  EXPECT_TRUE(rig.prompts.shown().empty());
  // The settings file is removed, so finding it after close shows that the close wrote it.
  QFile::remove(rig.SettingsPath());
  rig.prompts.AnswerYes();  // the alarm change is unsaved: leave anyway
  w().close();
  EXPECT_TRUE(QFile::exists(rig.SettingsPath()));
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  // The only prompt is the question about leaving with the unsaved alarm change.
  EXPECT_EQ(rig.prompts.shown()[0].kind, ScriptedPrompts::Kind::kQuestion);
}

}  // namespace
}  // namespace zemra
