#pragma once

#include <QDialog>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "dialogs/C485SettingsDlg.h"
#include "files/CommsSettings.h"
#include "files/ConfigFile.h"
#include "files/FileError.h"
#include "files/ReadingRecorder.h"
#include "link/CQRVSerialPort.h"
#include "ui/CommandGate.h"
#include "ui/LanguageModule.h"
#include "ui/LinkWorker.h"
#include "ui/MenuResource.h"
#include "ui/ModuleLoading.h"
#include "ui/RadioGroups.h"
#include "ui/WindowTask.h"
#include "ui/WindowTimers.h"
#include "widgets/ControlIds.h"
#include "widgets/ViewPalette.h"

class QAction;
class QDockWidget;
class QLabel;
class QMainWindow;
class QScrollArea;
class QMenuBar;
class QProgressBar;
class QStatusBar;
class QToolBar;

namespace zemra {

class CTrendPanel;
class TrafficDock;
class TrafficFeed;
class CommandRelay;
class Prompts;

// What the window is built with: the prompts, where the language module is found, how the data
// folder is resolved, and (for tests) the link and the timers.
struct WindowSetup {
  Prompts* prompts = nullptr;  // not owned; outlives the window
  ModuleOpener openModule;
  std::function<std::string()> resolveDataFolder;
  // Readies the resolved folder for the window's files (creates it, puts the installed default
  // configuration in); why it cannot be used, for the one message about it. Empty: the folder
  // is used as it is.
  std::function<std::optional<std::string>(const std::string& folder)> prepareDataFolder;
  // Makes the instrument link with the poster for its Ethernet client. Empty: the production
  // link on the system's serial ports.
  std::function<std::unique_ptr<CQRVSerialPort>(EventPoster)> makeLink;
  // Empty: QTimer based.
  std::unique_ptr<WindowTimers> timers;
  // Runs the Communication Settings dialog over `owner` with `input`: its values after OK,
  // nothing after Cancel. Empty: the real dialog, made with `commsDialog`.
  std::function<std::optional<CommsDialogResult>(QWidget* owner, const CommsDialogInput& input)>
      runCommsSettings;
  // What the real Communication Settings dialog searches with and names serial ports by (its
  // prompts are the window's). Empty members: the system's adapters, sockets and ports.
  CommsDialogEnvironment commsDialog;
  // The INI file where the window keeps its size and the places of its docks between runs.
  // Empty: nothing is kept, and the window opens in its default layout.
  std::string windowStatePath;
};

struct PollInputs;
struct PollResult;

// The panel's members as the window is built: High Alarm for both alarms, every other choice
// its first.
inline Configuration PanelConstructionValues() {
  Configuration values;
  values.alarmMode.value[0] = values.alarmMode.value[1] = 1;
  return values;
}

// The panel's own set commands, sent at once by its rules.
enum class PanelSetting { kEmissivity, kNonGreyRatio, kEmissivityControl, kUnits };

// The emissivity field's text holds none of the characters that can be no part of a number.
bool EmissivityTextIsNumeric(const QString& text);
int RejectedEmissivityCharacterCount();

// The main window: the whole user interface and the owner of all run-time state. Built from
// form 1008 of the language module; run modally by the application.
//
// The window never waits for the protocol: its link work runs as jobs on its link worker, and the
// steps that need a job's result are tasks that resume when the result is back, on the window's
// thread, where a synchronous call would have returned.
class CQorvelControllerDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CQorvelControllerDlg(WindowSetup setup);
  ~CQorvelControllerDlg() override;

  // True when the language module loaded and its form could be built.
  bool HasTemplate() const { return m_template || m_formWidget; }
  // Builds the window from its form and initialises it, without running it. False without a
  // template.
  bool Create();
  // Create, then the modal run; -1 at once without a template.
  int DoModal();

