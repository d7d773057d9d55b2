// The panel's rules: how its controls depend on each other, on the thermometer's kind and
// range, and on the temperature units; and the handlers of its own commands. Where a rule needs
// the thermometer, its link steps and panel steps run as one chain.
#include <QComboBox>
#include <QLineEdit>
#include <cmath>
#include <limits>

#include "link/Information.h"
#include "link/Scans.h"
#include "ui/CQorvelControllerDlg.h"
#include "ui/InformationJob.h"
#include "ui/PanelUnits.h"
#include "widgets/CDecimalSpinCtrl.h"
#include "widgets/CListSpinCtrl.h"
#include "widgets/Prompts.h"

namespace zemra {
namespace {

constexpr int kAveragerMode = 1, kPeakPickerMode = 2;
constexpr int kFifthAlarmMode = 4;  // the obscuration alarm, ratio thermometers only
constexpr int kDefaultAveragingIndex = 1;
constexpr int kDefaultDecayIndex = 12;
constexpr int kStringEmissivity = 12, kStringNonGreyRatio = 13;
const QString kObscuredText = QStringLiteral("Obscured");

constexpr int kEmissivityOnlyControls[] = {ctl::kEmissivityFrame, ctl::kEmissivityFixedButton,
                                           ctl::kEmissivityAnalogueButton,
                                           ctl::kEmissivityControlCaption, ctl::kEmissivitySpin};
constexpr int kRatioOnlyControls[] = {ctl::kObscurationLampCaption, ctl::kObscurationLamp,
                                      ctl::kDriveModeCaption, ctl::kDriveNormalButton,
                                      ctl::kDriveInvertedButton};

}  // namespace

double CQorvelControllerDlg::SpinValue(int id) const {
  auto* spin = Control<CDecimalSpinCtrl>(id);
  return spin ? spin->GetValue() : 0.0;
}

void CQorvelControllerDlg::SetSpinValue(int id, double value) {
  if (auto* spin = Control<CDecimalSpinCtrl>(id)) spin->SetValue(value);
}

// --- Signal processing and alarm modes ---

void CQorvelControllerDlg::OnSignalProcessing(int buttonId) {
  m_members.timeFunction.tfn = buttonId - ctl::kProcessingNoneButton;
  m_radioGroups.SetIndex(ctl::kProcessingNoneButton, m_members.timeFunction.tfn);
  ShowAveragerControls(m_members.timeFunction.tfn == kAveragerMode);
  ShowPeakPickerControls(m_members.timeFunction.tfn == kPeakPickerMode);
  MarkPanelEdited();
  update();
}

void CQorvelControllerDlg::OnAlarmMode() {
  // The choice is an edit even when a field elsewhere keeps the save below from taking it.
  MarkPanelEdited();
  ApplyAlarmModeRule();
}

bool CQorvelControllerDlg::ApplyAlarmModeRule() {
  if (!SavePanelKeepingDriveMode()) return false;
  ShowAlarmLevelAccess();
  if (!SavePanelKeepingDriveMode()) return false;
  MarkPanelEdited();
  return true;
}

void CQorvelControllerDlg::ShowAlarmLevelAccess() {
  // Only a low or a high alarm has a level of its own.
  const std::pair<int, int> levels[] = {{ctl::kAlarm1LevelEdit, ctl::kAlarm1LevelSpin},
                                        {ctl::kAlarm2LevelEdit, ctl::kAlarm2LevelSpin}};
  for (int alarm = 0; alarm < 2; ++alarm) {
    const bool hasLevel =
        m_members.alarmMode.value[alarm] == 0 || m_members.alarmMode.value[alarm] == 1;
    for (int id : {levels[alarm].first, levels[alarm].second})
      if (QWidget* control = Control(id)) control->setEnabled(hasLevel);
    ShowFieldValidity(levels[alarm].second);
  }
}

// --- The thermometer's kind and range ---

void CQorvelControllerDlg::ApplyThermometerKind(int kind) {
  if (kind != kTypeSingleWavelength && kind != kTypeRatio && kind != kTypeNeither) return;
  const bool ratio = kind == kTypeRatio;
  SetText(ctl::kEmissivityCaption, ModuleString(ratio ? kStringNonGreyRatio : kStringEmissivity));
  // A kind without an emissivity shows no caption for the field it does not have.
  if (QWidget* caption = Control(ctl::kEmissivityCaption))
    caption->setVisible(kind != kTypeNeither);
  for (int id : kEmissivityOnlyControls)
    if (QWidget* control = Control(id)) control->setVisible(kind != kTypeNeither);
  if (kind != kTypeNeither) {
    const ValueRange range = EmissivityRange(kind);
    SetSpinRange(ctl::kEmissivitySpin, range.minimum, range.maximum, 0.001);
  }
  for (int id : {ctl::kAlarm1ModeCombo, ctl::kAlarm2ModeCombo}) {
    auto* combo = Control<QComboBox>(id);
    if (!combo) continue;
    if (ratio && combo->count() < kFifthAlarmMode + 1) combo->addItem(kObscuredText);
    if (ratio) combo->setItemText(kFifthAlarmMode, kObscuredText);
    if (!ratio && combo->count() == kFifthAlarmMode + 1) combo->removeItem(kFifthAlarmMode);
  }
  if (!ratio) {
    for (std::int32_t& mode : m_members.alarmMode.value) mode = std::min(mode, kFifthAlarmMode - 1);
  }
  for (int id : kRatioOnlyControls)
    if (QWidget* control = Control(id)) control->setVisible(ratio);
  ShowFieldValidity(ctl::kEmissivitySpin);
}

Task<> CQorvelControllerDlg::ApplyThermometerRanges(Chain chain) {
  auto job = ReadInformation;
  const InformationRead read = co_await m_worker->Run(chain, "information", 0, job);
  if (read.result != LinkResult::kOk) co_return;  // not reported; nothing changes
  m_thermometerNumber = read.record.typeNumber;
  m_limitLow = read.record.rangeLow;
  m_limitHigh = read.record.rangeHigh;
  SetRangeLimits();
  SetSpinRange(ctl::kDelayOffSpin, 0, 10, 0.1);
  SetSpinRange(ctl::kDelayOnSpin, 0, 10, 0.1);
  for (int id : {ctl::kDelayOffSpin, ctl::kDelayOnSpin})
    if (auto* spin = Control<CDecimalSpinCtrl>(id)) spin->SetDecimals(1);
  if (auto* spin = Control<CDecimalSpinCtrl>(ctl::kEmissivitySpin)) spin->SetDecimals(3);
  Task<> reset = ResetPanelDefaults(chain);
  co_await reset;
  ApplyThermometerKind(read.record.typeClass);
}

Task<> CQorvelControllerDlg::ResetPanelDefaults(Chain chain) {
  m_members.alarmMode.value[0] = m_members.alarmMode.value[1] = 1;
  SetSpinValue(ctl::kAlarm1LevelSpin, m_limitHigh);
  SetSpinValue(ctl::kAlarm2LevelSpin, m_limitHigh);
  m_members.alarmContacts.value[0] = m_members.alarmContacts.value[1] = 0;
  if (auto* list = Control<CListSpinCtrl>(ctl::kAveragingSpin))
    list->SetIndex(kDefaultAveragingIndex);
  SetSpinValue(ctl::kEmissivitySpin, 1.0);
  m_members.label = "ZEMRA net";
  SetSpinValue(ctl::kOutputMinimumSpin, m_limitLow);
  SetSpinValue(ctl::kOutputMaximumSpin, m_limitHigh);
  m_members.output.opt = 1;
  if (auto* list = Control<CListSpinCtrl>(ctl::kDecaySpin)) list->SetIndex(kDefaultDecayIndex);
  SetSpinValue(ctl::kDelayOnSpin, 0);
  SetSpinValue(ctl::kDelayOffSpin, 1);
  SetSpinValue(ctl::kThresholdSpin, m_limitLow);
  m_members.timeFunction.ppm = 0;
  // The defaults are shown before the steps below save the panel, or those saves would take
  // back what the controls still showed and the reset would keep it; the label and the output
  // type are shown although the panel may hold edits: a reset that kept them would be none.
  ShowAllMembers();
  OnSignalProcessing(ctl::kProcessingNoneButton);
  Task<> emissivity = ApplyEmissivityControl(chain);
  co_await emissivity;
  ApplyAlarmModeRule();
  ShowAllMembers();
}

void CQorvelControllerDlg::ShowAllMembers() {
  const bool inSync = m_panelInSync;
  m_panelInSync = true;
  DoDataExchange(false);
  m_panelInSync = inSync;
}

// --- Emissivity control ---

Task<> CQorvelControllerDlg::ApplyEmissivityControl(Chain chain, bool tellOutOfRange) {
  if (!m_connected) {
    // Without a unit the fields follow the choice, and nothing is asked of a unit.
    ShowEmissivityAccess();
    co_return;
  }
  if (!SavePanelKeepingDriveMode()) co_return;
  auto job = ReadInformation;
  const InformationRead read = co_await m_worker->Run(chain, "information", 0, job);
  ShowEmissivityAccess();
  const int kind = read.result == LinkResult::kOk ? read.record.typeClass : kTypeUnknown;
  const bool fixed = m_members.emissivityControl == 0;
  // A value the unit would refuse stays as it is, marked, until the user changes it: replacing
  // it would send the unit a value nobody chose.
  if (fixed && tellOutOfRange && (kind == kTypeSingleWavelength || kind == kTypeRatio) &&
      !EmissivityRange(kind).Holds(SpinValue(ctl::kEmissivitySpin)))
    TellEmissivityRange(kind);
  MarkPanelEdited();
}

void CQorvelControllerDlg::ShowEmissivityAccess() {
  const bool fixed = m_radioGroups.Index(ctl::kEmissivityFixedButton) != 1;
  if (auto* edit = Control<QLineEdit>(ctl::kEmissivityEdit)) edit->setReadOnly(!fixed);
  if (auto* spin = Control<CDecimalSpinCtrl>(ctl::kEmissivitySpin)) spin->setEnabled(fixed);
  ShowFieldValidity(ctl::kEmissivitySpin);
}

void CQorvelControllerDlg::TellEmissivityRange(int kind) {
  m_prompts.Message(this, ModuleString(EmissivityRangeMessage(kind)), ModuleString(1),
                    PromptIcon::kExclamation);
  if (QWidget* edit = Control(ctl::kEmissivityEdit)) edit->setFocus();
}

Task<> CQorvelControllerDlg::SendSetting(Chain chain, PanelSetting setting, double value) {
  // The panel's own set commands are not reported when they fail: the next poll or read shows
  // what the unit holds.
  auto job = [setting, value](CQRVSerialPort& link) {
    switch (setting) {
      case PanelSetting::kEmissivity:
        return link.SetEMS(value);
      case PanelSetting::kNonGreyRatio:
        return link.SetNGR(value);
      case PanelSetting::kEmissivityControl:
        return link.SetANC(static_cast<std::int32_t>(value));
      case PanelSetting::kUnits:
        return link.SetIRU(static_cast<std::int32_t>(value));
    }
    return LinkResult::kOk;
  };
  static_cast<void>(co_await m_worker->Run(chain, "set", 0, job));
}

void CQorvelControllerDlg::OnEmissivityControlClicked(int index) {
  if (!m_connected) ShowEmissivityAccess();
  if (!m_connected || LinkCommandsHeld()) return;
  if (index == 0) {
    m_tasks.Start(OnEmissivityFixed(m_worker->BeginChain()));
  } else {
    m_tasks.Start(ApplyEmissivityControl(m_worker->BeginChain()));
  }
}

Task<> CQorvelControllerDlg::OnEmissivityFixed(Chain chain) {
  Task<> control = SendSetting(chain, PanelSetting::kEmissivityControl, 0);
  co_await control;
  auto job = ReadInformation;
  const InformationRead read = co_await m_worker->Run(chain, "information", 0, job);
  const int kind = read.result == LinkResult::kOk ? read.record.typeClass : kTypeUnknown;
  // The value this unit held with its emissivity fixed; with none kept for it, the value shown
  // stays and is what the unit gets, rather than a 0 it never had.
  const double value = m_storedEmissivity.value_or(SpinValue(ctl::kEmissivitySpin));
  SetSpinValue(ctl::kEmissivitySpin, value);
  if (kind == kTypeSingleWavelength || kind == kTypeRatio) {
    if (EmissivityRange(kind).Holds(value)) {
      const PanelSetting setting =
          kind == kTypeRatio ? PanelSetting::kNonGreyRatio : PanelSetting::kEmissivity;
      Task<> send = SendSetting(chain, setting, value);
      co_await send;
    } else {
      TellEmissivityRange(kind);
    }
  }
  Task<> emissivity = ApplyEmissivityControl(chain);
  co_await emissivity;
}

// --- Temperature units ---

Task<> CQorvelControllerDlg::OnTemperatureUnits() {
  const std::int32_t before = m_members.units;
  if (!DoDataExchange(true)) {
    // The save refused a field: the choice shown goes back to the units the panel holds.
    m_radioGroups.SetIndex(ctl::kCelsiusButton, before);
    co_return;
  }
  if (m_members.units == before) co_return;
  const bool fahrenheit = m_members.units == 1;
  // Edits not yet sent stay edits in the new units: the unit converts what it holds, not them.
  const bool inSync = m_panelInSync;
  Chain chain = m_worker->BeginChain();
  if (m_connected) {
    Task<> send = SendSetting(chain, PanelSetting::kUnits, fahrenheit ? 1 : 0);
    co_await send;
    m_unitText = fahrenheit ? "\xB0"
                              "F"
                            : "\xB0"
                              "C";
  }
  ConvertTemperatures(before, m_members.units);
  DoDataExchange(false);
  m_panelInSync = inSync;
  UpdateCommandUi();
  if (m_connected) {
    RedrawLiveViews();
    Task<> poll = PollThermometer(chain);
    co_await poll;
    RedrawLiveViews();
  }
  SetSpinRange(ctl::kAlarm1LevelSpin, m_limitLow, m_limitHigh, 1);
  SetSpinRange(ctl::kAlarm2LevelSpin, m_limitLow, m_limitHigh, 1);
  SetOutputSpanLimits();
  SetSpinRange(ctl::kThresholdSpin, m_limitLow, m_limitHigh, 1);
}

void CQorvelControllerDlg::ConvertTemperatures(std::int32_t from, std::int32_t to) {
  const bool fahrenheit = to == 1;
  const auto convert = [fahrenheit](double t) {
    return fahrenheit ? CelsiusToFahrenheit(t) : FahrenheitToCelsius(t);
  };
  for (int id : {ctl::kThresholdSpin, ctl::kOutputMaximumSpin, ctl::kOutputMinimumSpin,
                 ctl::kAlarm1LevelSpin, ctl::kAlarm2LevelSpin})
    SetSpinValue(id, convert(SpinValue(id)));
  for (std::int32_t* member :
       {&m_outputLow, &m_outputHigh, &m_rangeLow, &m_rangeHigh, &m_gaugeLow, &m_gaugeHigh})
    *member = convert(*member);
  ConvertLimits(from, to);
  m_internalAlarmLevel = fahrenheit ? 158 : 70;
}

// --- The gauge ---

void CQorvelControllerDlg::OnGaugeDoubleClick() {
  if (!m_linkOpen || LinkCommandsHeld()) return;
  m_tasks.Start(ApplyThermometerRanges(m_worker->BeginChain()));
}

}  // namespace zemra
