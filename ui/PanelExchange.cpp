// The panel's data exchange: controls to members when saving, members to controls when loading,
// in one fixed order, with the panel's input checks. A check that fails shows its message,
// puts the focus on the control, and stops the exchange before any later member changes.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <limits>

#include "link/Scans.h"

#include "ui/CQorvelControllerDlg.h"
#include "ui/PanelFields.h"
#include "widgets/CDecimalSpinCtrl.h"
#include "widgets/Latin1.h"
#include "widgets/Prompts.h"

namespace zemra {
namespace {

constexpr int kMaxLabelLength = 15;
constexpr int kMaxEmissivityText = 63;
constexpr int kMsgUnitAddressRange = 104;

// Characters that can be no part of a number typed into the emissivity field: every letter
// but e and E, and the punctuation of the keyboard rows, then the negation sign, the grave
// accent, !, ", the pound sign and $%^&*()_=. Digits, the point, + and -, e, E and space pass.
const QString& RejectedInEmissivity() {
  static const QString rejected =
      QStringLiteral("qwrtyuiop[]asdfghjkl;'#\\zxcvbnm,/QWRTYUIOPASDFGHJKL:@~|ZXCVBNM<>?") +
      QChar(0xAC) + QStringLiteral("`!\"") + QChar(0xA3) + QStringLiteral("$%^&*()_=");
  return rejected;
}

// A text the panel's arithmetic can take: it begins (after spaces) with a finite number.
std::optional<double> FiniteNumber(const QString& text) {
  const std::optional<double> value = ScanDouble(ToLatin1(text));
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

}  // namespace

bool EmissivityTextIsNumeric(const QString& text) {
  const QString& rejected = RejectedInEmissivity();
  for (QChar c : text.left(kMaxEmissivityText))
    if (rejected.contains(c)) return false;
  return true;
}

int RejectedEmissivityCharacterCount() {
  return static_cast<int>(RejectedInEmissivity().size());
}

bool CQorvelControllerDlg::RefuseInput(int controlId, const QString& text, const QString& caption) {
  m_prompts.Message(this, text, caption, PromptIcon::kExclamation);
  if (QWidget* control = Control(controlId)) control->setFocus();
  return false;
}

bool CQorvelControllerDlg::CheckEmissivityText() {
  auto* spin = Control<CDecimalSpinCtrl>(ctl::kEmissivitySpin);
  auto* edit = Control<QLineEdit>(ctl::kEmissivityEdit);
  if (!edit || (spin && !FieldInUse(*spin, *edit)) || EmissivityTextIsNumeric(edit->text()))
    return true;
  return RefuseInput(ctl::kEmissivityEdit, QStringLiteral("Please enter a numeric value"),
                     QStringLiteral("Wrong input format"));
}

bool CQorvelControllerDlg::CheckDecimalTexts() {
  // The values behind these fields are read as numbers by every save, write and file; text that
  // holds none, or no finite one ("1e400", "nan"), would be taken as something the user never
  // typed.
  for (int id : kPanelDecimalSpins) {
    auto* spin = Control<CDecimalSpinCtrl>(id);
    QLineEdit* edit = spin ? spin->Buddy() : nullptr;
    if (!edit || !FieldInUse(*spin, *edit)) continue;
    const std::optional<double> value = FiniteNumber(edit->text());
    if (!value) {
      return RefuseInput(edit->objectName().toInt(), QStringLiteral("Please enter a numeric value"),
                         QStringLiteral("Wrong input format"));
    }
    // A field of whole numbers would drop a typed fraction without a word.
    if (spin->Decimals() == 0 && *value != std::trunc(*value)) {
      return RefuseInput(edit->objectName().toInt(), QStringLiteral("Enter an integer."),
                         QStringLiteral("Wrong input format"));
    }
  }
  return true;
}

void CQorvelControllerDlg::ExchangeStatic(bool save, int id, QString& member) {
  auto* label = Control<QLabel>(id);
  if (!label) return;
  if (save) {
    member = label->text();
  } else {
    label->setText(member);
  }
}

void CQorvelControllerDlg::ExchangeList(bool save, int id, std::int32_t& member) {
  auto* combo = Control<QComboBox>(id);
  if (!combo) return;
  if (save) {
    member = combo->currentIndex();
  } else {
    combo->setCurrentIndex(member >= 0 && member < combo->count() ? member : -1);
  }
}

void CQorvelControllerDlg::ExchangeRadio(bool save, int firstId, std::int32_t& member) {
  if (save) {
    member = m_radioGroups.Index(firstId);
  } else {
    m_radioGroups.SetIndex(firstId, member);
  }
}

bool CQorvelControllerDlg::ExchangeLabel(bool save) {
  auto* edit = Control<QLineEdit>(ctl::kLabelEdit);
  if (!edit) return true;
  if (!save) {
    // Shown whole, however long (a file's label may be): the limit is on what the user types,
    // and a control limit would cut the text as it is set.
    const QString label = FromLatin1(m_members.label);
    edit->setMaxLength(std::max<int>(kMaxLabelLength, static_cast<int>(label.size())));
    edit->setText(label);
    return true;
  }
  if (edit->text().size() > kMaxLabelLength) {
    return RefuseInput(ctl::kLabelEdit,
                       QStringLiteral("Enter no more than %1 characters.").arg(kMaxLabelLength),
                       ModuleString(1));
  }
  m_members.label = ToLatin1(edit->text());
  return true;
}

bool CQorvelControllerDlg::ExchangeUnitAddress(bool save) {
  if (!save) {
    SetUnitAddressText();
    return true;
  }
  auto* edit = Control<QLineEdit>(ctl::kUnitAddressEdit);
  // Read-only, the field shows the unit's address, which the settings hold already.
  if (!edit || edit->isReadOnly()) return true;
  const QString text = edit->text().trimmed();
  // The field is empty while no thermometer is connected (a lost unit clears it, and nothing
  // fills it before the first connection): the settings keep their address then, rather than
  // refusing every save.
  if (text.isEmpty()) return true;
  bool isInteger = false;
  const int address = text.toInt(&isInteger, 10);
  if (!isInteger)
    return RefuseInput(ctl::kUnitAddressEdit, QStringLiteral("Enter an integer."), ModuleString(1));
  // Checked before it is taken, so a refused address never reaches the settings.
  if (address < 1 || address > 254)
    return RefuseInput(ctl::kUnitAddressEdit, ModuleString(kMsgUnitAddressRange), ModuleString(1));
  m_comms.SerialUnitAddress = address;
  return true;
}

bool CQorvelControllerDlg::DoDataExchange(bool save) {
  // Only saving checks the fields: loading runs without the user (the full poll among others),
  // and a message then would be about nothing the user did.
  if (save && !CheckEmissivityText()) return false;
  if (save && !CheckDecimalTexts()) return false;
  ExchangeStatic(save, ctl::kLabelStatus, m_labelStatus);
  ExchangeStatic(save, ctl::kProcessingStatus, m_processingStatus);
  ExchangeList(save, ctl::kAlarm1ModeCombo, m_members.alarmMode.value[0]);
  ExchangeList(save, ctl::kAlarm2ModeCombo, m_members.alarmMode.value[1]);
  ExchangeRadio(save, ctl::kEmissivityFixedButton, m_members.emissivityControl);
  ExchangeRadio(save, ctl::kPeakContinuousButton, m_members.timeFunction.ppm);
  ExchangeRadio(save, ctl::kProcessingNoneButton, m_members.timeFunction.tfn);
  ExchangeRadio(save, ctl::kCelsiusButton, m_members.units);
  ExchangeRadio(save, ctl::kAlarm1OpenButton, m_members.alarmContacts.value[0]);
  ExchangeRadio(save, ctl::kAlarm2OpenButton, m_members.alarmContacts.value[1]);
  // Loading over edits not yet sent keeps what the user typed in these.
  if (save || m_panelInSync) {
    if (!ExchangeLabel(save)) return false;
    if (!ExchangeUnitAddress(save)) return false;
    ExchangeRadio(save, ctl::kDriveNormalButton, m_members.driveMode);
    ExchangeRadio(save, ctl::kOutput0To20Button, m_members.output.opt);
  }
  return true;
}

bool CQorvelControllerDlg::SavePanelKeepingDriveMode() {
  const std::int32_t driveMode = m_members.driveMode;
  const bool saved = DoDataExchange(true);
  m_members.driveMode = driveMode;
  return saved;
}

}  // namespace zemra