  // --- Life cycle (WindowLifeCycle.cpp) ---
  bool OnInitDialog();
  void OnExit();
  // Runs the command `id` as a menu item, toolbar button or posted command would.
  void OnCommand(int id);
  bool IsCommandEnabled(int id) const;
  void UpdateCommandUi();

  // --- Connection (WindowConnection.cpp) ---
  void StartConnecting();
  Task<> CompleteConnection(LinkResult openResult, Chain chain);
  void Disconnect();
  void OnSocketEvent();
  void OnLaserOn();

  // --- Read and write (WindowReadWrite.cpp) ---
  // The read command: the question over unsent edits, then the read. True when the panel now
  // shows the thermometer's configuration.
  Task<bool> OnReadFromThermometer(Chain chain);
  Task<> OnWriteToThermometer(Chain chain);

  // --- Configuration files (WindowFiles.cpp) ---
  // The panel to the file at `path`, and back. Each shows its own message when it fails; on
  // success the path becomes the current file and the panel counts as saved. While connected a
  // save reads the thermometer's information first, and a load runs the panel's refresh steps.
  Task<bool> SaveConfigFile(std::string path, Chain chain = nullptr);
  Task<bool> LoadConfigFile(std::string path, Chain chain = nullptr);
  // The current file, and the title that names it.
  void SetCurrentFile(const std::string& path);
  const std::string& ConfigFilePath() const { return m_configFilePath; }

  // --- Live view (WindowLiveView.cpp) ---
  // The connected or the disconnected look; connected, with one poll at once (with a chain, as a
  // step of it).
  Task<> SetConnectedView(bool connected, Chain chain = nullptr);
  // "red", "green" or "grey": what lamp `id` shows.
  QString LampColour(int id) const;

  // --- Live poll (WindowLivePoll.cpp) ---
  // One poll; with a chain, as a step of it.
  Task<> PollThermometer(Chain chain = nullptr);
  void ShowLinkError(LinkResult code, const LinkErrors& errors);

  // --- Panel (WindowPanel.cpp) ---
  // Controls to members (`save`) or members to controls, with the panel's checks; false when a
  // check refused the input (its message shown, nothing changed after it).
  bool DoDataExchange(bool save);
  void MarkPanelEdited();
  void ApplyThermometerKind(int kind);
  Task<> ApplyThermometerRanges(Chain chain);
  Task<> ResetPanelDefaults(Chain chain);
  // With `tellOutOfRange`, a fixed value outside the unit's range is told to the user (a click or
  // a load asked for it); it is never sent by this.
  Task<> ApplyEmissivityControl(Chain chain, bool tellOutOfRange = false);
  void ShowAveragerControls(bool show);
  void ShowPeakPickerControls(bool show);

  // --- Settings file (WindowSettings.cpp) ---
  bool LoadCommsSettings();
  bool SaveCommsSettings();

  // The control with numeric ID `id` on the form, or null.
  template <class T = QWidget>
  T* Control(int id) const {
    QWidget* form = m_formWidget ? m_formWidget : m_template.get();
    return form ? form->findChild<T*>(QString::number(id)) : nullptr;
  }

  const std::string& DataFolder() const { return m_dataFolder; }
  const CommsSettings& Comms() const { return m_comms; }
  bool IsLinkOpen() const { return m_linkOpen; }
  // True while no link job is queued or running and no window task waits for one.
  bool IsLinkIdle() const { return m_worker->IsIdle() && m_tasks.Idle(); }
  // What the status line says now, and whether link work holds the link commands.
  QString StatusText() const;
  bool IsBusy() const { return !m_busy.empty(); }
  bool IsConnected() const { return m_connected; }
  bool IsConnecting() const { return m_connecting; }
  bool IsPanelInSync() const { return m_panelInSync; }
  // A user command owns the link (or waits for it): the commands that would conflict are off.
  bool IsCommandRunning() const { return m_gate.Held(); }
  // The window waits for its write to end before it goes.
  bool IsLeavingAfterCommand() const { return m_leaveAfterCommand; }
  bool IsConfigSaved() const { return m_configSaved; }
  const Configuration& Members() const { return m_members; }
  std::int32_t LimitLow() const { return m_limitLow; }
  std::int32_t LimitHigh() const { return m_limitHigh; }
  std::int32_t MinOutputSpan() const { return m_minOutputSpan; }
  int PollCycle() const { return m_pollCycle; }
  const LanguageModule* Module() const { return m_resourceModule.get(); }
  QString ModuleString(int id) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 public slots:
  // OK and Cancel (Enter and Escape) do nothing: the window cannot be dismissed by them.
  void accept() override {}
  void reject() override {}

