// The connection life cycle: an attempt every connect period until a thermometer answers and is
// identified, polling while it stays, and a new attempt after every loss. The attempts run on
// the link worker; the window stays live while a unit that is not (yet) there keeps it waiting.
#include <QAbstractButton>
#include <limits>

#include "ui/CQorvelControllerDlg.h"
#include "ui/CommandRelay.h"
#include "ui/WindowBusy.h"
#include "widgets/Latin1.h"
#include "widgets/Prompts.h"

namespace zemra {
namespace {

// What the identification finds: the identity line, then the serial number.
struct Identification {
  LinkResult lineResult = LinkResult::kOk;
  std::string line;
  LinkResult serialResult = LinkResult::kOk;
  std::int32_t serialNumber = 0;
};

constexpr int kStringReadOverEdits = 52;

Identification Identify(CQRVSerialPort& link) {
  Identification found;
  found.lineResult = link.ReadIdentityLine(found.line);
  if (!Failed(found.lineResult)) found.serialResult = link.ReadTSN(found.serialNumber);
  return found;
}

}  // namespace

void CQorvelControllerDlg::StartConnecting() {
  StopConnectTimer();
  m_connecting = true;
  m_timers->Start(timer::kConnect, m_connectDelay);
  m_connectTimerId = timer::kConnect;
  ShowStatus();
}

void CQorvelControllerDlg::StopConnectTimer() {
  m_timers->Kill(timer::kConnect);
  m_connectTimerId = 0;
}

void CQorvelControllerDlg::StartPollTimer(int periodMs) {
  // Polls run between user commands only: the end of a command starts the next one.
  if (m_gate.Held()) return;
  m_timers->Start(timer::kPoll, periodMs);
  m_pollTimerId = timer::kPoll;
}

void CQorvelControllerDlg::StopPollTimer() {
  m_timers->Kill(timer::kPoll);
  m_pollTimerId = 0;
}

QString CQorvelControllerDlg::ConnectionTarget() const {
  if (m_comms.UseTcpMode) return FromLatin1(m_comms.IpAddress);
  const QString port = QStringLiteral("COM%1").arg(m_comms.SerialPort);
  return m_comms.SerialAddress == 0
             ? port + QStringLiteral(", one to one")
             : port + QStringLiteral(", address %1").arg(m_comms.SerialAddress);
}

void CQorvelControllerDlg::OnConnectTimer() {
  StopConnectTimer();
  m_tasks.Start(ConnectAttempt());
}

Task<> CQorvelControllerDlg::ConnectAttempt() {
  const CommsSettings comms = m_comms;
  // A serial open probes the unit and can take seconds: the link commands wait for it. Over
  // Ethernet the open only starts the connect; its outcome comes as a socket event.
  BusyWork busy(*this, QStringLiteral("Connecting to %1…").arg(ConnectionTarget()),
                !comms.UseTcpMode);
  Chain chain = m_worker->BeginChain();
  auto open = [comms](CQRVSerialPort& link) {
    // A port number the line cannot have (a hand-edited file) opens no port rather than another.
    const std::int32_t port = comms.SerialPort;
    const auto portNumber =
        port >= 0 && port <= std::numeric_limits<std::uint16_t>::max() ? port : 0;
    return link.Open(static_cast<std::uint16_t>(portNumber), comms.SerialAddress,
                     comms.SerialBaudRate, comms.UseTcpMode, comms.IpAddress);
  };
  // A link closed meanwhile (new settings) ends the attempt here, with its outcome.
  const LinkResult result = co_await m_worker->Run(chain, "open", 0, open);
  m_linkOpen = comms.UseTcpMode || result == LinkResult::kOk;
  if (comms.UseTcpMode) co_return;
  Task<> completion = CompleteConnection(result, chain);
  co_await completion;
}

void CQorvelControllerDlg::OnSocketEvent() {
  if (!m_comms.UseTcpMode) return;
  m_tasks.Start(TakeSocketEvent());
}

Task<> CQorvelControllerDlg::TakeSocketEvent() {
  Chain chain = m_worker->BeginChain();
  auto takeEvent = [](CQRVSerialPort& link) {
    CLWSocket* client = link.EthernetClient();
    return client ? client->TakeEvent() : -1;
  };
  const int event = co_await m_worker->Run(chain, "event", 0, takeEvent);
  // Closing the link leaves the client's connection as it is until the next open replaces it:
  // news of it after the close is about an attempt the window has dropped (and ends the await).
  if (m_connected || !m_linkOpen) co_return;
  if (event == kEventConnected) {
    Task<> completion = CompleteConnection(LinkResult::kOk, chain);
    co_await completion;
  } else if (event == kEventConnectFailed) {
    Disconnect();
  }
}

Task<> CQorvelControllerDlg::CompleteConnection(LinkResult openResult, Chain chain) {
  StopConnectTimer();
  if (Failed(openResult)) {
    m_timers->Start(timer::kConnect, m_connectDelay);
    m_connectTimerId = timer::kConnect;
    co_return;
  }
  // The completion is a command of its own: from the identification to "Recall.zcf" nothing
  // else of the user's runs on the link, and the first poll comes after it.
  CommandGate::Acquisition acquire = m_gate.Acquire(LinkCommand::kConnection);
  const CommandGate::Lease lease = co_await acquire;
  if (m_connected || !m_linkOpen) co_return;
  const Identification found = co_await m_worker->Run(chain, "identify", 0, Identify);
  if (Failed(found.lineResult)) {
    Disconnect();  // which schedules the next attempt
    co_return;
  }
  SetText(ctl::kIdentityText, FromLatin1(found.line));
  if (Failed(found.serialResult)) {
    Disconnect();
    co_return;
  }
  SetText(ctl::kSerialNumberEdit, QString::number(found.serialNumber));
  if (m_panelInSync) SetUnitAddressText();
  m_connected = true;
  m_awaitingFirstReading = true;
  m_panelInSync = true;
  m_connecting = false;
  ShowStatus();
  Task<bool> reading = ReadOnConnection(chain);
  const bool read = co_await reading;
  // A read that dropped the connection ends the completion here: nothing of a unit that is
  // gone is saved as if it were its configuration, and no poll runs on a closed link.
  if (!m_connected) co_return;
  Task<> view = SetConnectedView(m_connected, chain);
  co_await view;
  if (read) {
    Task<> recall = SaveRecall(chain);
    co_await recall;
  }
  update();
}

Task<bool> CQorvelControllerDlg::ReadOnConnection(Chain chain) {
  // The connection reads the unit's configuration into the panel, unless the panel holds edits
  // that the user made since it last matched a unit or a file and the user keeps them: then the
  // panel stays as it is, and so do "Recall.zcf" and the current file, and what the panel holds
  // is not the unit's.
  if (m_unmatchedEdits &&
      !m_prompts.AskYesNo(this, ModuleString(kStringReadOverEdits), ModuleString(1))) {
    m_panelInSync = false;
    co_return false;
  }
  Task<bool> reading = ReadFromThermometer(chain);
  co_return co_await reading;
}

Task<> CQorvelControllerDlg::SaveRecall(Chain chain) {
  std::string recall = m_dataFolder + "Recall.zcf";
  Task<bool> saving = SaveConfigFile(std::move(recall), std::move(chain));
  static_cast<void>(co_await saving);
  SetCurrentFile(m_dataFolder + "Config.zcf");
}

void CQorvelControllerDlg::OnLinkOwnerChanged() {
  if (m_going) return;
  if (m_gate.Held()) {
    StopPollTimer();
  } else {
    // Whichever way the command ended, the panel is the user's again, and the next poll comes
    // a whole poll period after the command's last exchange.
    SetPanelReadOnly(false);
    if (m_connected) StartPollTimer(m_pollPeriod);
    if (m_leaveAfterCommand) m_relay->PostWork([this] { Leave(); });
  }
  ShowLaserButton(m_laserAvailable && m_connected);
  ShowStatus();
  UpdateCommandUi();
}

void CQorvelControllerDlg::CloseLink() {
  // Nothing queued for the connection that ends reaches the unit, and what still runs for it
  // comes back as closed: the tasks that wait for it end there.
  m_worker->EndConnection();
  m_linkOpen = false;
  ++m_linksClosed;
  // Whatever unit answers next is another one until it is read: no value of this one goes to it.
  m_storedEmissivity.reset();
  m_worker->Queue(nullptr, "close", 0, [](CQRVSerialPort& link) { Ignore(link.Close()); }, {});
}

void CQorvelControllerDlg::Disconnect() {
  StopPollTimer();
  m_connected = false;
  m_awaitingFirstReading = false;
  CloseLink();
  for (int id : {ctl::kIdentityText, ctl::kSerialNumberEdit}) SetText(id, QString());
  m_tasks.Start(SetConnectedView(false));
  WriteUnitAddress(QString());
  StartConnecting();
  // The first poll after the next connection is a full poll.
  m_pollCycle = 10;
}

void CQorvelControllerDlg::ShowLaserButton(bool available) {
  m_laserAvailable = available;
  // While a command owns the link the laser waits for it, as the other link commands do.
  if (QWidget* button = Control(ctl::kLaserButton)) button->setEnabled(available && !m_gate.Held());
}

void CQorvelControllerDlg::OnLaserOn() {
  if (!m_connected || LinkCommandsHeld()) return;
  // The unit's answer to the laser is seen by the next poll, not here.
  m_worker->Queue(nullptr, "laser", 0, [](CQRVSerialPort& link) { Ignore(link.LaserOn()); }, {});
  // The live poll enables the button again once the thermometer reports the laser off.
  ShowLaserButton(false);
}

}  // namespace zemra
