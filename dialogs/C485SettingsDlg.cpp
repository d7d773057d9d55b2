/*
 * Dialog that chooses how the program reaches a unit: serial (port, baud rate, and a line address
 * or one-to-one) or Ethernet (an IP address typed or picked from a searched list). Its form is
 * built from a program resource. Without the form, the constructor stops early and DoModal returns
 * -1. DoDataExchange loads the controls from m_input and later saves them into m_result. The mode
 * buttons switch which controls are enabled. A discovery search runs through DiscoveryJobs on
 * opening, and the bus scan panel serves the serial line. While a search, settings change or scan
 * is running, done() does not close: it stores the result in m_pendingDone and disables the
 * controls.
 */
#include "dialogs/C485SettingsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <utility>

#include "dialogs/BusScanPanel.h"
#include "dialogs/CDeviceCommsDlg.h"
#include "dialogs/DialogIds.h"
#include "dialogs/DiscoveryJobs.h"
#include "net/IpSettingsCheck.h"
#include "platform/SerialDevices.h"
#include "res/ProgramResources.h"
#include "widgets/CIpAddressCtrl.h"
#include "widgets/Latin1.h"
#include "widgets/Prompts.h"

namespace zemra {

using namespace commsctl;

namespace {

// The address list holds 1 to 254, so address n is item n - 1.
constexpr int kLineAddressCount = 254;
// The port list offers COM1 to COM8. Item i is port i + 1.
constexpr int kSerialPortCount = 8;

struct Column {
  const char* title;
  int width;
};
// Columns are titled and sized by position. Widths are in pixels.
constexpr Column kColumns[] = {
    {"IP Address", 100}, {"MAC Address", 125}, {"Subnet Mask", 100},
    {"Gateway", 100},    {"Mode", 100},
};

}  // namespace

C485SettingsDlg::C485SettingsDlg(CommsDialogInput input, CommsDialogEnvironment environment,
                                 QWidget* parent)
    : QDialog(parent),
      m_prompts(*environment.prompts),
      m_input(std::move(input)),
      m_serialPorts(environment.serialPorts ? std::move(environment.serialPorts)
                                            : MakeSystemPortResolver()) {
  m_form = BuildProgramForm(*this, kCommsSettingsForm);
  // Without a form there are no controls, so no handlers, search or scan are set up.
  if (!m_form) return;
  std::unique_ptr<CUnitDiscovery> discovery =
      environment.makeDiscovery ? environment.makeDiscovery() : std::make_unique<CUnitDiscovery>();
  // The adapter source is taken before the discovery object is moved into the jobs object.
  m_adapters = discovery->AdapterSource();
  m_jobs = new DiscoveryJobs(std::move(discovery), this);
  ConnectHandlers();
  SetUpBusScan();
  OnInitDialog();
}

C485SettingsDlg::~C485SettingsDlg() {
  // The job thread ends before the discovery object and the widgets it reports to go.
  delete m_jobs;
}

int C485SettingsDlg::DoModal() {
  // -1 tells the caller the form could not be built and the dialog never ran.
  return m_form ? exec() : -1;
}

bool C485SettingsDlg::IsBusy() const {
  // Either a discovery job or a bus scan in progress counts as busy.
  return (m_jobs && m_jobs->Busy()) || (m_busScan && m_busScan->Busy());
}

void C485SettingsDlg::ConnectHandlers() {
  connect(Control<QPushButton>(kOkButton), &QPushButton::clicked, this, &C485SettingsDlg::OnOK);
  connect(Control<QPushButton>(kCancelButton), &QPushButton::clicked, this, &QDialog::reject);
  connect(Control<QRadioButton>(kSerialModeButton), &QRadioButton::clicked, this,
          &C485SettingsDlg::OnSerialMode);
  connect(Control<QRadioButton>(kEthernetModeButton), &QRadioButton::clicked, this,
          &C485SettingsDlg::OnEthernetMode);
  connect(Control<QCheckBox>(kOneToOneCheck), &QCheckBox::clicked, this,
          &C485SettingsDlg::OnOneToOne);
  connect(Control<QPushButton>(kSearchButton), &QPushButton::clicked, this,
          &C485SettingsDlg::OnSearch);
  auto* list = Control<QTreeWidget>(kUnitList);
  connect(list, &QTreeWidget::itemSelectionChanged, this, &C485SettingsDlg::OnRowChosen);
  connect(Control<CIpAddressCtrl>(kIpAddressField), &CIpAddressCtrl::addressEdited, this,
          [this] { m_addressChosen = true; });
  connect(list, &QTreeWidget::itemDoubleClicked, this, &C485SettingsDlg::OnUnitDoubleClick);
}

bool C485SettingsDlg::OnInitDialog() {
  m_mode = m_input.mode;
  DoDataExchange(false);
  FillCombos();
  SelectInitialItems();
  Control<CIpAddressCtrl>(kIpAddressField)->SetAddress(m_input.ipAddress);
  // Mode 1 is Ethernet and mode 0 is serial. Any other mode enables the serial controls.
  const bool ethernet = m_mode == 1;
  EnableSerialControls(!ethernet);
  Control(kIpAddressField)->setEnabled(ethernet);
  Control(kUnitList)->setEnabled(ethernet);
  // Search stays available in both modes until a mode button is clicked.
  m_searchAllowed = true;
  AddColumns();
  // A search runs every time the dialog opens, in either mode.
  OnSearch();
  return true;
}

void C485SettingsDlg::DoDataExchange(bool save) {
  auto* oneToOne = Control<QCheckBox>(kOneToOneCheck);
  auto* serial = Control<QRadioButton>(kSerialModeButton);
  auto* ethernet = Control<QRadioButton>(kEthernetModeButton);
  if (!save) {
    Control<QLabel>(kAddressCaption)->setText(m_input.addressLabel);
    Control<QLabel>(kBaudRateCaption)->setText(m_input.baudRateLabel);
    oneToOne->setChecked(m_oneToOne);
    Control<QLineEdit>(kPortTextEdit)->setText(FromLatin1(m_input.portText));
    serial->setChecked(m_mode == 0);
    ethernet->setChecked(m_mode == 1);
    return;
  }
  m_oneToOne = oneToOne->isChecked();
  // -1 when neither mode button is checked.
  m_mode = serial->isChecked() ? 0 : ethernet->isChecked() ? 1 : -1;
  m_result.mode = m_mode;
  // currentIndex is -1 when no rate is selected.
  m_result.baudIndex = Control<QComboBox>(kBaudRateCombo)->currentIndex();
  // No item chosen reads as -1, so an address outside the list comes back as 0.
  m_result.lineAddress = m_oneToOne ? 0 : Control<QComboBox>(kLineAddressCombo)->currentIndex() + 1;
  // Port is the item index plus one. With nothing selected it reads as 0.
  m_result.port = Control<QComboBox>(kSerialPortCombo)->currentIndex() + 1;
}

void C485SettingsDlg::FillCombos() {
  auto* baud = Control<QComboBox>(kBaudRateCombo);
  for (std::int32_t rate : m_input.baudRates) baud->addItem(QString::number(rate));
  auto* address = Control<QComboBox>(kLineAddressCombo);
  for (int i = 1; i <= kLineAddressCount; ++i) address->addItem(QString::number(i));
  // Item i stays port i + 1; beside the number, what that port is on this machine.
  auto* port = Control<QComboBox>(kSerialPortCombo);
  for (int i = 1; i <= kSerialPortCount; ++i) {
    // An empty path means the port is not present on this machine.
    const std::string device = m_serialPorts->DevicePath(static_cast<unsigned>(i));
    port->addItem(
        QStringLiteral("%1 \u2014 %2")
            .arg(i)
            .arg(device.empty() ? QStringLiteral("not present") : QString::fromStdString(device)));
  }
}

void C485SettingsDlg::SelectInitialItems() {
  // An index outside a list selects nothing, as in any list.
  const auto select = [this](int id, int index) {
    auto* combo = Control<QComboBox>(id);
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
  };
  select(kBaudRateCombo, m_input.baudIndex);
  // A line address of 0 means one-to-one. The unit's own address is selected instead and the box
  // is checked. Example: line address 0 and unit address 5 select item 4 ("5").
  if (m_input.lineAddress > 0) {
    select(kLineAddressCombo, m_input.lineAddress - 1);
  } else {
    select(kLineAddressCombo, m_input.unitAddress - 1);
    m_oneToOne = true;
    Control<QCheckBox>(kOneToOneCheck)->setChecked(true);
  }
  // Example: port 3 selects item 2.
  select(kSerialPortCombo, m_input.port - 1);
}

void C485SettingsDlg::EnableSerialControls(bool enable) {
  Control(kSerialPortCombo)->setEnabled(enable);
  Control(kBaudRateCombo)->setEnabled(enable);
  Control(kOneToOneCheck)->setEnabled(enable);
  // The scan panel may not exist, so it is enabled or disabled only when present.
  if (m_busScan) m_busScan->setEnabled(enable);
  // With one-to-one checked the address list is not used, so it never looks usable then.
  const bool oneToOne = Control<QCheckBox>(kOneToOneCheck)->isChecked();
  Control(kLineAddressCombo)->setEnabled(enable && !oneToOne);
}

void C485SettingsDlg::AddColumns() {
  auto* list = Control<QTreeWidget>(kUnitList);
  QStringList titles;
  for (const Column& column : kColumns) titles << QString::fromLatin1(column.title);
  list->setHeaderLabels(titles);
  list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
    list->setColumnWidth(i, kColumns[i].width);
  }
}