 private:
  // Life cycle
  bool LoadTemplate(const ModuleOpener& openModule);
  void ReportUnusableDataFolder(const std::string& why);
  void BuildFurniture();
  void BuildMenu();
  void BuildToolbar(const ToolbarResource& resource);
  void ShowPictures();
  void FillAlarmModes();
  void SetControlTexts();
  QAction* CommandAction(int id, const QString& text);
  void OnTimer(int id);
  Task<> LoadDefaultConfiguration();
  void AfterEvent();
  void Leave();

  // Busy state: link work under way that the user should see; while any of it holds the link
  // commands, those are disabled.
  friend class BusyWork;
  struct Busy {
    std::uint64_t id;
    QString what;
    bool holdsLinkCommands;
    QString afterProgress;  // shown once the counted exchanges are done (the memory store)
  };
  std::uint64_t BeginBusy(const QString& what, bool holdsLinkCommands);
  void EndBusy(std::uint64_t id);
  bool LinkCommandsHeld() const;
  void ShowProgress(const JobProgress& progress);
  // The link's owner changed: commands, the poll timer and the panel follow (WindowConnection).
  void OnLinkOwnerChanged();
  void ShowStatus();
  void BuildStatusLine();

  // Connection
  Task<> ConnectAttempt();
  Task<> TakeSocketEvent();
  void OnConnectTimer();
  void StopConnectTimer();
  void StartPollTimer(int periodMs);
  void StopPollTimer();
  // Where the link goes: "COM1, address 1" or the IP address.
  QString ConnectionTarget() const;
  // After a connection's read: "Recall.zcf", the configuration found in the unit, and
  // "Config.zcf" made the current file.
  Task<> SaveRecall(Chain chain);
  // The connection's read, unless the user keeps edits the panel holds; true when it read.
  Task<bool> ReadOnConnection(Chain chain);
  // The laser button, enabled when the unit has a laser to switch on and no command owns the link.
  void ShowLaserButton(bool available);
  // Queues the link's Close; the window counts the link closed from here on.
  void CloseLink();

  // Live poll
  Task<> PollFromTimer();
  PollInputs CollectPollInputs() const;
  void ApplyPollResult(const PollResult& result);
  bool HandleLinkResult(LinkResult code, const LinkErrors& errors);
  void RedrawLiveViews();

  // Read and write
  void OnReadCommand();
  void OnWriteCommand();
  Task<bool> ReadFromThermometer(Chain chain);
  Task<> ShowConfigurationRead(const Configuration& values, const Thermometer& thermometer,
                               Chain chain);
  Configuration CollectConfiguration() const;
  // The units of a unit read, and what depends on them: the gauge, the internal alarm level and
  // the output span.
  void ShowUnitsOfRead(const Thermometer& thermometer);
  void SetPanelReadOnly(bool readOnly);

  // Configuration files and the file commands
  ConfigValues PanelConfigValues() const;
  void ApplyFileValues(const ConfigValues& values);
  Task<> OnFileNew();
  Task<> OnFileOpen();
  Task<> OnFileSave();
  Task<> OnFileSaveAs();
  // The panel's values, as taken when a save was given, to the file at `path`.
  Task<bool> WriteConfigFile(std::string path, ConfigValues values, Chain chain);
  // A file command: a load, or a save of the panel as it is now, owning the link while a unit
  // is connected.
  Task<bool> LoadAsCommand(std::string path);
  Task<> SaveAsCommand(std::string path);
  // A command's menu text without its mnemonic and ellipsis, for a dialog's caption.
  QString PlainCommandText(int id) const;

