// The Communication Settings dialog's searches and IP-settings changes, run on the dialog's job
// thread, and the double-click that leads to a change.
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>
#include <optional>
#include <utility>

#include "dialogs/C485SettingsDlg.h"
#include "dialogs/CDeviceCommsDlg.h"
#include "dialogs/DialogIds.h"
#include "dialogs/DiscoveryJobs.h"
#include "net/AddpMessages.h"
#include "widgets/Latin1.h"
#include "widgets/Prompts.h"

namespace zemra {

using namespace commsctl;

// The job lambda fills this on the job thread and the finishing lambda reads it on the window
// thread; both hold it through one shared_ptr, so it lives as long as either needs it.
struct C485SettingsDlg::SearchReport {
  std::vector<UnitInfo> units;
  SearchOutcome outcome;
};

namespace {

QString Text(const std::string& bytes) {
  return FromLatin1(bytes);
}

// Picks the status line for a finished search from its result and the number of units listed.
// Examples: kUnitsFound with 3 units gives "3 units found."; kSocketFailed with 2 units and no
// error text gives "The search failed after 2 units had answered: no network socket could be
// opened."
QString SearchStatusText(const SearchOutcome& outcome, std::size_t count) {
  const auto n = static_cast<qulonglong>(count);
  switch (outcome.result) {
    case SearchResult::kUnitsFound:
      // A list filled to kMaxUnits may have dropped answers, so the text says more may have
      // answered.
      if (count >= CUnitDiscovery::kMaxUnits) {
        return QStringLiteral("%1 units found, as many as the list holds; more may have answered.")
            .arg(n);
      }
      return count == 1 ? QStringLiteral("1 unit found.")
                        : QStringLiteral("%1 units found.").arg(n);
    case SearchResult::kNoneAnswered:
      return QStringLiteral("No units answered.");
    case SearchResult::kNoBroadcastAdapter:
      return QStringLiteral(
          "Nothing was sent: this machine has no network adapter that can broadcast.");
    case SearchResult::kSocketFailed: {
      const QString why = outcome.errorText.empty()
                              ? QStringLiteral("no network socket could be opened")
                              : Text(outcome.errorText);
      if (count == 0) return QStringLiteral("The search failed: %1.").arg(why);
      return QStringLiteral("The search failed after %1 %2 had answered: %3.")
          .arg(n)
          .arg(count == 1 ? QStringLiteral("unit") : QStringLiteral("units"), why);
    }
  }
  // Reached only for a result outside the four cases above, which gives an empty text.
  return {};
}

// Any code not named here, including kUnitSendFailed, gets the network-refused text. kUnitRefused
// never reaches this function, because ShowSettingsOutcome handles it first.
QString SettingsStatusText(int code, const UnitInfo& unit) {
  const QString mac = Text(unit.macAddress);
  switch (code) {
    case kUnitRequestsSent:
      return QStringLiteral(
                 "The unit %1 took the new settings and restarts with the address %2; it is "
                 "unreachable for a few seconds.")
          .arg(mac, Text(unit.ipAddress));
    case kUnitNoAnswer:
      return QStringLiteral(
                 "The unit %1 did not answer the new settings: it was not restarted, and "
                 "nothing is known to have changed.")
          .arg(mac);
    case kUnitNotFound:
      return QStringLiteral(
                 "The unit %1 is not among the units of the last search: nothing was "
                 "sent.")
          .arg(mac);
    case kUnitSettingsInvalid:
      return QStringLiteral("The new settings are not addresses: nothing was sent.");
    case kUnitNotAddressable:
      return QStringLiteral(
                 "The unit %1 was found at an address that is no single host's: "
                 "nothing was sent.")
          .arg(mac);
    default:
      return QStringLiteral(
                 "The new settings could not be sent to the unit %1: the network "
                 "refused the request.")
          .arg(mac);
  }
}

// "The unit refused the change: authentication failure", in the unit's own words.
QString RefusalText(const QString& words) {
  // Lower-cases only the first letter of the unit's words. For example, "Authentication failure"
  // becomes "The unit refused the change: authentication failure".
  if (words.isEmpty()) return QStringLiteral("The unit refused the change.");
  return QStringLiteral("The unit refused the change: %1")
      .arg(words.front().toLower() + words.mid(1));
}

}  // namespace

// Ignored while a job runs or while OK or Cancel waits for one. The list, m_units and the
// selection are cleared before the start, so no row of the old search can be chosen or
// double-clicked while the new one runs.
void C485SettingsDlg::OnSearch() {
  if (IsBusy() || m_pendingDone) return;
  Control<QTreeWidget>(kUnitList)->clear();
  m_units.clear();
  m_selectionMark = -1;
  auto report = std::make_shared<SearchReport>();
  const bool started = m_jobs->Start(
      [report](CUnitDiscovery& discovery) {
        // The first search opens the socket; a later one opens it again when it was given up
        // (its set-up failed, or a send failed), so that Search can be tried once more.
        if (!discovery.HasSocket()) discovery.InitSocket();
        discovery.Discover();
        report->units = discovery.Units();
        report->outcome = discovery.LastSearch();
      },
      [this, report] {
        // The new table is in place before JobEnded acts on a waiting OK, Cancel or double-click.
        ShowUnits(*report);
        JobEnded();
      });
  // A search that fails to start leaves the list empty and the dialog not busy, so Search can be
  // pressed again.
  if (!started) {
    ShowStatus(
        QStringLiteral("The search could not be started: the system has no thread to "
                       "spare."));
    return;
  }
  ShowStatus(QStringLiteral("Searching\u2026"));
  ShowBusy(Job::kSearch);
}

// Row i of the list shows m_units[i]; ShowRow and WhyNotConfigurable index both with the same row.
// The columns are IP, MAC, mask, gateway and mode, in that order, and ShowRow writes them by these
// indices.
void C485SettingsDlg::ShowUnits(const SearchReport& report) {
  auto* list = Control<QTreeWidget>(kUnitList);
  list->clear();
  m_units = report.units;
  QList<QTreeWidgetItem*> rows;
  for (const UnitInfo& unit : m_units) {
    rows << new QTreeWidgetItem(QStringList{
        Text(unit.ipAddress), Text(unit.macAddress), Text(unit.subnetMask), Text(unit.gateway),
        unit.isStatic ? QStringLiteral("Static") : QStringLiteral("DHCP")});
  }
  list->addTopLevelItems(rows);
  ShowStatus(SearchStatusText(report.outcome, m_units.size()));
}

void C485SettingsDlg::JobEnded() {
  // Read before ShowBusy(Job::kNone), so that the kind of job that just ended is still known
  // afterwards.
  const Job ended = m_job;
  ShowBusy(Job::kNone);
  // A deferred OK or Cancel ends the dialog now, if nothing else is still running. The buttons are
  // enabled again before done() runs.
  if (m_pendingDone && !IsBusy()) {
    const int result = *m_pendingDone;
    m_pendingDone.reset();
    Control(kOkButton)->setEnabled(true);
    Control(kCancelButton)->setEnabled(true);
    QDialog::done(result);
    return;
  }
  // The waiting row is cleared in every case. It is opened only after a settings change, because a
  // search replaces the rows the double-click meant.
  const std::optional<int> row = std::exchange(m_pendingDoubleClick, std::nullopt);
  // The rows a double-click was meant for are still there after a settings change.
  if (row && ended == Job::kSettings) OpenDeviceDialog(*row);
}

// Acts on the last selected row, not on the item that was clicked. The click is dropped when that
// row is out of range, when a Device Settings dialog is already open, or when the dialog waits to
// end. While a job runs, only the latest row is kept.
void C485SettingsDlg::OnUnitDoubleClick() {
  const int row = m_selectionMark;
  if (row < 0 || row >= static_cast<int>(m_units.size())) return;
  if (m_deviceDialog || m_pendingDone) return;
  if (IsBusy()) {
    m_pendingDoubleClick = row;  // opened once the change that runs now is over
    return;
  }
  OpenDeviceDialog(row);
}

// Returns the reason why no settings may be sent to a row's unit, or nullopt. It checks three
// things in order: that the address is a single host's, that the unit has a MAC of its own, and
// that no other listed unit parses to the same MAC.
std::optional<QString> C485SettingsDlg::WhyNotConfigurable(int row) const {
  const UnitInfo& unit = m_units[static_cast<std::size_t>(row)];
  const QString refused =
      QStringLiteral("The unit at %1 cannot be configured from here: ").arg(Text(unit.ipAddress));
  const QString nothingSent = QStringLiteral(" Nothing was sent.");
  if (!CanBeAddressed(unit)) {
    return refused +
           QStringLiteral(
               "with the mask %1 that address is not a single host's, so no request "
               "can reach this unit alone.")
               .arg(Text(unit.subnetMask)) +
           nothingSent;
  }
  // Every settings request names its unit by MAC; one that names none, or every unit, or
  // another unit too, could change the wrong one.
  const std::optional<addp::MacAddress> mac = addp::ParseMac(unit.macAddress);
  // A MAC that does not parse, a default-constructed one, or kAllUnits cannot name this unit
  // alone.
  if (!mac || *mac == addp::MacAddress{} || *mac == addp::kAllUnits) {
    return refused +
           QStringLiteral(
               "it reports no MAC address of its own (%1), and every settings request "
               "names the unit by its MAC address.")
               .arg(Text(unit.macAddress)) +
           nothingSent;
  }
  for (std::size_t i = 0; i < m_units.size(); ++i) {
    // A MAC elsewhere in the list that fails to parse gives nullopt, which never equals the
    // engaged mac here.
    if (static_cast<int>(i) != row && addp::ParseMac(m_units[i].macAddress) == mac) {
      return refused +
             QStringLiteral(
                 "the unit at %1 reports the same MAC address %2, so a settings "
                 "request could reach the wrong unit.")
                 .arg(Text(m_units[i].ipAddress), Text(unit.macAddress)) +
             nothingSent;
    }
  }
  return std::nullopt;
}

void C485SettingsDlg::OpenDeviceDialog(int row) {
  // The guard is needed because a row kept by a double-click is opened later, from JobEnded.
  if (row < 0 || row >= static_cast<int>(m_units.size())) return;
  if (const std::optional<QString> why = WhyNotConfigurable(row)) {
    m_prompts.Message(this, *why, m_input.messageCaption, PromptIcon::kExclamation);
    return;
  }
  auto* dialog = new CDeviceCommsDlg(m_units[static_cast<std::size_t>(row)], m_prompts,
                                     m_input.messageCaption, this);
  // Without its form, the Device Settings dialog is deleted and nothing opens.
  if (!dialog->HasTemplate()) {
    delete dialog;
    return;
  }
  // With no adapter provider, the list is empty. The Device Settings dialog then checks every new
  // address as being on a network this computer has no address on.
  dialog->SetLocalAdapters(m_adapters ? m_adapters() : std::vector<Adapter>{});
  m_deviceDialog = dialog;
  connect(dialog, &QDialog::finished, this, &C485SettingsDlg::OnDeviceDialogFinished);
  // Modal over this dialog, without a nested event loop: the window behind stays live.
  dialog->open();
}

void C485SettingsDlg::OnDeviceDialogFinished(int result) {
  // m_deviceDialog is cleared first, so that a later double-click can open a new dialog.
  // deleteLater is used because this runs inside the dialog's own finished signal; Unit() and
  // Password() are still read before the deletion happens.
  CDeviceCommsDlg* dialog = m_deviceDialog;
  m_deviceDialog = nullptr;
  if (!dialog) return;
  dialog->deleteLater();
  // Only OK sends; Cancel, or OK on unchanged settings, sends nothing.
  if (result == QDialog::Accepted) SendIpSettings(dialog->Unit(), dialog->Password());
}

// The unit and password are captured by value into the job lambda, so the job thread does not read
// the Device Settings dialog, which is already set for deletion. The code starts as
// kUnitSendFailed until SetIpSettings sets it.
void C485SettingsDlg::SendIpSettings(const UnitInfo& unit, const std::string& password) {
  struct Outcome {
    int code = kUnitSendFailed;
    std::string refusal;
  };
  auto outcome = std::make_shared<Outcome>();
  const bool started = m_jobs->Start(
      [unit, password, outcome](CUnitDiscovery& discovery) {
        outcome->code = discovery.SetIpSettings(unit, password);
        outcome->refusal = discovery.LastRefusal();
      },
      [this, unit, outcome] {
        ShowSettingsOutcome(outcome->code, unit, Text(outcome->refusal));
        JobEnded();
      });
  if (!started) {
    ShowStatus(
        QStringLiteral("The new settings could not be sent: the system has no thread to "
                       "spare."));
    return;
  }
  ShowStatus(QStringLiteral("Sending the new settings to the unit %1; it then restarts with them "
                            "(about 5 seconds)\u2026")
                 .arg(Text(unit.macAddress)));
  ShowBusy(Job::kSettings);
}

// Finds the listed row by parsed MAC; if more than one row matched, the last would win.
void C485SettingsDlg::ShowSettingsOutcome(int code, const UnitInfo& unit, const QString& refusal) {
  int row = -1;
  for (std::size_t i = 0; i < m_units.size(); ++i) {
    if (addp::ParseMac(m_units[i].macAddress) == addp::ParseMac(unit.macAddress)) {
      row = static_cast<int>(i);
    }
  }
  // A refusal shows both a status line and a message, and leaves the row as it was.
  if (code == kUnitRefused) {
    ShowStatus(RefusalText(refusal) + QStringLiteral(" Nothing was changed."));
    m_prompts.Message(this, RefusalText(refusal), m_input.messageCaption, PromptIcon::kExclamation);
    return;
  }
  ShowStatus(SettingsStatusText(code, unit));
  // A unit that is no longer listed gets only the status line.
  if (row < 0) return;
  // The unit keeps the addresses it was sent as static ones, so the row is marked Static. If that
  // row is the selected one, OnRowChosen refills the address field with the new address.
  if (code == kUnitRequestsSent) {
    // The row is where the unit is going: choosing it connects to the new address.
    UnitInfo& listed = m_units[static_cast<std::size_t>(row)];
    listed.ipAddress = unit.ipAddress;
    listed.subnetMask = unit.subnetMask;
    listed.gateway = unit.gateway;
    listed.isStatic = true;
    ShowRow(row, QStringLiteral("changed, restarting"));
    if (m_selectionMark == row) OnRowChosen();
  } else if (code == kUnitNoAnswer) {
    ShowRow(row, QStringLiteral("no answer to the change"));
  }
}

// Rewrites every column except the MAC from m_units[row]. A note is added to the mode, for example
// "Static (changed, restarting)". If the list has no item for the row, nothing is written.
void C485SettingsDlg::ShowRow(int row, const QString& note) {
  const UnitInfo& unit = m_units[static_cast<std::size_t>(row)];
  QTreeWidgetItem* item = Control<QTreeWidget>(kUnitList)->topLevelItem(row);
  if (!item) return;
  item->setText(0, Text(unit.ipAddress));
  item->setText(2, Text(unit.subnetMask));
  item->setText(3, Text(unit.gateway));
  const QString mode = unit.isStatic ? QStringLiteral("Static") : QStringLiteral("DHCP");
  item->setText(4, note.isEmpty() ? mode : QStringLiteral("%1 (%2)").arg(mode, note));
  item->setToolTip(4, item->text(4));  // wider than the column
}

}  // namespace zemra
