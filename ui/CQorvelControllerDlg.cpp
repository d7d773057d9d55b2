// The main window's life: construction, the template, initialisation, exit and close, the
// keys it refuses, and the dispatch and enabling of commands.
#include <QAbstractButton>
#include <QCloseEvent>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QVBoxLayout>

#include "lang/StringTable.h"
#include "res/ProgramResources.h"
#include "ui/CQorvelControllerDlg.h"
#include "ui/CommandRelay.h"
#include "ui/TrafficFeed.h"
#include "widgets/FormLoader.h"
#include "widgets/Prompts.h"

namespace zemra {

CQorvelControllerDlg::CQorvelControllerDlg(WindowSetup setup)
    : QDialog(nullptr),
      m_prompts(*setup.prompts),
      m_relay(std::make_shared<CommandRelay>(this, [this](int id) { OnCommand(id); })),
      m_timers(setup.timers ? std::move(setup.timers) : MakeQtWindowTimers(this)),
      m_gate(CommandGate::Hooks{
          [this] { OnLinkOwnerChanged(); },
          [this](std::function<void()> work) { m_relay->PostWork(std::move(work)); }}) {
  m_relay->SetAfterEach([this] { AfterEvent(); });
  std::unique_ptr<CQRVSerialPort> link =
      setup.makeLink ? setup.makeLink(m_relay->MakePoster())
                     : std::make_unique<CQRVSerialPort>(m_relay->MakePoster());
  // The traffic view is told of every transfer, on the worker's thread.
  m_trafficFeed = std::make_shared<TrafficFeed>(m_relay, [this] { TakeTraffic(); });
  link->SetTrafficObserver(m_trafficFeed.get());
  m_worker = std::make_unique<LinkWorker>(std::move(link), m_relay);
  m_worker->SetProgressSink([this](const JobProgress& progress) { ShowProgress(progress); });
  m_languageCode = kLanguageCode;
  LoadTemplate(setup.openModule);
  m_labelStatus = ModuleString(6) + QStringLiteral(": ");
  m_processingStatus = ModuleString(7) + QStringLiteral(": ");
  m_appIcon = QIcon(ProgramIconPath(kAppIcon));
  m_redLamp = QPixmap(ProgramIconPath(kRedLamp));
  m_greenLamp = QPixmap(ProgramIconPath(kGreenLamp));
  m_greyLamp = QPixmap(ProgramIconPath(kGreyLamp));
  if (setup.resolveDataFolder) m_dataFolder = setup.resolveDataFolder();
  // Without its template the window never shows, and then no file is touched either.
  if (HasTemplate() && setup.prepareDataFolder) {
    if (const std::optional<std::string> why = setup.prepareDataFolder(m_dataFolder)) {
      ReportUnusableDataFolder(*why);
    }
  }
  m_windowStatePath = setup.windowStatePath;
  SetUpCommsSettings(setup);
  m_timers->SetExpiry([this](int id) { OnTimer(id); });
  // While a user command owns the link (a connection's completion, a read, a write, a file
  // command that needs the link), every command that would conflict with it waits; Exit and the
  // views stay at hand.
  const auto free = [this] { return !m_gate.Held() && !m_leaveAfterCommand; };
  m_updateHandlers = {
      {cmd::kCommunicationSettings, free},
      {cmd::kExit, [] { return true; }},
      {cmd::kNew, free},
      {cmd::kOpen, free},
      {cmd::kSave, free},
      {cmd::kSaveAs, free},
      {cmd::kWrite, [this] { return m_connected && !m_panelInSync && !LinkCommandsHeld(); }},
      {cmd::kRead, [this] { return m_connected && !LinkCommandsHeld(); }},
  };
}

CQorvelControllerDlg::~CQorvelControllerDlg() {
  // Nothing may reach the window once it starts going: no late socket event or job result, no
  // timer. The link worker ends after the exchange it is in and closes the link; the tasks
  // that waited for it go without running again.
  m_going = true;
  // The docks' checks in the View menu follow them through the window's own members, which are
  // gone by the time the frame's children are destroyed and hide.
  if (m_frame) {
    for (QDockWidget* dock : m_frame->findChildren<QDockWidget*>())
      dock->toggleViewAction()->disconnect(this);
  }
  m_relay->Detach();
  m_timers->Kill(timer::kPoll);
  m_timers->Kill(timer::kConnect);
  m_worker->Stop();
  m_tasks.DestroyAll();
  // The controls go before the module whose form they came from.
  delete m_formWidget;
  delete m_menu;
}

void CQorvelControllerDlg::ReportUnusableDataFolder(const std::string& why) {
  // Said once here; the files in it then fail one by one as any file can.
  m_prompts.Message(nullptr,
                    QStringLiteral("The data folder %1 cannot be used: %2.\n\nThe communication "
                                   "settings and the configuration files cannot be kept until "
                                   "it can be written.")
                        .arg(QString::fromLocal8Bit(m_dataFolder), QString::fromLocal8Bit(why)),
                    ModuleString(1), PromptIcon::kExclamation);
}

bool CQorvelControllerDlg::LoadTemplate(const ModuleOpener& openModule) {
  if (!openModule) {
    ReportNoModule(m_prompts);
    return false;
  }
  m_resourceModule = LoadLanguageModule(m_languageCode, openModule, m_prompts);
  if (!m_resourceModule) return false;
  m_template = LoadForm(m_resourceModule->Resource(QStringLiteral("dialog"), res::kMainForm));
  if (!m_template) {
    ReportNoModule(m_prompts);
    m_resourceModule.reset();
    return false;
  }
  return true;
}

QString CQorvelControllerDlg::ModuleString(int id) const {
  return m_resourceModule ? m_resourceModule->String(id) : QString();
}

bool CQorvelControllerDlg::Create() {
  if (m_formWidget) return true;
  if (!m_template) return false;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  setWindowTitle(m_template->windowTitle());
  m_formWidget = m_template.release();
  BuildFrame();
  return OnInitDialog();
}

int CQorvelControllerDlg::DoModal() {
  if (!Create()) return -1;
  return exec();
}

bool CQorvelControllerDlg::OnInitDialog() {
  setWindowIcon(m_appIcon);
  BuildFurniture();
  BuildMonitoring();
  // The disconnected look of the live display (SetConnectedView) joins with that display.
  BuildStatusLine();
  m_tasks.Start(SetConnectedView(false));
  InitPanel();
  // The laser button is a command of its own; it has nothing to switch on until a unit is
  // connected.
  if (auto* laser = Control<QAbstractButton>(ctl::kLaserButton)) {
    connect(laser, &QAbstractButton::clicked, this, [this] { OnCommand(cmd::kLaserOn); });
    laser->setEnabled(false);
  }
  // The default configuration, when there is one, is the current file; otherwise its message
  // has been shown (before the window is) and saving goes to "ConfigFile.zcf". No unit is
  // connected yet, so the load needs no link work and is over before the window shows.
  m_tasks.Start(LoadDefaultConfiguration());
  LoadCommsSettings();
  // The unit-address field shows the address just read, so a close request that takes it
  // back from the field saves the file's value and not the construction default.
  SetUnitAddressText();
  ApplyUnitAddressAccess();
  StartConnecting();
  // The bar says "Connecting" from the start, not only from the first attempt on.
  AfterEvent();
  return true;
}

void CQorvelControllerDlg::OnExit() {
  if (m_leaveAfterCommand || m_going) return;
  // The settings are kept however the window is left, also when it then stays open.
  SaveCommsSettings();
  if (!m_configSaved && !m_prompts.AskYesNo(this, ModuleString(51), ModuleString(1))) return;
  Leave();
}

void CQorvelControllerDlg::Leave() {
  // A write is never cut before its store: the window goes once the write has ended, or the
  // unit has been lost.
  if (m_gate.Owner() == LinkCommand::kWrite) {
    m_leaveAfterCommand = true;
    ShowStatus();
    UpdateCommandUi();
    return;
  }
  // Otherwise the window goes at once: hidden now, the link work asked to end after its current
  // exchange, and the run ended. Nothing of the window is touched after it is gone.
  m_leaveAfterCommand = false;
  m_timers->Kill(timer::kPoll);
  m_timers->Kill(timer::kConnect);
  m_pollTimerId = m_connectTimerId = 0;
  m_going = true;
  m_worker->RequestStop();
  SaveWindowState();
  hide();
  done(0);
}

void CQorvelControllerDlg::showEvent(QShowEvent* event) {
  // Placed when first shown: the platform's window exists then, with its frame, and the
  // controls have their style's sizes.
  if (!m_placed) {
    m_placed = true;
    PlaceWindow();
  }
  QDialog::showEvent(event);
}

void CQorvelControllerDlg::closeEvent(QCloseEvent* event) {
  // The window only goes through OnExit, which may keep it open.
  event->ignore();
  OnExit();
}

void CQorvelControllerDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void CQorvelControllerDlg::OnCommand(int id) {
  // The trend, recording and traffic commands.
  if (OnMonitoringCommand(id)) {
    AfterEvent();
    return;
  }
  // A command that is off is refused however it arrives (a key, a click, a posted command).
  if (id != cmd::kExit && m_updateHandlers.count(id) > 0 && !IsCommandEnabled(id)) {
    AfterEvent();
    return;
  }
  switch (id) {
    case cmd::kSocketEvent:
      OnSocketEvent();
      break;
    case cmd::kExit:
      OnExit();
      break;
    case cmd::kCommunicationSettings:
      OnCommunicationSettings();
      break;
    case cmd::kLaserOn:
      OnLaserOn();
      break;
    case cmd::kNew:
      m_tasks.Start(OnFileNew());
      break;
    case cmd::kOpen:
      m_tasks.Start(OnFileOpen());
      break;
    case cmd::kSave:
      m_tasks.Start(OnFileSave());
      break;
    case cmd::kSaveAs:
      m_tasks.Start(OnFileSaveAs());
      break;
    case cmd::kRead:
      OnReadCommand();
      break;
    case cmd::kWrite:
      OnWriteCommand();
      break;
    case cmd::kOk:
    case cmd::kCancel:
    default:
      break;
  }
  AfterEvent();
}

void CQorvelControllerDlg::OnTimer(int id) {
  if (id == timer::kPoll) {
    m_tasks.Start(PollFromTimer());
  } else if (id == timer::kConnect) {
    // Beneath the Communication Settings dialog no attempt starts: how it ends decides the next.
    if (m_commsSettingsOpen) {
      StopConnectTimer();
    } else {
      OnConnectTimer();
    }
  }
  AfterEvent();
}

void CQorvelControllerDlg::AfterEvent() {
  UpdateCommandUi();
  // What the live display shows follows the window's state after every event, as a window
  // repaints from its state.
  ShowLiveView();
  UpdateLiveToolTips();
}

bool CQorvelControllerDlg::IsCommandEnabled(int id) const {
  auto it = m_updateHandlers.find(id);
  if (it != m_updateHandlers.end()) return it->second();
  auto action = m_commandActions.find(id);
  return action == m_commandActions.end() || action->second->isEnabled();
}

void CQorvelControllerDlg::UpdateCommandUi() {
  // Menu items and toolbar buttons share one action per command, so both follow the rules.
  for (const auto& [id, action] : m_commandActions) {
    auto handler = m_updateHandlers.find(id);
    if (handler != m_updateHandlers.end()) action->setEnabled(handler->second());
  }
}

}  // namespace zemra
