// Reading the thermometer's whole configuration into the panel, and writing the panel's back to
// the thermometer followed by the store to its memory. Both are user commands that own the link
// while they run: the conflicting commands wait and the panel is read-only, with their progress
// shown, and the polls resume a poll period after their end.
#include <QAbstractButton>
#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/CQorvelControllerDlg.h"
#include "ui/WindowBusy.h"
#include "widgets/CDecimalSpinCtrl.h"
#include "widgets/CListSpinCtrl.h"
#include "widgets/Prompts.h"

namespace zemra {
namespace {

constexpr int kStringReadOverEdits = 52;
// The exchanges of a read: IFO 0, then the information and up to 22 reads.
constexpr int kReadExchanges = 23;

// A decimal field's value as a whole number of degrees or units, the fraction dropped.
std::int32_t Truncated(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(std::trunc(value), kLowest, kHighest));
}

// What a read brings back: the configuration and the information record, or how it failed.
struct ConfigurationRead {
  LinkResult result = LinkResult::kOk;
  LinkErrors errors;
  Configuration values;
  Thermometer thermometer;
};

// What a write brings back, and how far it got.
struct ConfigurationWrite {
  LinkResult result = LinkResult::kOk;
  LinkErrors errors;
  bool configurationSent = false;  // WriteConfiguration succeeded, whatever came after it
};

// The exchanges a write of `values` makes, for its progress: the information read, then the
// set frames the sequence sends for them.
int WriteExchanges(const Configuration& values, int typeClass) {
  int count = 1 + 2 + 2 + 4 + 1 + 1 + 1 + 1;  // IFO 1, IRU, ANC, TFN twice, OMX/OMN twice,
                                              // OPT, LBL, ANC, UAP
  if (typeClass == kTypeRatio ||
      (typeClass == kTypeSingleWavelength && values.emissivityControl == 0))
    ++count;
  if (values.timeFunction.tfn == 1) count += 1;
  if (values.timeFunction.tfn == 2) count += 5;
  for (int alarm = 0; alarm < 2; ++alarm) {
    const std::int32_t mode = values.alarmMode.value[alarm];
    count += (mode == 0 || mode == 1) ? 3 : 2;
  }
  if (typeClass == kTypeRatio) ++count;
  return count;
}

}  // namespace

void CQorvelControllerDlg::SetPanelReadOnly(bool readOnly) {
  // The groups of the panel, found by a control in each; while a whole read or write runs,
  // what is typed there would be lost to its last steps.
  for (int id : {ctl::kLabelEdit, ctl::kProcessingGroup, ctl::kAlarm1Group, ctl::kAlarm2Group,
                 ctl::kOutputGroup, ctl::kCalibrationEdit, ctl::kUnitAddressEdit}) {
    QWidget* control = Control(id);
    if (!control) continue;
    QWidget* group =
        id == ctl::kLabelEdit || id == ctl::kCalibrationEdit ? control->parentWidget() : control;
    if (group) group->setEnabled(!readOnly);
  }
}

void CQorvelControllerDlg::OnReadCommand() {
  if (!m_connected || LinkCommandsHeld()) return;
  m_tasks.Start(OnReadFromThermometer(m_worker->BeginChain()));
}

void CQorvelControllerDlg::OnWriteCommand() {
  if (!m_connected || m_panelInSync || LinkCommandsHeld()) return;
  m_tasks.Start(OnWriteToThermometer(m_worker->BeginChain()));
}

Task<bool> CQorvelControllerDlg::OnReadFromThermometer(Chain chain) {
  CommandGate::Acquisition acquire = m_gate.Acquire(LinkCommand::kRead);
  const CommandGate::Lease lease = co_await acquire;
  // The poll it waited for may have lost the unit.
  if (!m_connected) co_return false;
  if (!m_panelInSync &&
      !m_prompts.AskYesNo(this, ModuleString(kStringReadOverEdits), ModuleString(1)))
    co_return false;
  Task<bool> reading = ReadFromThermometer(chain);
  co_return co_await reading;
}

