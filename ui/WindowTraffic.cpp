// The traffic view: the link's transfers, told by the link on the worker's thread, taken in
// batches on the window's thread and listed in a dock below the trend.
#include <QAction>
#include <QLayout>
#include <QMainWindow>

#include "ui/CQorvelControllerDlg.h"
#include "ui/TrafficDock.h"
#include "ui/TrafficFeed.h"

namespace zemra {

void CQorvelControllerDlg::TakeTraffic() {
  if (m_going || !m_trafficFeed) return;
  TrafficFeed::Batch batch = m_trafficFeed->Take();
  // Listed while the view is hidden too, so that opening it shows what just went over the line.
  if (m_trafficDock) m_trafficDock->AddEntries(batch.entries, batch.dropped);
}

void CQorvelControllerDlg::BuildTrafficView() {
  m_trafficDock = new TrafficDock(m_frame);
  AddDock(m_trafficDock, cmd::kViewTraffic);
  // It shares the trend's place as a tab, so opening it takes no room from the panel.
  m_frame->tabifyDockWidget(m_trendDock, m_trafficDock);
  m_trafficDock->hide();
  m_trendDock->raise();
  connect(m_trafficDock, &TrafficDock::Closed, this, [this] { FitToPanels(); });
}

void CQorvelControllerDlg::ToggleTrafficView() {
  if (!m_trafficDock) return;
  m_trafficDock->setVisible(m_trafficDock->isHidden());
  if (!m_trafficDock->isHidden()) m_trafficDock->raise();
  FitToPanels();
  KeepPanelWhole();
}

}  // namespace zemra
