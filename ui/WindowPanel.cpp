// The parameter panel as the window sets it up: its radio groups, its value lists and formats,
// what the user may type, the controls that need a thermometer, and the edits it tracks.
#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QValidator>

#include "ui/CQorvelControllerDlg.h"
#include "ui/PanelFields.h"
#include "ui/PanelUnits.h"
#include "widgets/CDecimalSpinCtrl.h"
#include "widgets/CListSpinCtrl.h"

namespace zemra {
namespace {

constexpr int kAveragerControls[] = {ctl::kAveragingCaption, ctl::kAveragingSpin};
constexpr int kPeakPickerControls[] = {
    ctl::kThresholdCaption,     ctl::kDecayCaption,       ctl::kDelayOnCaption,
    ctl::kDelayOffCaption,      ctl::kPeakModeCaption,    ctl::kThresholdSpin,
    ctl::kDelayOnSpin,          ctl::kDelayOffSpin,       ctl::kDecaySpin,
    ctl::kPeakContinuousButton, ctl::kPeakTriggeredButton};
// Shown for ratio thermometers only.
constexpr int kRatioOnlyControls[] = {ctl::kDriveModeCaption, ctl::kDriveNormalButton,
                                      ctl::kDriveInvertedButton};
// Of no use without a thermometer: the lamps' captions, the status texts and the drive mode.
constexpr int kConnectedOnlyControls[] = {
    ctl::kAlarm1LampCaption, ctl::kLaserLampCaption,       ctl::kInternalLampCaption,
    ctl::kSignalLampCaption, ctl::kAlarm2LampCaption,      ctl::kLabelStatus,
    ctl::kProcessingStatus,  ctl::kCalibrationLampCaption, ctl::kObscurationLampCaption,
    ctl::kDriveModeCaption,  ctl::kDriveNormalButton,      ctl::kDriveInvertedButton};
// Edits whose every text change is an edit of the panel.
constexpr int kTrackedEdits[] = {
    ctl::kLabelEdit,         ctl::kAlarm1LevelEdit,   ctl::kAlarm2LevelEdit, ctl::kDelayOnEdit,
    ctl::kDelayOffEdit,      ctl::kCalibrationEdit,   ctl::kThresholdEdit,   ctl::kDecayEdit,
    ctl::kOutputMaximumEdit, ctl::kOutputMinimumEdit, ctl::kAveragingEdit};
// Radio groups (by first button) whose clicks are edits of the panel.
constexpr int kTrackedGroups[] = {ctl::kOutput0To20Button, ctl::kPeakContinuousButton,
                                  ctl::kAlarm1OpenButton, ctl::kAlarm2OpenButton,
                                  ctl::kDriveNormalButton};

constexpr int kMaxLabelLength = 15;

// What the user may type into the label: text the unit can take. The label goes to the unit
// and into files as Latin-1 bytes, so only printable Latin-1 characters are typed at all.
class LabelValidator final : public QValidator {
 public:
  using QValidator::QValidator;

  State validate(QString& input, int&) const override {
    for (QChar c : input) {
      const char16_t u = c.unicode();
      if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u > 0xFF) return Invalid;
    }
    return Acceptable;
  }
};

// Room for the longest label of the widest characters: the frame and margins that a line edit
// keeps around the 17 "x" its size hint holds, around 15 "W".
void FitLabelWidth(QLineEdit& label) {
  const QFontMetrics metrics = label.fontMetrics();
  const int frame = label.sizeHint().width() - metrics.horizontalAdvance(QLatin1Char('x')) * 17;
  const int needed = frame + metrics.horizontalAdvance(QString(kMaxLabelLength, QLatin1Char('W')));
  if (label.minimumWidth() < needed) label.setMinimumWidth(needed);
  if (label.maximumWidth() < needed) label.setMaximumWidth(needed);
}

// The longest unit address worth typing; longer text is no address either way.
constexpr int kMaxUnitAddressText = 16;

}  // namespace

void CQorvelControllerDlg::MarkPanelEdited() {
  m_panelInSync = false;
  m_configSaved = false;
  m_unmatchedEdits = true;
  ++m_panelEdits;
  UpdateCommandUi();
}

void CQorvelControllerDlg::ShowAveragerControls(bool show) {
  // Spin controls take their buddies with them.
  for (int id : kAveragerControls)
    if (QWidget* control = Control(id)) control->setVisible(show);
}

void CQorvelControllerDlg::ShowPeakPickerControls(bool show) {
  for (int id : kPeakPickerControls)
    if (QWidget* control = Control(id)) control->setVisible(show);
}

