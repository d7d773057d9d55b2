// The bus scan in the Communication Settings dialog's serial group: the panel on the form, the
// unit chosen from it, and the dialog's end waiting for a scan to stop.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>

#include "dialogs/BusScanPanel.h"
#include "dialogs/C485SettingsDlg.h"
#include "dialogs/DialogIds.h"

namespace zemra {

using namespace commsctl;

void C485SettingsDlg::SetUpBusScan() {
  auto* grid = m_form->findChild<QGridLayout*>(QStringLiteral("serialGrid"));
  if (grid == nullptr) return;  // a form without the serial group has nothing to scan
  m_busScan = new BusScanPanel(
      [this] {
        // The port and speed the dialog shows now; none chosen scans COM1 at the table's first.
        const int port = Control<QComboBox>(kSerialPortCombo)->currentIndex() + 1;
        const int baud = Control<QComboBox>(kBaudRateCombo)->currentIndex();
        return BusScanLine{static_cast<std::uint16_t>(port < 1 ? 1 : port), baud < 0 ? 0 : baud};
      },
      m_serialPorts, grid->parentWidget());
  grid->addWidget(m_busScan, grid->rowCount(), 0, 1, grid->columnCount());
  connect(m_busScan, &BusScanPanel::unitChosen, this, &C485SettingsDlg::OnScanUnitChosen);
  connect(m_busScan, &BusScanPanel::finished, this, &C485SettingsDlg::OnScanFinished);
}

void C485SettingsDlg::OnScanUnitChosen(int address, int baudIndex) {
  // A unit on the bus is reached by its address: one-to-one no longer applies.
  auto* oneToOne = Control<QCheckBox>(kOneToOneCheck);
  oneToOne->setChecked(false);
  OnOneToOne();
  Control<QComboBox>(kLineAddressCombo)->setCurrentIndex(address - 1);
  Control<QComboBox>(kBaudRateCombo)->setCurrentIndex(baudIndex);
}

void C485SettingsDlg::OnScanFinished() {
  UpdateSearchButton();
  if (!m_pendingDone || IsBusy()) return;
  const int result = *m_pendingDone;
  m_pendingDone.reset();
  QDialog::done(result);
}

}  // namespace zemra
