// The live trend below the window's form, and the menus of the monitoring features: the View
// menu (trend, traffic) and the Record menu.
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDockWidget>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "ui/CQorvelControllerDlg.h"
#include "ui/LivePoll.h"
#include "widgets/CTrendPanel.h"

namespace zemra {
namespace {

// The alarm modes whose level is a temperature: "Low Alarm" and "High Alarm".
constexpr int kLowAlarmMode = 0;
constexpr int kHighAlarmMode = 1;

bool IsFahrenheit(const std::string& unitText) {
  return !unitText.empty() && unitText.back() == 'F';
}

struct MenuEntry {
  int command;
  const char* text;
  const char* shortcut;
  bool checkable;
};

}  // namespace

void CQorvelControllerDlg::BuildMonitoring() {
  m_trendDock = new QDockWidget(QStringLiteral("Trend"), m_frame);
  m_trendDock->setObjectName(QStringLiteral("trendDock"));
  m_trend = new CTrendPanel(m_trendDock);
  m_trendDock->setWidget(m_trend);
  BuildMonitoringMenus();
  AddDock(m_trendDock, cmd::kViewTrend);
  BuildTrafficView();
  BuildHelpMenu();
  ShowShortcutsInToolTips();
}

void CQorvelControllerDlg::BuildMonitoringMenus() {
  m_updateHandlers[cmd::kViewTrend] = [] { return true; };
  m_updateHandlers[cmd::kViewTraffic] = [this] { return m_trafficDock != nullptr; };
  m_updateHandlers[cmd::kStartRecording] = [this] { return m_connected && !IsRecording(); };
  m_updateHandlers[cmd::kStopRecording] = [this] { return IsRecording(); };
  if (!m_menu) return;
  const std::pair<const char*, std::vector<MenuEntry>> menus[] = {
      {"&View",
       {{cmd::kViewTrend, "&Trend", "Ctrl+Shift+T", true},
        {cmd::kViewTraffic, "T&raffic", "Ctrl+Shift+L", true}}},
      {"&Record",
       {{cmd::kStartRecording, "&Start Recording...", "Ctrl+R", false},
        {cmd::kStopRecording, "S&top Recording", "Ctrl+Shift+R", false}}},
  };
  for (const auto& [title, entries] : menus) {
    QMenu* menu = m_menu->addMenu(QString::fromLatin1(title));
    connect(menu, &QMenu::aboutToShow, this, &CQorvelControllerDlg::UpdateCommandUi);
    for (const MenuEntry& entry : entries) {
      QAction* action = CommandAction(entry.command, QString::fromLatin1(entry.text));
      action->setShortcut(QKeySequence(QString::fromLatin1(entry.shortcut)));
      action->setCheckable(entry.checkable);
      menu->addAction(action);
    }
  }
  m_commandActions[cmd::kViewTrend]->setChecked(true);
}

bool CQorvelControllerDlg::OnMonitoringCommand(int id) {
  switch (id) {
    case cmd::kViewTrend:
      m_trendDock->setVisible(m_trendDock->isHidden());
      if (!m_trendDock->isHidden()) m_trendDock->raise();
      FitToPanels();
      return true;
    case cmd::kViewTraffic:
      ToggleTrafficView();
      return true;
    case cmd::kStartRecording:
      StartRecording();
      return true;
    case cmd::kStopRecording:
      StopRecording();
      return true;
    case cmd::kHelpGuide:
      ShowGuide();
      return true;
    case cmd::kAbout:
      m_tasks.Start(OnAbout());
      return true;
    default:
      return false;
  }
}

void CQorvelControllerDlg::FitToPanels() {
  // The window takes the height of what it shows, as a dialog does, unless the user made it
  // fill the screen; never more than the screen has.
  if (isMaximized() || isFullScreen()) return;
  // A dock just shown or hidden is counted once the frame's layout has been redone.
  m_frame->layout()->invalidate();
  m_frame->layout()->activate();
  layout()->invalidate();
  layout()->activate();
  const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  const int room = screen()->availableGeometry().height() - frame.top() - frame.bottom();
  resize(width(), std::min(sizeHint().height(), room));
  // Moved up as far as it grew beyond the screen's bottom.
  const int below = frameGeometry().bottom() - screen()->availableGeometry().bottom();
  if (below > 0) move(x(), y() - below);
}

void CQorvelControllerDlg::FeedMonitoring(const PollResult& result) {
  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  const std::optional<QString> gap = TakeReadingGap(now);
  FeedTrend(gap.has_value());
  RecordPoll(result, now, gap);
}

void CQorvelControllerDlg::FeedTrend(bool startsLine) {
  if (!m_trend) return;
  // Another thermometer starts a trend of its own; the same one found again goes on with its.
  const auto* serial = Control<QLineEdit>(ctl::kSerialNumberEdit);
  const QString serialNumber = serial ? serial->text() : QString();
  if (serialNumber != m_trendSerial) {
    m_trend->Clear();
    m_trendSerial = serialNumber;
    m_trendUnit = m_unitText;
  }
  if (m_unitText != m_trendUnit) {
    // The kept samples follow the display unit, exactly (not rounded as the panel's values).
    const bool fahrenheit = IsFahrenheit(m_unitText);
    m_trend->ConvertValues([fahrenheit](double t) {
      return fahrenheit ? t * 9.0 / 5.0 + 32.0 : (t - 32.0) * 5.0 / 9.0;
    });
    m_trendUnit = m_unitText;
  }
  TrendScale scale;
  scale.low = m_rangeLow;
  scale.high = m_rangeHigh;
  scale.internalLow = m_gaugeLow;
  scale.internalHigh = m_gaugeHigh;
  scale.unitText = m_unitText;
  const std::tuple<int, int, const char*> alarms[] = {
      {ctl::kAlarm1ModeCombo, ctl::kAlarm1LevelSpin, "Alarm 1"},
      {ctl::kAlarm2ModeCombo, ctl::kAlarm2LevelSpin, "Alarm 2"}};
  for (const auto& [combo, spin, name] : alarms) {
    const auto* mode = Control<QComboBox>(combo);
    const int index = mode ? mode->currentIndex() : -1;
    if (index == kLowAlarmMode || index == kHighAlarmMode)
      scale.levels.push_back({QString::fromLatin1(name), SpinValue(spin)});
  }
  m_trend->SetScale(scale);
  m_trend->AddSample({QDateTime::currentMSecsSinceEpoch(), m_temperature,
                      double(m_internalTemperature), startsLine});
}

}  // namespace zemra