  // Live view
  enum class Lamp { kGrey, kGreen, kRed };
  void ShowLiveView();
  void UpdateLamps(bool secondInternalRead, std::int32_t secondInternal, bool laserRead,
                   bool laserOn);
  void ShowLamps();

  // Panel
  void InitPanel();
  void BuildRadioGroups();
  void ShowInitialValues();
  void ConnectPanel();
  void EnableConnectedOnlyControls(bool connected);
  void SetUnitAddressText();
  void WriteUnitAddress(const QString& text);
  void ApplyUnitAddressAccess();
  void TakeRadioClick(int firstId, int index);

  // Panel exchange (PanelExchange.cpp)
  bool RefuseInput(int controlId, const QString& text, const QString& caption);
  bool CheckEmissivityText();
  bool CheckDecimalTexts();
  void ExchangeStatic(bool save, int id, QString& member);
  void ExchangeList(bool save, int id, std::int32_t& member);
  void ExchangeRadio(bool save, int firstId, std::int32_t& member);
  bool ExchangeLabel(bool save);
  bool ExchangeUnitAddress(bool save);
  bool SavePanelKeepingDriveMode();

  // Panel rules (PanelRules.cpp)
  void SetSpinRange(int id, double minimum, double maximum, double step);
  double SpinValue(int id) const;
  void SetSpinValue(int id, double value);
  void SetRangeLimits();
  // The output maximum and minimum each limited by the other's shown value, so that neither
  // steps to a span a write refuses.
  void SetOutputSpanLimits();
  // The panel's limits, held in units `from`, in units `to`, as a file or a units change
  // brings them.
  void ConvertLimits(std::int32_t from, std::int32_t to);
  // A field in use whose value its own limits do not hold is marked, and says its limits.
  void ShowFieldValidity(int spinId);
  void ShowAllFieldValidity();
  // The level fields of the alarms that have a level are enabled, the others disabled.
  void ShowAlarmLevelAccess();
  // The emissivity field is edited only while its control is fixed.
  void ShowEmissivityAccess();
  void TellEmissivityRange(int kind);
  // The emissivity that the unit holds with its control fixed, as read from or written to it.
  void KeepWrittenEmissivity(const Configuration& written);
  // Members to controls, all of them, whatever the panel holds.
  void ShowAllMembers();
  void OnSignalProcessing(int buttonId);
  void OnAlarmMode();
  bool ApplyAlarmModeRule();
  Task<> SendSetting(Chain chain, PanelSetting setting, double value);
  void OnEmissivityControlClicked(int index);
  Task<> OnEmissivityFixed(Chain chain);
  Task<> OnTemperatureUnits();
  // Every temperature the panel and the live views hold, from units `from` to units `to`.
  void ConvertTemperatures(std::int32_t from, std::int32_t to);
  void OnGaugeDoubleClick();
  void SetText(int id, const QString& text);

  // Settings file
  void ShowFileError(const FileError& error);
  void ShowFormatError();

  // Resources, held for the window's whole life
  Prompts& m_prompts;
  std::shared_ptr<CommandRelay> m_relay;
  std::unique_ptr<WindowTimers> m_timers;
  std::uint16_t m_languageCode = 0;
  std::unique_ptr<LanguageModule> m_resourceModule;
  std::unique_ptr<QWidget> m_template;  // the form, until Create makes it the window's content
  QWidget* m_formWidget = nullptr;      // the form, a child of the window after Create
  std::string m_dataFolder;
  QIcon m_appIcon;
  QPixmap m_redLamp, m_greenLamp, m_greyLamp;
  QMenuBar* m_menu = nullptr;
  QToolBar* m_toolbar = nullptr;
  QPixmap m_toolbarImage;
  QPixmap m_picture193, m_picture1062;
  std::map<int, QAction*> m_commandActions;
  std::map<int, std::function<bool()>> m_updateHandlers;