void CQorvelControllerDlg::EnableConnectedOnlyControls(bool connected) {
  for (int id : kConnectedOnlyControls)
    if (QWidget* control = Control(id)) control->setEnabled(connected);
}

void CQorvelControllerDlg::BuildRadioGroups() {
  QWidget* form = m_formWidget;
  m_radioGroups.Add(form, {ctl::kCelsiusButton, ctl::kFahrenheitButton});
  m_radioGroups.Add(form, {ctl::kEmissivityFixedButton, ctl::kEmissivityAnalogueButton});
  m_radioGroups.Add(form, {ctl::kProcessingNoneButton, ctl::kProcessingAveragerButton,
                           ctl::kProcessingPeakPickerButton, ctl::kProcessingTrackHoldButton});
  m_radioGroups.Add(form, {ctl::kPeakContinuousButton, ctl::kPeakTriggeredButton});
  m_radioGroups.Add(form, {ctl::kAlarm1OpenButton, ctl::kAlarm1ClosedButton});
  m_radioGroups.Add(form, {ctl::kAlarm2OpenButton, ctl::kAlarm2ClosedButton});
  m_radioGroups.Add(form, {ctl::kOutput0To20Button, ctl::kOutput4To20Button});
  m_radioGroups.Add(form, {ctl::kDriveNormalButton, ctl::kDriveInvertedButton});
}

void CQorvelControllerDlg::InitPanel() {
  BuildRadioGroups();
  ReserveProcessingRoom();
  ShowAveragerControls(false);
  ShowPeakPickerControls(false);
  for (int id : kRatioOnlyControls)
    if (QWidget* control = Control(id)) control->hide();
  if (auto* list = Control<CListSpinCtrl>(ctl::kAveragingSpin))
    list->SetList(CQRVSerialPort::GetAveragingTimes(), 0, false);
  if (auto* list = Control<CListSpinCtrl>(ctl::kDecaySpin))
    list->SetList(CQRVSerialPort::GetDecayRates(), 0, false);
  // The formats and limits are set now, before any thermometer was read, so a configuration
  // loaded or prepared without one keeps its fractions and steps only to values a unit takes.
  if (auto* spin = Control<CDecimalSpinCtrl>(ctl::kEmissivitySpin)) spin->SetDecimals(3);
  for (int id : {ctl::kDelayOnSpin, ctl::kDelayOffSpin})
    if (auto* spin = Control<CDecimalSpinCtrl>(id)) spin->SetDecimals(1);
  ShowInitialValues();
  const ValueRange emissivity = EmissivityRange(kTypeSingleWavelength);
  SetSpinRange(ctl::kEmissivitySpin, emissivity.minimum, emissivity.maximum, 0.001);
  SetSpinRange(ctl::kDelayOnSpin, 0, 10, 0.1);
  SetSpinRange(ctl::kDelayOffSpin, 0, 10, 0.1);
  SetRangeLimits();
  if (auto* label = Control<QLineEdit>(ctl::kLabelEdit)) {
    label->setValidator(new LabelValidator(label));
    label->setMaxLength(kMaxLabelLength);
    FitLabelWidth(*label);
    // A longer label the program showed (a file's) keeps its room while it is being shortened;
    // once it fits, typing is held to the limit again.
    connect(label, &QLineEdit::textChanged, this, [label](const QString& text) {
      if (text.size() <= kMaxLabelLength && label->maxLength() > kMaxLabelLength)
        label->setMaxLength(kMaxLabelLength);
    });
  }
  if (auto* unitAddress = Control<QLineEdit>(ctl::kUnitAddressEdit))
    unitAddress->setMaxLength(kMaxUnitAddressText);
  DoDataExchange(false);
  EnableConnectedOnlyControls(false);
  ConnectPanel();
}

void CQorvelControllerDlg::ShowInitialValues() {
  // Until a file or a thermometer fills them, the decimal fields show the panel's defaults
  // rather than nothing.
  const std::pair<int, double> values[] = {
      {ctl::kEmissivitySpin, 1.0},
      {ctl::kDelayOnSpin, 0.0},
      {ctl::kDelayOffSpin, 1.0},
      {ctl::kCalibrationSpin, 1000},
      {ctl::kThresholdSpin, 0},
      {ctl::kAlarm1LevelSpin, 0},
      {ctl::kAlarm2LevelSpin, 0},
      {ctl::kOutputMinimumSpin, static_cast<double>(m_limitLow)},
      {ctl::kOutputMaximumSpin, static_cast<double>(m_limitHigh)},
  };
  for (const auto& [id, value] : values)
    if (auto* spin = Control<CDecimalSpinCtrl>(id)) spin->SetValue(value);
}

