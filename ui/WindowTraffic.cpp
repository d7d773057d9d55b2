// The traffic view: the link's transfers, told by the link on the worker's thread, taken in
// batches on the window's thread and listed in a dock below the trend.
#include <QAction>
#include <QLayout>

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
  m_trafficDock = new TrafficDock(this);
  m_trafficDock->hide();
  layout()->addWidget(m_trafficDock);
  connect(m_trafficDock, &TrafficDock::Closed, this, [this] {
    if (QAction* action = m_commandActions[cmd::kViewTraffic]) action->setChecked(false);
    FitToPanels();
  });
}

void CQorvelControllerDlg::ToggleTrafficView() {
  if (!m_trafficDock) return;
  m_trafficDock->setVisible(!m_trafficDock->isVisible());
  if (QAction* action = m_commandActions[cmd::kViewTraffic])
    action->setChecked(m_trafficDock->isVisible());
  FitToPanels();
}

}  // namespace zemra