void C485SettingsDlg::OnSerialMode() {
  Control(kIpAddressField)->setEnabled(false);
  Control(kUnitList)->setEnabled(false);
  m_searchAllowed = false;
  UpdateSearchButton();
  EnableSerialControls(true);
}

void C485SettingsDlg::OnEthernetMode() {
  Control(kIpAddressField)->setEnabled(true);
  Control(kUnitList)->setEnabled(true);
  m_searchAllowed = true;
  UpdateSearchButton();
  EnableSerialControls(false);
}

void C485SettingsDlg::OnOneToOne() {
  // Only the address list follows the box here. In Ethernet mode the box itself is disabled.
  Control(kLineAddressCombo)->setEnabled(!Control<QCheckBox>(kOneToOneCheck)->isChecked());
}

void C485SettingsDlg::OnRowChosen() {
  const QList<QTreeWidgetItem*> selected = Control<QTreeWidget>(kUnitList)->selectedItems();
  if (selected.isEmpty()) return;
  // The mark is stored even when it falls outside m_units. The address field is then left as it
  // was.
  m_selectionMark = Control<QTreeWidget>(kUnitList)->indexOfTopLevelItem(selected.front());
  if (m_selectionMark < 0 || m_selectionMark >= static_cast<int>(m_units.size())) return;
  Control<CIpAddressCtrl>(kIpAddressField)
      ->SetAddress(m_units[static_cast<std::size_t>(m_selectionMark)].ipAddress);
  m_addressChosen = true;
}