Task<bool> CQorvelControllerDlg::ReadFromThermometer(Chain chain) {
  BusyWork busy(*this, QStringLiteral("Reading the configuration…"), true);
  SetPanelReadOnly(true);
  Configuration start = m_members;
  start.unitAddress = m_comms.SerialUnitAddress;
  auto read = [start](CQRVSerialPort& link) {
    ConfigurationRead read;
    read.values = start;
    std::string ignored;
    // The short information is asked first; what it says is not needed here.
    Ignore(link.ReadIFO0(ignored));
    read.result = link.ReadConfiguration(read.values, read.thermometer);
    if (Failed(read.result)) read.errors = LinkErrors::Of(link);
    return read;
  };
  const ConfigurationRead got = co_await m_worker->Run(chain, "read", kReadExchanges, read);
  SetPanelReadOnly(false);
  // These two are the window's own members: what the read had reached stays in them.
  m_comms.SerialUnitAddress = got.values.unitAddress;
  if (got.thermometer.typeClass == kTypeRatio) m_members.driveMode = got.values.driveMode;
  if (!HandleLinkResult(got.result, got.errors)) co_return false;
  Task<> showing = ShowConfigurationRead(got.values, got.thermometer, chain);
  co_await showing;
  // What the panel shows now is the unit's: the window's own steps above are no user edits.
  m_unmatchedEdits = false;
  co_return true;
}

Task<> CQorvelControllerDlg::ShowConfigurationRead(const Configuration& values,
                                                   const Thermometer& thermometer, Chain chain) {
  SetUnitAddressText();
  m_thermometerNumber = thermometer.typeNumber;
  // The unit's own units first: the limits set from its range keep the span of those units.
  ShowUnitsOfRead(thermometer);
  // The one field the defaults below leave as it was gets its value read first as well: the
  // saves of those steps would otherwise refuse what the user had typed there, with a message
  // about a field this read replaces anyway.
  SetSpinValue(ctl::kCalibrationSpin, values.userCalibration);
  Task<> ranges = ApplyThermometerRanges(chain);
  co_await ranges;
  m_typeClass = thermometer.typeClass;
  // The value kept for a return to a fixed emissivity is one this unit held while it was fixed.
  const bool fixed = values.emissivityControl == 0;
  if (thermometer.typeClass == kTypeRatio) {
    if (fixed) m_storedEmissivity = values.nonGreyness;
    SetSpinValue(ctl::kEmissivitySpin, values.nonGreyness);
  } else if (thermometer.typeClass == kTypeSingleWavelength) {
    if (fixed) m_storedEmissivity = values.emissivity;
    SetSpinValue(ctl::kEmissivitySpin, values.emissivity);
  }
  ApplyThermometerKind(thermometer.typeClass);
  const TimeFuncData& tf = values.timeFunction;
  m_members.label = values.label;
  m_members.timeFunction.tfn = tf.tfn;
  if (auto* list = Control<CListSpinCtrl>(ctl::kAveragingSpin)) list->SetIndex(tf.avr);
  m_members.timeFunction.ppm = tf.ppm;
  SetSpinValue(ctl::kDelayOnSpin, tf.pon);
  SetSpinValue(ctl::kDelayOffSpin, tf.pof);
  if (auto* list = Control<CListSpinCtrl>(ctl::kDecaySpin)) list->SetIndex(tf.ppd);
  SetSpinValue(ctl::kThresholdSpin, tf.ppt);
  SetSpinValue(ctl::kAlarm1LevelSpin, values.alarmLevel.value[0]);
  SetSpinValue(ctl::kAlarm2LevelSpin, values.alarmLevel.value[1]);
  m_members.alarmMode = values.alarmMode;
  m_members.alarmContacts = values.alarmContacts;
  SetSpinValue(ctl::kOutputMaximumSpin, values.output.omx);
  SetSpinValue(ctl::kOutputMinimumSpin, values.output.omn);
  // Both limits from both values read: a maximum limited by the minimum shown before the read
  // could step below what the minimum read allows.
  SetOutputSpanLimits();
  m_members.output.opt = values.output.opt;
  m_members.emissivityControl = values.emissivityControl;
  SetSpinValue(ctl::kCalibrationSpin, values.userCalibration);
  m_limitHigh = thermometer.rangeHigh;
  m_limitLow = thermometer.rangeLow;
  ShowUnitsOfRead(thermometer);
  m_panelInSync = true;
  DoDataExchange(false);
  OnSignalProcessing(ctl::kProcessingNoneButton + m_members.timeFunction.tfn);
  Task<> emissivity = ApplyEmissivityControl(chain);
  co_await emissivity;
  ApplyAlarmModeRule();
  m_panelInSync = true;
  DoDataExchange(false);
  UpdateCommandUi();
}

void CQorvelControllerDlg::ShowUnitsOfRead(const Thermometer& thermometer) {
  m_members.units = thermometer.fahrenheit;
  const bool fahrenheit = thermometer.fahrenheit != 0;
  m_gaugeLow = fahrenheit ? 32 : 0;
  m_gaugeHigh = fahrenheit ? 257 : 125;
  m_internalAlarmLevel = fahrenheit ? 158 : 70;
  m_minOutputSpan = fahrenheit ? 90 : 50;
}

