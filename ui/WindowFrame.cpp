// The window's frame: the form in a scroll area at its centre, the trend and the traffic view as
// docks the user can hide, float or move, the size the window opens at, and the layout kept
// between runs.
#include <QAction>
#include <QDockWidget>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QWindow>
#include <algorithm>

#include "ui/CQorvelControllerDlg.h"
#include "ui/TrafficDock.h"

namespace zemra {
namespace {

// Kept with the layout: a layout written by another version of the window is not applied.
constexpr int kWindowStateVersion = 1;
const char kVersionKey[] = "window/version";
const char kGeometryKey[] = "window/geometry";
const char kDocksKey[] = "window/docks";

// Asks for the whole form, so that the window opens showing all of it where the screen has
// room; only a window made smaller than that scrolls. (The base class asks for a fraction of the
// screen whatever its content.) The width has room for the vertical scroll bar too, so a panel
// that scrolls down need not scroll sideways as well.
class PanelScrollArea final : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  QSize sizeHint() const override {
    if (!widget()) return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return widget()->sizeHint() + QSize(frame + bar, frame);
  }
};

QRect AvailableArea(const QWidget* window) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 720);
}

}  // namespace

void CQorvelControllerDlg::BuildFrame() {
  m_frame = new QMainWindow(this);
  // A main window is made a window of its own whatever its flags; here it is the dialog's body.
  m_frame->setWindowFlags(Qt::Widget);
  m_frame->setObjectName(QStringLiteral("windowFrame"));
  m_frame->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
  m_panelScroll = new PanelScrollArea(m_frame);
  m_panelScroll->setObjectName(QStringLiteral("panelScroll"));
  m_panelScroll->setFrameShape(QFrame::NoFrame);
  m_panelScroll->setWidgetResizable(true);
  m_panelScroll->setWidget(m_formWidget);
  m_frame->setCentralWidget(m_panelScroll);
  layout()->addWidget(m_frame);
}

void CQorvelControllerDlg::AddDock(QDockWidget* dock, int command) {
  dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                    QDockWidget::DockWidgetFloatable);
  m_frame->addDockWidget(Qt::BottomDockWidgetArea, dock);
  // The View menu's check follows the dock however it was hidden: its command, its close
  // button or a restored layout.
  connect(dock->toggleViewAction(), &QAction::toggled, this, [this, command](bool shown) {
    auto action = m_commandActions.find(command);
    if (action != m_commandActions.end()) action->second->setChecked(shown);
  });
}

void CQorvelControllerDlg::ReserveProcessingRoom() {
  // The signal-processing group keeps the room of its largest mode, so that choosing a mode
  // moves nothing else in the window and the next click lands where the user aimed.
  auto* group = Control<QGroupBox>(ctl::kProcessingGroup);
  if (!group || !group->layout()) return;
  ShowAveragerControls(true);
  ShowPeakPickerControls(true);
  group->layout()->activate();
  const QSize largest = group->sizeHint();
  ShowAveragerControls(false);
  ShowPeakPickerControls(false);
  group->setMinimumSize(largest);
}

void CQorvelControllerDlg::PlaceWindow() {
  if (RestoreWindowState()) return;
  FitToScreen();
}

void CQorvelControllerDlg::FitToScreen() {
  // The window asks for the whole form and the trend; a smaller screen gets a window that fits
  // it, and the panel scrolls. The style's sizes count, so the controls are polished first.
  ensurePolished();
  // The scroll area does not pass its form's new size on by itself.
  m_panelScroll->updateGeometry();
  m_frame->layout()->invalidate();
  layout()->invalidate();
  layout()->activate();
  const QRect area = AvailableArea(this);
  const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  const QSize room = area.size().shrunkBy(frame);
  const QSize wanted = sizeHint();
  resize(wanted.boundedTo(room));
  move(area.topLeft() + QPoint((room.width() - width()) / 2, (room.height() - height()) / 2));
  if (wanted.height() > height()) KeepPanelWhole();
}

void CQorvelControllerDlg::KeepPanelWhole() {
  // The panel keeps the height it needs; the docks below it give up theirs, down to their least.
  // What still does not fit scrolls.
  m_frame->layout()->activate();
  const int spare = m_frame->height() - m_panelScroll->sizeHint().height() -
                    m_frame->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent);
  QList<QDockWidget*> docks;
  QList<int> heights;
  for (QDockWidget* dock : {m_trendDock, static_cast<QDockWidget*>(m_trafficDock)}) {
    if (!dock || dock->isHidden() || dock->isFloating() ||
        m_frame->dockWidgetArea(dock) != Qt::BottomDockWidgetArea)
      continue;
    docks << dock;
    heights << std::max(dock->minimumSizeHint().height(), spare);
  }
  if (!docks.isEmpty()) m_frame->resizeDocks(docks, heights, Qt::Vertical);
}

bool CQorvelControllerDlg::RestoreWindowState() {
  // A missing, damaged or foreign state file leaves the default layout, without a word: the
  // layout is a convenience, not a document.
  if (m_windowStatePath.empty()) return false;
  QSettings settings(QString::fromStdString(m_windowStatePath), QSettings::IniFormat);
  if (settings.status() != QSettings::NoError) return false;
  if (settings.value(QLatin1String(kVersionKey)).toInt() != kWindowStateVersion) return false;
  const QByteArray geometry = settings.value(QLatin1String(kGeometryKey)).toByteArray();
  const QByteArray docks = settings.value(QLatin1String(kDocksKey)).toByteArray();
  if (geometry.isEmpty() || docks.isEmpty()) return false;
  if (!m_frame->restoreState(docks, kWindowStateVersion)) return false;
  if (!restoreGeometry(geometry)) FitToScreen();
  return true;
}

void CQorvelControllerDlg::SaveWindowState() const {
  if (m_windowStatePath.empty() || !m_frame) return;
  QSettings settings(QString::fromStdString(m_windowStatePath), QSettings::IniFormat);
  settings.setValue(QLatin1String(kVersionKey), kWindowStateVersion);
  settings.setValue(QLatin1String(kGeometryKey), saveGeometry());
  settings.setValue(QLatin1String(kDocksKey), m_frame->saveState(kWindowStateVersion));
  settings.sync();
}

}  // namespace zemra