std::optional<QString> C485SettingsDlg::WhyNotAnAddress() const {
  // Only what can name no thermometer at all: the address alone, as a host of its own.
  const std::string typed = Control<CIpAddressCtrl>(kIpAddressField)->Address();
  const std::optional<std::string> fault =
      UnreachableIpSettings(UnitInfo{typed, "255.255.255.255", {}, "0.0.0.0", true});
  if (!fault) return std::nullopt;
  return FromLatin1(*fault);
}

void C485SettingsDlg::OnOK() {
  if (m_pendingDone) return;  // already ending
  // An address that was never touched stays the text it was, whatever the field made of it.
  if (m_addressChosen) {
    if (const std::optional<QString> why = WhyNotAnAddress()) {
      m_prompts.Message(this, *why, m_input.messageCaption, PromptIcon::kExclamation);
      return;
    }
    // The field's address replaces the input's only after it passes the check.
    m_input.ipAddress = Control<CIpAddressCtrl>(kIpAddressField)->Address();
  }
  // The IP address is set first. DoDataExchange then fills the serial values and mode before the
  // dialog ends.
  m_result.ipAddress = m_input.ipAddress;
  DoDataExchange(true);
  done(QDialog::Accepted);
}

void C485SettingsDlg::done(int result) {
  if (m_pendingDone) return;
  // With nothing running, the dialog closes at once.
  if (!IsBusy()) {
    QDialog::done(result);
    return;
  }
  // The search (or settings change) cannot be stopped midway; the dialog ends when it is over,
  // with the values as they were when the user chose. A scan stops after its address.
  const bool scanning = m_busScan && m_busScan->Busy();
  // A scan is asked to stop. Its finished() signal follows once the current address is done.
  if (scanning) m_busScan->Stop();
  m_pendingDone = result;
  // These controls are disabled so that nothing new can start while the dialog waits to close.
  for (int id : {kOkButton, kCancelButton, kSearchButton, kUnitList}) {
    Control(id)->setEnabled(false);
  }
  // While a scan stops, the panel's own status line already says so.
  if (scanning) return;
  ShowStatus(m_job == Job::kSearch ? QStringLiteral("Closing once the search has ended\u2026")
                                   : QStringLiteral("Closing once the unit has its new "
                                                    "settings\u2026"));
}

void C485SettingsDlg::ShowStatus(const QString& text) {
  Control<QLabel>(kSearchStatus)->setText(text);
}

void C485SettingsDlg::UpdateSearchButton() {
  // Search is enabled only when the mode allows it, nothing is running, and the dialog is not
  // waiting to close.
  Control(kSearchButton)->setEnabled(m_searchAllowed && !IsBusy() && !m_pendingDone);
}

void C485SettingsDlg::ShowBusy(Job job) {
  m_job = job;
  if (job == Job::kNone) {
    // Job::kNone means the work has ended, so the busy cursor is removed.
    unsetCursor();
  } else {
    // The dialog stays usable: the cursor only tells that work goes on.
    setCursor(Qt::BusyCursor);
  }
  UpdateSearchButton();
}

}  // namespace zemra