void CQorvelControllerDlg::KeepWrittenEmissivity(const Configuration& written) {
  // What the write sent with the control fixed is what the unit holds from now on, whether or
  // not the store and the address that follow it succeed.
  if (written.emissivityControl != 0) return;
  if (m_typeClass == kTypeRatio) m_storedEmissivity = written.nonGreyness;
  if (m_typeClass == kTypeSingleWavelength) m_storedEmissivity = written.emissivity;
}

Task<> CQorvelControllerDlg::OnWriteToThermometer(Chain chain) {
  // The write takes the panel as it is when the command is given.
  if (!DoDataExchange(true)) co_return;
  const Configuration values = CollectConfiguration();
  CommandGate::Acquisition acquire = m_gate.Acquire(LinkCommand::kWrite);
  const CommandGate::Lease lease = co_await acquire;
  if (!m_connected) co_return;
  const bool setAddress = m_comms.SerialAddress == 0 && !m_comms.UseTcpMode;
  const std::int32_t unitAddress = m_comms.SerialUnitAddress;
  const int exchanges = WriteExchanges(values, m_typeClass);
  BusyWork busy(*this, QStringLiteral("Writing…"), true);
  busy.SetAfterProgress(QStringLiteral("Storing in the unit's memory…"));
  SetPanelReadOnly(true);
  auto write = [values, setAddress, unitAddress](CQRVSerialPort& link) {
    ConfigurationWrite done;
    done.result = link.WriteConfiguration(values);
    done.configurationSent = !Failed(done.result);
    if (done.configurationSent) {
      // Once the whole configuration is out, the store follows whatever else is asked of the
      // link meanwhile: a unit left with settings it would lose at its next restart is the one
      // thing a write must not end with.
      link.SetStopIgnored(true);
      done.result = link.StoreToMemory();
      if (!Failed(done.result) && setAddress) done.result = link.SetCOM(unitAddress);
      link.SetStopIgnored(false);
    }
    if (Failed(done.result)) done.errors = LinkErrors::Of(link);
    return done;
  };
  const ConfigurationWrite done = co_await m_worker->Run(chain, "write", exchanges, write);
  SetPanelReadOnly(false);
  if (done.configurationSent) KeepWrittenEmissivity(values);
  if (!HandleLinkResult(done.result, done.errors)) co_return;
  update();
  m_panelInSync = true;
  m_unmatchedEdits = false;
  m_pollCycle = 10;  // the next poll is a full one and shows the new label and settings
  UpdateCommandUi();
}

Configuration CQorvelControllerDlg::CollectConfiguration() const {
  Configuration values = m_members;
  TimeFuncData timeFunction;  // the sequence's own defaults for what the mode does not use
  timeFunction.tfn = m_members.timeFunction.tfn;
  if (timeFunction.tfn == 2) {
    if (auto* list = Control<CListSpinCtrl>(ctl::kDecaySpin)) timeFunction.ppd = list->GetIndex();
    timeFunction.pof = SpinValue(ctl::kDelayOffSpin);
    timeFunction.pon = SpinValue(ctl::kDelayOnSpin);
    timeFunction.ppt = Truncated(SpinValue(ctl::kThresholdSpin));
    timeFunction.ppm = m_members.timeFunction.ppm;
  } else if (timeFunction.tfn == 1) {
    if (auto* list = Control<CListSpinCtrl>(ctl::kAveragingSpin))
      timeFunction.avr = list->GetIndex();
  }
  values.timeFunction = timeFunction;
  values.output.omx = Truncated(SpinValue(ctl::kOutputMaximumSpin));
  values.output.omn = Truncated(SpinValue(ctl::kOutputMinimumSpin));
  const int levelSpins[] = {ctl::kAlarm1LevelSpin, ctl::kAlarm2LevelSpin};
  for (int alarm = 0; alarm < 2; ++alarm) {
    std::int32_t level = Truncated(SpinValue(levelSpins[alarm]));
    // The write checks both levels but sends only those of a low or a high alarm: a level the
    // mode does not use, disabled in the panel, must not refuse the write, and goes nowhere.
    const std::int32_t mode = values.alarmMode.value[alarm];
    if (mode != 0 && mode != 1)
      level =
          std::clamp(level, std::min(m_limitLow, m_limitHigh), std::max(m_limitLow, m_limitHigh));
    values.alarmLevel.value[alarm] = level;
  }
  values.emissivity = values.nonGreyness = SpinValue(ctl::kEmissivitySpin);
  values.userCalibration = Truncated(SpinValue(ctl::kCalibrationSpin));
  return values;
}

}  // namespace zemra
