// What the window shows while link work runs: a status line saying what runs and how far it
// is, a progress bar for long work, a busy cursor over the live area; and which commands wait
// meanwhile.
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QStatusBar>
#include <algorithm>

#include "ui/CQorvelControllerDlg.h"
#include "ui/WindowBusy.h"

namespace zemra {
namespace {

// Shown by both ShowProgress and ShowStatus, and put ahead of any busy entry while
// m_leaveAfterCommand is set.
const QString kFinishingBeforeClosing = QStringLiteral("Finishing the write before closing…");

}  // namespace

BusyWork::BusyWork(CQorvelControllerDlg& window, const QString& what, bool holdsLinkCommands)
    : m_window(&window), m_id(window.BeginBusy(what, holdsLinkCommands)) {}

BusyWork::~BusyWork() {
  m_window->EndBusy(m_id);
}

// The stored text only shows once ShowProgress sees done reach expected.
void BusyWork::SetAfterProgress(const QString& text) {
  for (auto& busy : m_window->m_busy)
    if (busy.id == m_id) busy.afterProgress = text;
}

void CQorvelControllerDlg::BuildStatusLine() {
  m_statusBar = new QStatusBar(this);
  m_statusBar->setObjectName(QStringLiteral("statusLine"));
  m_statusBar->setSizeGripEnabled(false);
  m_statusText = new QLabel(m_statusBar);
  m_statusText->setObjectName(QStringLiteral("statusText"));
  m_progressBar = new QProgressBar(m_statusBar);
  m_progressBar->setObjectName(QStringLiteral("statusProgress"));
  m_progressBar->setMaximumWidth(200);
  m_progressBar->setTextVisible(false);
  m_progressBar->hide();
  m_statusBar->addWidget(m_statusText, 1);
  m_statusBar->addPermanentWidget(m_progressBar);
  layout()->addWidget(m_statusBar);
  ShowStatus();
}

std::uint64_t CQorvelControllerDlg::BeginBusy(const QString& what, bool holdsLinkCommands) {
  // Ids only grow, so each entry can be found again by its own id.
  const std::uint64_t id = m_nextBusyId++;
  m_busy.push_back({id, what, holdsLinkCommands, {}});
  // While m_going, the entry is recorded but the cursor, status line and command states are left
  // untouched.
  if (m_going) return id;
  // Only the first entry sets the cursor, so nested work sets it once.
  if (m_busy.size() == 1) {
    if (QWidget* bar = Control(ctl::kTemperatureBar); bar && bar->parentWidget())
      bar->parentWidget()->setCursor(Qt::BusyCursor);
  }
  ShowStatus();
  UpdateCommandUi();
  return id;
}

void CQorvelControllerDlg::EndBusy(std::uint64_t id) {
  const auto ended =
      std::find_if(m_busy.begin(), m_busy.end(), [id](const Busy& busy) { return busy.id == id; });
  // An id that is not listed changes nothing.
  if (ended == m_busy.end()) return;
  m_busy.erase(ended);
  if (m_going) return;
  // The cursor and the progress bar go only with the last entry; earlier ends just hand the status
  // line to the newest remaining entry.
  if (m_busy.empty()) {
    if (QWidget* bar = Control(ctl::kTemperatureBar); bar && bar->parentWidget())
      bar->parentWidget()->unsetCursor();
    if (m_progressBar) m_progressBar->hide();
  }
  ShowStatus();
  UpdateCommandUi();
}

bool CQorvelControllerDlg::LinkCommandsHeld() const {
  if (m_gate.Held()) return true;
  // Entries made without holdsLinkCommands still show on the status line but never hold commands.
  for (const Busy& busy : m_busy)
    if (busy.holdsLinkCommands) return true;
  return false;
}

void CQorvelControllerDlg::ShowProgress(const JobProgress& progress) {
  if (!m_progressBar) return;
  // Only long work that the user is told about shows how far it is.
  if (m_busy.empty() || progress.expected <= 0) {
    m_progressBar->hide();
    ShowStatus();
    return;
  }
  m_progressBar->setRange(0, progress.expected);
  // The value is clamped to the range: with expected 40 and done 45, the bar shows 40 and the text
  // reads "what 40 of 40".
  m_progressBar->setValue(std::min(progress.done, progress.expected));
  m_progressBar->show();
  if (!m_statusText) return;
  if (m_leaveAfterCommand) {
    m_statusText->setText(kFinishingBeforeClosing);
    return;
  }
  // Progress is always told in the words of the newest entry.
  const Busy& busy = m_busy.back();
  // With expected 40 and done 40, a non-empty afterProgress replaces the count.
  if (progress.done >= progress.expected && !busy.afterProgress.isEmpty()) {
    m_statusText->setText(busy.afterProgress);
    return;
  }
  m_statusText->setText(busy.what + QStringLiteral(" %1 of %2")
                                        .arg(std::min(progress.done, progress.expected))
                                        .arg(progress.expected));
}

QString CQorvelControllerDlg::StatusText() const {
  return m_statusText ? m_statusText->text() : QString();
}

void CQorvelControllerDlg::ShowStatus() {
  if (!m_statusText) return;
  // The branches are tried in priority order: leaving, then the newest busy entry, a held gate,
  // connected, the settings dialog open, connecting, and finally stopped.
  QString text;
  if (m_leaveAfterCommand) {
    text = kFinishingBeforeClosing;
  } else if (!m_busy.empty()) {
    text = m_busy.back().what;
  } else if (m_gate.Held()) {
    // A command that was given while a poll ran waits for that poll's last exchange.
    text = QStringLiteral("Waiting for the poll under way to end…");
  } else if (m_connected) {
    text = QStringLiteral("Connected to %1").arg(ConnectionTarget());
  } else if (m_commsSettingsOpen) {
    text = QStringLiteral("No connection attempts while Communication Settings is open");
  } else if (m_connecting) {
    text = QStringLiteral("Waiting for the thermometer at %1").arg(ConnectionTarget());
  } else {
    text = QStringLiteral(
        "Not connecting: the attempts are stopped until the Communication Settings are "
        "accepted");
  }
  m_statusText->setText(text);
}

}  // namespace zemra
