// Configuration files: the panel saved to a ".zcf" file and loaded back from one, the current
// file and the title that names it, and the file commands New, Open, Save and Save As.
#include <QFile>
#include <QLineEdit>
#include <cmath>
#include <limits>

#include "files/FileLayer.h"
#include "ui/CQorvelControllerDlg.h"
#include "ui/InformationJob.h"
#include "ui/PanelUnits.h"
#include "widgets/CDecimalSpinCtrl.h"
#include "widgets/CListSpinCtrl.h"
#include "widgets/Prompts.h"

namespace zemra {
namespace {

constexpr int kStringUnsavedChanges = 51;
constexpr int kAveragerMode = 1, kPeakPickerMode = 2;
const QString kConfigFilter = QStringLiteral("Configuration files (*.zcf)");
constexpr char kDefaultFile[] = "default.zcf";
constexpr char kNewFallbackFile[] = "Config.zcf";

// A decimal field's value as a whole number, the fraction dropped, as the file stores the
// values that are not scaled.
std::int32_t TruncatedValue(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(std::trunc(value), kLowest, kHighest));
}

// The part of a path after its last separator, or the whole path.
std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void CQorvelControllerDlg::SetCurrentFile(const std::string& path) {
  m_configFilePath = path;
  setWindowTitle(ModuleString(1) + QStringLiteral(" - ") +
                 QFile::decodeName(QByteArray::fromStdString(FileNameOf(path))));
}

ConfigValues CQorvelControllerDlg::PanelConfigValues() const {
  ConfigValues v;
  v.label = m_members.label;
  v.units = m_members.units;
  v.emissivity = ScaleForFile(SpinValue(ctl::kEmissivitySpin), kEmissivityScale);
  v.timeFunction = m_members.timeFunction.tfn;
  if (auto* list = Control<CListSpinCtrl>(ctl::kAveragingSpin)) v.averagingIndex = list->GetIndex();
  v.peakMode = m_members.timeFunction.ppm;
  v.peakThreshold = TruncatedValue(SpinValue(ctl::kThresholdSpin));
  v.peakDelayOn = ScaleForFile(SpinValue(ctl::kDelayOnSpin), kDelayScale);
  v.peakDelayOff = ScaleForFile(SpinValue(ctl::kDelayOffSpin), kDelayScale);
  if (auto* list = Control<CListSpinCtrl>(ctl::kDecaySpin)) v.decayIndex = list->GetIndex();
  const int levelSpins[] = {ctl::kAlarm1LevelSpin, ctl::kAlarm2LevelSpin};
  for (int alarm = 0; alarm < 2; ++alarm) {
    v.alarmLevel[alarm] = TruncatedValue(SpinValue(levelSpins[alarm]));
    v.alarmMode[alarm] = m_members.alarmMode.value[alarm];
    v.alarmContacts[alarm] = m_members.alarmContacts.value[alarm];
  }
  v.outputMax = TruncatedValue(SpinValue(ctl::kOutputMaximumSpin));
  v.outputMin = TruncatedValue(SpinValue(ctl::kOutputMinimumSpin));
  v.outputType = m_members.output.opt;
  v.emissivityControl = m_members.emissivityControl;
  v.userCalibration = TruncatedValue(SpinValue(ctl::kCalibrationSpin));
  return v;
}

void CQorvelControllerDlg::ApplyFileValues(const ConfigValues& v) {
  // Decimal and list fields show their new values at once (and count as edits); the label and
  // the choices go into the members, shown when the panel next shows its members.
  if (v.label) m_members.label = *v.label;
  if (v.units) {
    // The limits follow the units that the file's temperatures are in.
    ConvertLimits(m_members.units, *v.units);
    m_members.units = *v.units;
  }
  if (v.emissivity)
    SetSpinValue(ctl::kEmissivitySpin, ScaleFromFile(*v.emissivity, kEmissivityScale));
  if (v.timeFunction) m_members.timeFunction.tfn = *v.timeFunction;
  if (v.averagingIndex)
    if (auto* list = Control<CListSpinCtrl>(ctl::kAveragingSpin)) list->SetIndex(*v.averagingIndex);
  if (v.peakMode) m_members.timeFunction.ppm = *v.peakMode;
  if (v.peakThreshold) SetSpinValue(ctl::kThresholdSpin, *v.peakThreshold);
  if (v.peakDelayOn) SetSpinValue(ctl::kDelayOnSpin, ScaleFromFile(*v.peakDelayOn, kDelayScale));
  if (v.peakDelayOff) SetSpinValue(ctl::kDelayOffSpin, ScaleFromFile(*v.peakDelayOff, kDelayScale));
  if (v.decayIndex)
    if (auto* list = Control<CListSpinCtrl>(ctl::kDecaySpin)) list->SetIndex(*v.decayIndex);
  const int levelSpins[] = {ctl::kAlarm1LevelSpin, ctl::kAlarm2LevelSpin};
  for (int alarm = 0; alarm < 2; ++alarm) {
    if (v.alarmLevel[alarm]) SetSpinValue(levelSpins[alarm], *v.alarmLevel[alarm]);
    if (v.alarmMode[alarm]) m_members.alarmMode.value[alarm] = *v.alarmMode[alarm];
    if (v.alarmContacts[alarm]) m_members.alarmContacts.value[alarm] = *v.alarmContacts[alarm];
  }
  if (v.outputMax) SetSpinValue(ctl::kOutputMaximumSpin, *v.outputMax);
  if (v.outputMin) SetSpinValue(ctl::kOutputMinimumSpin, *v.outputMin);
  if (v.outputType) m_members.output.opt = *v.outputType;
  if (v.emissivityControl) m_members.emissivityControl = *v.emissivityControl;
  if (v.userCalibration) SetSpinValue(ctl::kCalibrationSpin, *v.userCalibration);
}

Task<bool> CQorvelControllerDlg::SaveConfigFile(std::string path, Chain chain) {
  if (!DoDataExchange(true)) co_return false;
  Task<bool> writing = WriteConfigFile(std::move(path), PanelConfigValues(), std::move(chain));
  co_return co_await writing;
}

Task<bool> CQorvelControllerDlg::WriteConfigFile(std::string path, ConfigValues values,
                                                 Chain chain) {
  // Without a unit, a file that was saved with one keeps its type number and emissivity line.
  std::optional<ConnectedUnit> unit = m_fileUnit;
  if (m_connected) {
    auto job = ReadInformation;
    InformationRead read;
    read.result = LinkResult::kNoReply;
    try {
      read = co_await m_worker->Run(chain, "information", 0, job);
    } catch (const ConnectionClosed&) {
      // The unit went meanwhile; reported below like any other failed read.
    }
    if (read.result != LinkResult::kOk) {
      // Nothing is written; the user is told so rather than left to believe it was saved.
      m_prompts.Message(this,
                        QStringLiteral("%1 was not saved: the thermometer's information could "
                                       "not be read.")
                            .arg(QFile::decodeName(QByteArray::fromStdString(path))),
                        ModuleString(50), PromptIcon::kExclamation);
      co_return false;
    }
    unit = ConnectedUnit{read.record.typeNumber, read.record.typeClass};
  }
  if (const FileResult error = ReplaceFile(path, ComposeConfigFile(values, unit))) {
    ShowFileError(*error);
    co_return false;
  }
  SetCurrentFile(path);
  m_configSaved = true;
  m_unmatchedEdits = false;
  m_fileUnit = unit;
  co_return true;
}

Task<bool> CQorvelControllerDlg::LoadConfigFile(std::string path, Chain chain) {
  const FileContents contents = ReadFileHead(path);
  if (contents.error) {
    ShowFileError(*contents.error);
    co_return false;
  }
  ConfigListSizes lists;
  lists.averagingEntries = static_cast<std::int32_t>(CQRVSerialPort::GetAveragingTimes().size());
  lists.decayEntries = static_cast<std::int32_t>(CQRVSerialPort::GetDecayRates().size());
  const ConfigParse parse = ParseConfigFile(contents.bytes, lists);
  // A bad value stops the reading with the lines before it applied.
  ApplyFileValues(parse.values);
  if (parse.status != TextFormat::kOk) {
    ShowFormatError();
    co_return false;
  }
  DoDataExchange(false);
  if (!m_panelInSync) {
    // The loaded label and output type reach their controls even over unsent edits.
    ExchangeLabel(false);
    ExchangeRadio(false, ctl::kOutput0To20Button, m_members.output.opt);
  }
  SetRangeLimits();
  SetOutputSpanLimits();
  if (!m_linkOpen) {
    // What the loaded choices show, enable and limit, as with a unit; without one nothing is
    // asked of a unit and nothing saved from the panel.
    ShowAveragerControls(m_members.timeFunction.tfn == kAveragerMode);
    ShowPeakPickerControls(m_members.timeFunction.tfn == kPeakPickerMode);
    ShowAlarmLevelAccess();
    ShowEmissivityAccess();
    if (parse.unit && parse.unit->typeClass != kTypeNeither) {
      const ValueRange range = EmissivityRange(parse.unit->typeClass);
      SetSpinRange(ctl::kEmissivitySpin, range.minimum, range.maximum, 0.001);
    }
  } else {
    OnSignalProcessing(ctl::kProcessingNoneButton + m_members.timeFunction.tfn);
    try {
      Task<> emissivity = ApplyEmissivityControl(chain, true);
      co_await emissivity;
      ApplyAlarmModeRule();
    } catch (const ConnectionClosed&) {
      // The file is loaded all the same; its refresh steps went with the unit.
    }
  }
  SetCurrentFile(path);
  m_configSaved = true;
  m_unmatchedEdits = false;
  m_fileUnit = parse.unit;
  co_return true;
}

// --- The file commands ---

// Each file task names its path, chain and tasks before it awaits: GCC 12 mishandles temporaries
// made inside a co_await expression. While a unit is connected a file command owns the link
// (its information read, the panel's refresh steps); a save takes the panel's values and its
// path when it is given, and writes exactly those whatever happens on the link meanwhile.

Task<> CQorvelControllerDlg::LoadDefaultConfiguration() {
  std::string path = m_dataFolder + kDefaultFile;
  Task<bool> loading = LoadConfigFile(std::move(path));
  const bool loaded = co_await loading;
  if (!loaded) {
    m_configFilePath = m_dataFolder + "ConfigFile.zcf";
    m_configSaved = true;
  }
}

Task<bool> CQorvelControllerDlg::LoadAsCommand(std::string path) {
  CommandGate::Lease lease;
  if (m_connected) {
    CommandGate::Acquisition acquire = m_gate.Acquire(LinkCommand::kFile);
    lease = co_await acquire;
  }
  Chain chain = m_worker->BeginChain();
  Task<bool> loading = LoadConfigFile(std::move(path), std::move(chain));
  co_return co_await loading;
}

Task<> CQorvelControllerDlg::SaveAsCommand(std::string path) {
  if (!DoDataExchange(true)) co_return;
  ConfigValues values = PanelConfigValues();
  const std::uint64_t editsWhenGiven = m_panelEdits;
  CommandGate::Lease lease;
  if (m_connected) {
    CommandGate::Acquisition acquire = m_gate.Acquire(LinkCommand::kFile);
    lease = co_await acquire;
  }
  Chain chain = m_worker->BeginChain();
  Task<bool> writing = WriteConfigFile(std::move(path), std::move(values), std::move(chain));
  const bool saved = co_await writing;
  // What was typed while the save waited for the link is in no file.
  if (saved && m_panelEdits != editsWhenGiven) MarkPanelEdited();
}

Task<> CQorvelControllerDlg::OnFileNew() {
  if (!m_configSaved &&
      !m_prompts.AskYesNo(this, ModuleString(kStringUnsavedChanges), ModuleString(1)))
    co_return;
  std::string path = m_dataFolder + kDefaultFile;
  Task<bool> loading = LoadAsCommand(std::move(path));
  const bool loaded = co_await loading;
  if (!loaded) SetCurrentFile(m_dataFolder + kNewFallbackFile);
}

Task<> CQorvelControllerDlg::OnFileOpen() {
  if (!m_configSaved &&
      !m_prompts.AskYesNo(this, ModuleString(kStringUnsavedChanges), ModuleString(1)))
    co_return;
  const QString chosen =
      m_prompts.OpenFileName(this, PlainCommandText(cmd::kOpen), QString(), kConfigFilter);
  if (chosen.isEmpty()) co_return;
  std::string path = QFile::encodeName(chosen).toStdString();
  Task<bool> loading = LoadAsCommand(std::move(path));
  static_cast<void>(co_await loading);
}

Task<> CQorvelControllerDlg::OnFileSave() {
  std::string path = m_configFilePath;
  Task<> saving = SaveAsCommand(std::move(path));
  co_await saving;
}

Task<> CQorvelControllerDlg::OnFileSaveAs() {
  const QString proposed =
      QFile::decodeName(QByteArray::fromStdString(FileNameOf(m_configFilePath)));
  const QString chosen =
      m_prompts.SaveFileName(this, PlainCommandText(cmd::kSaveAs), proposed, kConfigFilter);
  if (chosen.isEmpty()) co_return;
  std::string path = QFile::encodeName(chosen).toStdString();
  Task<> saving = SaveAsCommand(std::move(path));
  co_await saving;
}

}  // namespace zemra