  // Communication settings and the instrument link, owned by the link worker's thread
  CommsSettings m_comms;
  std::unique_ptr<LinkWorker> m_worker;
  TaskScope m_tasks;
  bool m_linkOpen = false;  // the window's own copy of whether the link is open
  // Which user command owns the link; polls wait for none and run between commands.
  CommandGate m_gate;
  std::vector<Busy> m_busy;
  std::uint64_t m_nextBusyId = 1;
  // Asked to close while a write ran: the window goes when the write and its store are done.
  bool m_leaveAfterCommand = false;
  bool m_going = false;  // the window is going: nothing is shown any more
  QStatusBar* m_statusBar = nullptr;
  QLabel* m_statusText = nullptr;
  QProgressBar* m_progressBar = nullptr;

  // Connection state
  bool m_connected = false;
  bool m_connecting = false;
  // Connected, and the first poll has brought nothing yet: the live area says "Connecting".
  bool m_awaitingFirstReading = false;
  bool m_laserAvailable = false;  // what the last poll said of the laser button
  int m_connectTimerId = 0;
  int m_connectDelay = 2000;
  int m_pollTimerId = 0;
  int m_pollPeriod = 2000;
  int m_pollCycle = 20;

  // Document state
  std::string m_configFilePath;
  bool m_configSaved = false;
  bool m_panelInSync = true;
  // The panel holds edits made since it last matched a unit (read or written) or a file
  // (loaded or saved): only then does a connection ask before it reads over the panel.
  bool m_unmatchedEdits = false;
  std::uint64_t m_panelEdits = 0;  // edits so far: a save knows whether the panel moved on
  // The thermometer the current file was last loaded or saved with (its type number and
  // emissivity key), written back by a save while no unit is connected; none for a file that
  // never had one.
  std::optional<ConnectedUnit> m_fileUnit;

  // The panel: the values it holds in members rather than in a control (the label and the
  // choices behind its radio groups and alarm-mode lists; the decimal and list values live in
  // their spin controls' buddies), its radio groups, and what the thermometer's information sets
  Configuration m_members = PanelConstructionValues();
  RadioGroups m_radioGroups;
  bool m_writingUnitAddress = false;  // the window's own write of edit 2112: no edit
  // The thermometer's range, in the current units; until a unit is read, that of a Celsius unit
  // measuring 0 to 1000, so that the panel's limits are ones a unit would take.
  std::int32_t m_limitLow = 0;
  std::int32_t m_limitHigh = 1000;
  std::int32_t m_minOutputSpan = 50;
  std::int32_t m_thermometerNumber = 0;
  std::int32_t m_typeClass = kTypeUnknown;  // of the thermometer last read
  // The emissivity or non-grey ratio that the unit on the link held with its emissivity control
  // fixed, as last read from it or written to it; none for a unit that never had one.
  std::optional<double> m_storedEmissivity;

  // Live readings
  double m_temperature = 0.0;
  std::int32_t m_internalTemperature = 0;
  std::int32_t m_rangeLow = 0, m_rangeHigh = 500;
  std::int32_t m_outputLow = 100, m_outputHigh = 400;
  std::int32_t m_output4to20 = 0;
  std::int32_t m_gaugeLow = 0, m_gaugeHigh = 125;
  std::int32_t m_internalAlarmLevel = 70;
  std::uint32_t m_statusFlags = 0;
  bool m_underRange = false, m_overRange = false;
  ViewPalette m_viewPalette;
  std::map<int, Lamp> m_lampState;
  std::string m_unitText;
  QString m_labelStatus, m_processingStatus;

