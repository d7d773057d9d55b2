#include "dialogs/CDeviceCommsDlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <optional>
#include <utility>

#include "dialogs/DialogIds.h"
#include "dialogs/IpSettingsCheck.h"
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
  // The mode is shown, not chosen: nothing could send a change of it.
  Control(kStaticButton)->setEnabled(false);
  Control(kDhcpButton)->setEnabled(false);
  DoDataExchange(false);
  Control(m_unit.isStatic ? kIpAddressField : kOkButton)->setFocus();
  return true;
}

void CDeviceCommsDlg::DoDataExchange(bool save) {
  auto* staticButton = Control<QRadioButton>(kStaticButton);
  auto* dhcpButton = Control<QRadioButton>(kDhcpButton);
  if (save) {
    m_mode = staticButton->isChecked() ? 0 : dhcpButton->isChecked() ? 1 : -1;
  } else {
    staticButton->setChecked(m_mode == 0);
    dhcpButton->setChecked(m_mode == 1);
  }
}

void CDeviceCommsDlg::OnOK() {
  UnitInfo edited = m_unit;
  edited.ipAddress = Control<CIpAddressCtrl>(kIpAddressField)->Address();
  edited.subnetMask = Control<CIpAddressCtrl>(kSubnetMaskField)->Address();
  edited.gateway = Control<CIpAddressCtrl>(kGatewayField)->Address();
  edited.macAddress = ToLatin1(Control<QLineEdit>(kMacAddressEdit)->text());
  // The static flag stays as the unit reported it.
  if (const std::optional<std::string> fault = UnreachableIpSettings(edited)) {
    m_prompts.Message(this,
                      FromLatin1(*fault) + QStringLiteral("\n\nNothing was sent to the unit."),
                      m_messageCaption, PromptIcon::kExclamation);
    return;
  }
  m_unit = std::move(edited);
  DoDataExchange(true);
  accept();
}

}  // namespace zemra
