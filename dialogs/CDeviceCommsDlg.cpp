/*
 * Builds the Device Settings form for one unit, fills it from the unit record, and on OK checks
 * the edited addresses before accepting. OnInitDialog puts the record's addresses, MAC and default
 * password into the controls. OnOK reads them back through EditedUnit: it rejects when nothing
 * changed, stays open when RefusedIpSettings objects, and otherwise asks for confirmation, showing
 * old and new values and any IpSettingsWarnings. Only a confirmed OK overwrites m_unit, so until
 * then Unit() returns the record as given. The adapters given through SetLocalAdapters feed both
 * the refusal check and the warnings.
 */
#include "dialogs/CDeviceCommsDlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <optional>
#include <utility>

#include "dialogs/DialogIds.h"
#include "net/IpSettingsCheck.h"
#include "res/ProgramResources.h"
#include "widgets/CIpAddressCtrl.h"
#include "widgets/Latin1.h"
#include "widgets/Prompts.h"

namespace zemra {

using namespace devicectl;

CDeviceCommsDlg::CDeviceCommsDlg(UnitInfo unit, Prompts& prompts, QString messageCaption,
                                 QWidget* parent)
    : QDialog(parent),
      m_prompts(prompts),
      m_messageCaption(std::move(messageCaption)),
      m_unit(std::move(unit)) {
  // Without the form, no handlers are connected, HasTemplate() is false and DoModal returns -1.
  m_form = BuildProgramForm(*this, kDeviceSettingsForm);
  if (!m_form) return;
  connect(Control<QPushButton>(kOkButton), &QPushButton::clicked, this, &CDeviceCommsDlg::OnOK);
  connect(Control<QPushButton>(kCancelButton), &QPushButton::clicked, this, &QDialog::reject);
  OnInitDialog();
}

int CDeviceCommsDlg::DoModal() {
  return m_form ? exec() : -1;
}

bool CDeviceCommsDlg::OnInitDialog() {
  // When the record has no MAC, the edit keeps whatever text the form gives it.
  if (!m_unit.macAddress.empty()) {
    Control<QLineEdit>(kMacAddressEdit)->setText(FromLatin1(m_unit.macAddress));
  }
  Control<CIpAddressCtrl>(kIpAddressField)->SetAddress(m_unit.ipAddress);
  Control<CIpAddressCtrl>(kSubnetMaskField)->SetAddress(m_unit.subnetMask);
  Control<CIpAddressCtrl>(kGatewayField)->SetAddress(m_unit.gateway);
  // A DHCP unit's addresses are shown as it reported them, not for editing.
  m_mode = m_unit.isStatic ? 0 : 1;
  for (int id : {kIpAddressField, kSubnetMaskField, kGatewayField}) {
    Control(id)->setEnabled(m_unit.isStatic);
  }
  Control<QLineEdit>(kPasswordEdit)->setText(FromLatin1(std::string(addp::kDevicePassword)));
  Control(kPasswordEdit)->setFixedWidth(Control(kIpAddressField)->sizeHint().width());
  // The mode is shown, not chosen: nothing could send a change of it.
  Control(kStaticButton)->setEnabled(false);
  Control(kDhcpButton)->setEnabled(false);
  // Checks the radio button that matches m_mode, whether 0 (Static) or 1 (DHCP).
  DoDataExchange(false);
  Control(m_unit.isStatic ? kIpAddressField : kOkButton)->setFocus();
  return true;
}

void CDeviceCommsDlg::DoDataExchange(bool save) {
  auto* staticButton = Control<QRadioButton>(kStaticButton);
  auto* dhcpButton = Control<QRadioButton>(kDhcpButton);
  if (save) {
    // The value is -1 when neither button is checked.
    m_mode = staticButton->isChecked() ? 0 : dhcpButton->isChecked() ? 1 : -1;
  } else {
    staticButton->setChecked(m_mode == 0);
    dhcpButton->setChecked(m_mode == 1);
  }
}

std::string CDeviceCommsDlg::Password() const {
  return ToLatin1(Control<QLineEdit>(kPasswordEdit)->text());
}

UnitInfo CDeviceCommsDlg::EditedUnit() const {
  UnitInfo edited = m_unit;
  edited.ipAddress = Control<CIpAddressCtrl>(kIpAddressField)->Address();
  edited.subnetMask = Control<CIpAddressCtrl>(kSubnetMaskField)->Address();
  edited.gateway = Control<CIpAddressCtrl>(kGatewayField)->Address();
  // The MAC is read back from its edit; isStatic is copied from m_unit unchanged.
  edited.macAddress = ToLatin1(Control<QLineEdit>(kMacAddressEdit)->text());
  // The static flag stays as the unit reported it.
  return edited;
}

// For example, a DHCP unit whose fields were left as they are is not unchanged, so OK goes on to
// the checks and the question.
bool CDeviceCommsDlg::IsUnchanged(const UnitInfo& edited) const {
  // A DHCP unit sent its own addresses still changes: it keeps them as static ones.
  return m_unit.isStatic && edited.ipAddress == m_unit.ipAddress &&
         edited.subnetMask == m_unit.subnetMask && edited.gateway == m_unit.gateway;
}

QString CDeviceCommsDlg::Confirmation(const UnitInfo& edited) const {
  // Each line reads as "IP address: old → new", with the old and new values taken from the record
  // and from the edit.
  const auto row = [](const char* name, const std::string& was, const std::string& becomes) {
    return QStringLiteral("%1: %2 \u2192 %3\n")
        .arg(QString::fromLatin1(name), FromLatin1(was), FromLatin1(becomes));
  };
  QString text = QStringLiteral("Change the IP settings of the unit %1?\n\n")
                     .arg(FromLatin1(edited.macAddress));
  text += row("IP address", m_unit.ipAddress, edited.ipAddress);
  text += row("Subnet mask", m_unit.subnetMask, edited.subnetMask);
  text += row("Gateway", m_unit.gateway, edited.gateway);
  if (!m_unit.isStatic) {
    text += QStringLiteral(
        "\nThe unit takes its address by DHCP now; it will keep the static addresses shown.\n");
  }
  for (const std::string& warning : IpSettingsWarnings(edited, m_adapters)) {
    text += QStringLiteral("\n") + FromLatin1(warning) + QStringLiteral("\n");
  }
  return text +
         QStringLiteral("\nThe unit restarts and is unreachable for a few seconds. Change it?");
}

// The steps run in this order. Unchanged settings give a note and end the dialog without
// accepting. Refused settings keep the dialog open. A No answer keeps it open. Only a Yes replaces
// m_unit and accepts.
void CDeviceCommsDlg::OnOK() {
  const UnitInfo edited = EditedUnit();
  if (IsUnchanged(edited)) {
    m_prompts.Message(this,
                      QStringLiteral("The unit's IP settings are unchanged: nothing was sent to "
                                     "the unit."),
                      m_messageCaption, PromptIcon::kInformation);
    reject();
    return;
  }
  if (const std::optional<std::string> fault = RefusedIpSettings(edited, m_unit, m_adapters)) {
    m_prompts.Message(this,
                      FromLatin1(*fault) + QStringLiteral("\n\nNothing was sent to the unit."),
                      m_messageCaption, PromptIcon::kExclamation);
    return;
  }
  // Answered No, the dialog stays open to be put right or cancelled.
  if (!m_prompts.AskYesNo(this, Confirmation(edited), m_messageCaption, PromptDefault::kNo)) {
    return;
  }
  m_unit = edited;
  // The mode buttons are disabled and were set from m_mode, so reading them back gives m_mode its
  // own value again.
  DoDataExchange(true);
  accept();
}

}  // namespace zemra
