// Communication Settings from the window: the dialog filled from the settings record, its values
// taken back after OK, and the connection that follows from them. While the dialog is open no
// connection attempt starts; a connected unit goes on being polled beneath it.
#include <QLineEdit>

#include "ui/CQorvelControllerDlg.h"
#include "widgets/Prompts.h"

namespace zemra {
namespace {

constexpr int kStringAddressLabel = 34;
constexpr int kStringBaudRateLabel = 33;
constexpr int kLowestUnitAddress = 1;
constexpr int kHighestUnitAddress = 254;

}  // namespace

void CQorvelControllerDlg::SetUpCommsSettings(WindowSetup& setup) {
  m_runCommsSettings = std::move(setup.runCommsSettings);
  if (m_runCommsSettings) return;
  CommsDialogEnvironment environment = std::move(setup.commsDialog);
  environment.prompts = &m_prompts;
  m_runCommsSettings = [environment](
                           QWidget* owner,
                           const CommsDialogInput& input) -> std::optional<CommsDialogResult> {
    C485SettingsDlg dialog(input, environment, owner);
    if (!dialog.HasTemplate()) {
      environment.prompts->Message(owner,
                                   QStringLiteral("The Communication Settings dialog cannot be "
                                                  "shown: its form is missing from the program."),
                                   input.messageCaption, PromptIcon::kExclamation);
      return std::nullopt;
    }
    if (dialog.DoModal() != QDialog::Accepted) return std::nullopt;
    return dialog.Result();
  };
}

void CQorvelControllerDlg::OnCommunicationSettings() {
  if (m_commsSettingsOpen || m_going) return;
  const CommsDialogInput input = CommsDialogValues();
  const bool connectedWhenOpened = m_connected;
  StopConnectTimer();
  m_commsSettingsOpen = true;
  ShowStatus();
  const std::optional<CommsDialogResult> result = m_runCommsSettings(this, input);
  m_commsSettingsOpen = false;
  if (m_going) return;
  if (result) {
    AcceptCommsSettings(*result);
  } else {
    CancelCommsSettings(connectedWhenOpened);
  }
  ShowStatus();
}

CommsDialogInput CQorvelControllerDlg::CommsDialogValues() {
  // A unit address typed into its field and not yet taken is the one the user means: the dialog
  // shows it for one-to-one, and the field shows it again after OK instead of the one before.
  if (auto* edit = Control<QLineEdit>(ctl::kUnitAddressEdit)) {
    bool isInteger = false;
    const int typed = edit->text().trimmed().toInt(&isInteger, 10);
    if (isInteger && typed >= kLowestUnitAddress && typed <= kHighestUnitAddress)
      m_comms.SerialUnitAddress = typed;
  }
  CommsDialogInput input;
  input.baudRates = CQRVSerialPort::GetBaudRates();
  input.addressLabel = ModuleString(kStringAddressLabel);
  input.baudRateLabel = ModuleString(kStringBaudRateLabel);
  input.messageCaption = ModuleString(1);
  input.lineAddress = m_comms.SerialAddress;
  input.unitAddress = m_comms.SerialUnitAddress;
  input.baudIndex = m_comms.SerialBaudRate;
  input.port = m_comms.SerialPort;
  input.mode = m_comms.UseTcpMode ? 1 : 0;
  input.ipAddress = m_comms.IpAddress;
  input.portText = m_comms.IpPort;
  return input;
}

void CQorvelControllerDlg::AcceptCommsSettings(const CommsDialogResult& result) {
  m_comms.SerialAddress = result.lineAddress;
  m_comms.SerialBaudRate = result.baudIndex;
  m_comms.SerialPort = result.port;
  m_comms.UseTcpMode = result.mode == 1;
  ApplyUnitAddressAccess();
  SetUnitAddressText();
  m_comms.IpAddress = result.ipAddress;
  // The port text is kept as it is: the link always connects to the thermometers' port.
  if (m_connected) {
    Disconnect();  // which schedules the attempt with the new settings
    return;
  }
  // An attempt still under way was made with the old settings: its outcome is dropped with the
  // link, so that it cannot connect to the unit just left.
  CloseLink();
  StartConnecting();
}

void CQorvelControllerDlg::CancelCommsSettings(bool connectedWhenOpened) {
  // A connected unit stays, polled as before.
  if (m_connected) return;
  if (connectedWhenOpened) {
    // The unit was lost beneath the dialog, whose attempts waited for it to end: they start
    // now, with the settings the unit was found with.
    if (!m_timers->IsRunning(timer::kConnect)) {
      m_connecting = true;
      OnConnectTimer();
    }
    return;
  }
  // Without a unit the attempts stop until the settings are accepted, and the window says so
  // instead of claiming to connect. An attempt still under way goes with the link.
  CloseLink();
  StopConnectTimer();
  m_connecting = false;
}

}  // namespace zemra