  // --- Communication Settings (WindowCommsSettings.cpp) ---
 public:
  void OnCommunicationSettings();
  // The Communication Settings dialog is open: no connection attempt starts until it ends.
  bool IsCommsSettingsOpen() const { return m_commsSettingsOpen; }

 private:
  void SetUpCommsSettings(WindowSetup& setup);
  CommsDialogInput CommsDialogValues();
  void AcceptCommsSettings(const CommsDialogResult& result);
  void CancelCommsSettings(bool connectedWhenOpened);
  std::function<std::optional<CommsDialogResult>(QWidget*, const CommsDialogInput&)>
      m_runCommsSettings;
  bool m_commsSettingsOpen = false;

  // --- Trend, recording and traffic view (WindowTrend.cpp, WindowRecording.cpp,
  // WindowTraffic.cpp) ---
 public:
  CTrendPanel* Trend() const { return m_trend; }
  TrafficDock* Traffic() const { return m_trafficDock; }
  bool IsRecording() const;
  QString RecordingStatusText() const;

 private:
  void BuildMonitoring();
  void BuildMonitoringMenus();
  bool OnMonitoringCommand(int id);
  // After each poll that brought readings: the trend, then the recording.
  void FeedMonitoring(const PollResult& result);
  void FeedTrend(bool startsLine);
  void StartRecording();
  void StopRecording();
  // Where readings stopped coming since the last poll's (the unit lost, a message held the
  // polls), what to note about it; nothing when the readings ran on.
  std::optional<QString> TakeReadingGap(std::int64_t nowMsecs);
  RecordingHeading RecordingSource() const;
  void RecordPoll(const PollResult& result, std::int64_t nowMsecs,
                  const std::optional<QString>& gap);
  void ShowRecordingStatus(const QString& text);
  void TakeTraffic();
  void BuildTrafficView();
  void ToggleTrafficView();
  void FitToPanels();
  CTrendPanel* m_trend = nullptr;
  QDockWidget* m_trendDock = nullptr;
  QString m_trendSerial;
  std::string m_trendUnit;
  std::unique_ptr<ReadingRecorder> m_recorder;
  QLabel* m_recordingStatus = nullptr;
  bool m_lastLaserOn = false;
  std::string m_unitLabel;  // from the last full poll
  char m_recordedUnit = 0;
  std::int64_t m_lastReadingMsecs = 0;
  // Connections closed so far, and their number at the last reading: a pause in the readings
  // across a close is a unit lost.
  std::uint64_t m_linksClosed = 0, m_readingLinksClosed = 0;
  // Messages shown about the link, counted so a pause in the readings can say it was one.
  std::uint64_t m_linkMessages = 0, m_readingMessages = 0;
  std::shared_ptr<TrafficFeed> m_trafficFeed;
  TrafficDock* m_trafficDock = nullptr;

  // --- The frame: the form in a scroll area, the docks around it, the window's size and the
  // layout kept between runs (WindowFrame.cpp) ---
 public:
  QScrollArea* PanelScroll() const { return m_panelScroll; }
  QDockWidget* TrendDock() const { return m_trendDock; }
  QMainWindow* Frame() const { return m_frame; }

 private:
  void BuildFrame();
  void AddDock(QDockWidget* dock, int command);
  void ReserveProcessingRoom();
  // The layout kept from the last run when it can be read, else the default size for the screen.
  void PlaceWindow();
  void FitToScreen();
  void KeepPanelWhole();
  bool RestoreWindowState();
  void SaveWindowState() const;
  // The Help menu and the tooltips (WindowHelp.cpp)
  void BuildHelpMenu();
  void ShowShortcutsInToolTips();
  void ShowGuide();
  QString AboutText(const QString& firmware) const;
  Task<> OnAbout();
  void UpdateLiveToolTips();
  QDialog* m_guide = nullptr;

  QMainWindow* m_frame = nullptr;
  QScrollArea* m_panelScroll = nullptr;
  std::string m_windowStatePath;
  bool m_placed = false;
};

}  // namespace zemra