void CQorvelControllerDlg::ConnectPanel() {
  for (int id : kTrackedEdits) {
    if (auto* edit = Control<QLineEdit>(id))
      connect(edit, &QLineEdit::textChanged, this, [this] { MarkPanelEdited(); });
  }
  if (auto* unitAddress = Control<QLineEdit>(ctl::kUnitAddressEdit)) {
    connect(unitAddress, &QLineEdit::textChanged, this, [this] {
      // The window's own writes (the unit's address after a connection, the clearing after a
      // loss) are no edits of the user's.
      if (!m_writingUnitAddress) MarkPanelEdited();
    });
  }
  if (auto* emissivity = Control<QLineEdit>(ctl::kEmissivityEdit)) {
    connect(emissivity, &QLineEdit::textChanged, this, [this] {
      // With the emissivity on the analogue input the live poll rewrites this field.
      if (m_members.emissivityControl != 1) MarkPanelEdited();
    });
    // What the user types or steps is an edit in any mode (a file's analogue control leaves the
    // field editable while no unit is connected).
    connect(emissivity, &QLineEdit::textEdited, this, [this] { MarkPanelEdited(); });
  }
  if (auto* spin = Control<CDecimalSpinCtrl>(ctl::kEmissivitySpin))
    connect(spin, &SpinButton::deltaPos, this, [this] { MarkPanelEdited(); });
  for (int id : kPanelDecimalSpins) {
    auto* spin = Control<CDecimalSpinCtrl>(id);
    if (!spin || !spin->Buddy()) continue;
    const bool output = id == ctl::kOutputMaximumSpin || id == ctl::kOutputMinimumSpin;
    connect(spin->Buddy(), &QLineEdit::textChanged, this, [this, id, output] {
      // Each output limits the other, typed or stepped, so neither reaches a refused span.
      if (output) SetOutputSpanLimits();
      ShowFieldValidity(id);
    });
  }
  for (int first : kTrackedGroups) {
    if (QButtonGroup* group = m_radioGroups.Group(first)) {
      connect(group, &QButtonGroup::idClicked, this, [this, first](int index) {
        TakeRadioClick(first, index);
        MarkPanelEdited();
      });
    }
  }
  if (QButtonGroup* group = m_radioGroups.Group(ctl::kProcessingNoneButton)) {
    connect(group, &QButtonGroup::idClicked, this,
            [this](int index) { OnSignalProcessing(ctl::kProcessingNoneButton + index); });
  }
  if (QButtonGroup* group = m_radioGroups.Group(ctl::kEmissivityFixedButton)) {
    connect(group, &QButtonGroup::idClicked, this, [this](int index) {
      MarkPanelEdited();
      OnEmissivityControlClicked(index);
    });
  }
  if (QButtonGroup* group = m_radioGroups.Group(ctl::kCelsiusButton)) {
    connect(group, &QButtonGroup::idClicked, this, [this] { m_tasks.Start(OnTemperatureUnits()); });
  }
  for (int id : {ctl::kAlarm1ModeCombo, ctl::kAlarm2ModeCombo}) {
    if (auto* combo = Control<QComboBox>(id))
      connect(combo, &QComboBox::activated, this, [this] { OnAlarmMode(); });
  }
  if (QWidget* gauge = Control(ctl::kInternalGauge)) gauge->installEventFilter(this);
}

void CQorvelControllerDlg::TakeRadioClick(int firstId, int index) {
  // These choices are loaded from their members at every exchange (every full poll among them):
  // a click is taken into the member at once, or the next poll would put the old choice back.
  if (firstId == ctl::kPeakContinuousButton) m_members.timeFunction.ppm = index;
  if (firstId == ctl::kAlarm1OpenButton) m_members.alarmContacts.value[0] = index;
  if (firstId == ctl::kAlarm2OpenButton) m_members.alarmContacts.value[1] = index;
}

bool CQorvelControllerDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick && watched == Control(ctl::kInternalGauge)) {
    OnGaugeDoubleClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void CQorvelControllerDlg::SetUnitAddressText() {
  WriteUnitAddress(QString::number(m_comms.SerialUnitAddress));
}

void CQorvelControllerDlg::WriteUnitAddress(const QString& text) {
  m_writingUnitAddress = true;
  SetText(ctl::kUnitAddressEdit, text);
  m_writingUnitAddress = false;
}

void CQorvelControllerDlg::ApplyUnitAddressAccess() {
  // With a bus address the unit is reached by that address, and over Ethernet nothing would
  // write a new one: its own is shown, not edited.
  if (auto* edit = Control<QLineEdit>(ctl::kUnitAddressEdit))
    edit->setReadOnly(m_comms.SerialAddress != 0 || m_comms.UseTcpMode);
}

}  // namespace zemra
