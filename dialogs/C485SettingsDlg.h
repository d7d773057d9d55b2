#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/CDeviceCommsDlg.h"
#include "dialogs/ProgramForm.h"
#include "net/UnitDiscovery.h"
#include "platform/SerialBackend.h"

namespace zemra {

class BusScanPanel;
class DiscoveryJobs;
class Prompts;

// What the caller hands the Communication Settings dialog.
struct CommsDialogInput {
  std::vector<std::int32_t> baudRates;  // the link's table, one item per rate
  QString addressLabel;                 // replaces the "Address" caption
  QString baudRateLabel;                // replaces the "Baud Rate" caption
  QString messageCaption;               // caption of the dialogs' messages (the program's name)
  std::int32_t lineAddress = 1;         // 0 one-to-one, else the bus address 1 to 254
  std::int32_t unitAddress = 1;         // shown when the line address is 0
  std::int32_t baudIndex = 3;           // index into baudRates
  std::int32_t port = 1;                // n of COMn, 1 to 8
  std::int32_t mode = 1;                // 0 serial, 1 Ethernet
  std::string ipAddress;                // the Ethernet thermometer's address
  std::string portText;                 // the TCP port as stored; kept, not edited
};

// What the dialog gives back after OK.
struct CommsDialogResult {
  std::int32_t lineAddress = 0;  // 0 when one-to-one is checked
  std::int32_t baudIndex = 0;    // index into the table; -1 when none was chosen
  std::int32_t port = 0;         // 1 to 8; 0 when none was chosen
  std::int32_t mode = 0;         // 0 serial, 1 Ethernet
  std::string ipAddress;         // the address field's: the unit chosen in the list, one typed,
                                 // else the address given

  friend bool operator==(const CommsDialogResult&, const CommsDialogResult&) = default;
};

// What the dialog works with besides its values.
struct CommsDialogEnvironment {
  Prompts* prompts = nullptr;  // not owned; outlives the dialog; required
  // Makes the dialog's discovery object. Empty: the system's broadcast adapters, sockets and
  // clock on the protocol's ports. Tests hand one of loopback adapters (and ports of their own).
  std::function<std::unique_ptr<CUnitDiscovery>()> makeDiscovery;
  // Shows which device each serial port number stands for. Null: this machine's devices.
  std::shared_ptr<PortResolver> serialPorts;
};

// The Communication Settings dialog (form 156): serial or Ethernet, the serial line's
// parameters, and the Ethernet thermometers found on the local networks. A search runs when the
// dialog opens and on Search; a double-click on a found unit opens the Device Settings dialog
// and, on its OK, sends the unit its new IP settings. The address field beside the list holds
// the address the window is to connect to: choosing a row fills it, and a unit that no search
// reaches (behind a router) can be typed in.
//
// Searches and settings changes run on a thread of the dialog's own, one at a time, while the
// dialog stays live. OK or Cancel while one runs is taken at once and ends the dialog as soon
// as it is over; a double-click during a settings change is acted on after it.
class C485SettingsDlg : public QDialog {
  Q_OBJECT

 public:
  C485SettingsDlg(CommsDialogInput input, CommsDialogEnvironment environment,
                  QWidget* parent = nullptr);
  // Waits for a search or settings change that is still running.
  ~C485SettingsDlg() override;

  bool HasTemplate() const { return m_form != nullptr; }
  // The modal run: QDialog::Accepted or Rejected; -1 at once without the form.
  int DoModal();
  // The dialog's values as OK left them.
  const CommsDialogResult& Result() const { return m_result; }

  // A search or a settings change is running.
  bool IsBusy() const;
  bool IsSearching() const { return IsBusy() && m_job == Job::kSearch; }
  // The units of the last search, row i showing unit i.
  const std::vector<UnitInfo>& ListedUnits() const { return m_units; }
  // The serial group's bus scan.
  BusScanPanel* BusScan() const { return m_busScan; }
  // The Device Settings dialog while it is open, else null.
  CDeviceCommsDlg* DeviceDialog() const { return m_deviceDialog; }

  bool OnInitDialog();
  void OnSearch();
  void OnSerialMode();
  void OnEthernetMode();
  void OnOneToOne();
  void OnOK();
  void OnUnitDoubleClick();

  template <class T = QWidget>
  T* Control(int id) const {
    return FormControl<T>(m_form, id);
  }

 public slots:
  // Ends the dialog at once, or, while a search or a settings change runs, as soon as it is
  // over.
  void done(int result) override;

 private:
  enum class Job { kNone, kSearch, kSettings };

  void DoDataExchange(bool save);
  void ConnectHandlers();
  void FillCombos();
  void SelectInitialItems();
  void EnableSerialControls(bool enable);
  void AddColumns();
  void ShowStatus(const QString& text);
  void UpdateSearchButton();
  void ShowBusy(Job job);

  // Search and settings changes (C485SettingsSearch.cpp)
  struct SearchReport;
  void ShowUnits(const SearchReport& report);
  std::optional<QString> WhyNotConfigurable(int row) const;
  void OpenDeviceDialog(int row);
  void OnDeviceDialogFinished(int result);
  void SendIpSettings(const UnitInfo& unit, const std::string& password);
  void ShowSettingsOutcome(int code, const UnitInfo& unit, const QString& refusal);
  void ShowRow(int row, const QString& note);
  void OnRowChosen();
  std::optional<QString> WhyNotAnAddress() const;
  void JobEnded();

  // The bus scan of the serial group (C485SettingsScan.cpp)
  void SetUpBusScan();
  void OnScanUnitChosen(int address, int baudIndex);
  void OnScanFinished();

  Prompts& m_prompts;
  CommsDialogInput m_input;
  std::shared_ptr<PortResolver> m_serialPorts;
  AdapterProvider m_adapters;  // the discovery's, which new unit addresses are checked against
  QWidget* m_form = nullptr;
  DiscoveryJobs* m_jobs = nullptr;    // a child of the dialog
  BusScanPanel* m_busScan = nullptr;  // a child of the serial group
  QPointer<CDeviceCommsDlg> m_deviceDialog;

  CommsDialogResult m_result;
  bool m_oneToOne = false;
  std::int32_t m_mode = 0;
  std::vector<UnitInfo> m_units;  // the window thread's copy of the last search's table
  int m_selectionMark = -1;       // the row last selected; -1 when none
  bool m_addressChosen = false;   // a row was chosen or an address typed: the field's counts
  Job m_job = Job::kNone;
  bool m_searchAllowed = true;  // by the mode buttons
  std::optional<int> m_pendingDone;
  std::optional<int> m_pendingDoubleClick;
};

}  // namespace zemra
