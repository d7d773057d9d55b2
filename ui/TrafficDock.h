#pragma once

#include <QDockWidget>
#include <vector>

#include "link/TrafficDecoder.h"
#include "ui/TrafficModel.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace zemra {

// The traffic view: the link's transfers as they happen, decoded, in a table that can be
// filtered, paused, cleared and copied as text. Paused, what comes is decoded (so the replies
// after the pause still find their commands) but not listed.
class TrafficDock final : public QDockWidget {
  Q_OBJECT

 public:
  explicit TrafficDock(QWidget* parent = nullptr);

  // Decodes and lists the transfers; `dropped` went before they could be listed.
  void AddEntries(const std::vector<TrafficEntry>& entries, std::size_t dropped = 0);

  const TrafficModel& Model() const { return *m_model; }
  QTableView& Table() const { return *m_table; }
  // The rows shown (filtered), or only those selected when any are, as tab-separated lines.
  QString CopyText() const;
  void CopyToClipboard() const;

 signals:
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowCounts();

  TrafficDecoder m_decoder;
  TrafficModel* m_model = nullptr;
  QSortFilterProxyModel* m_filtered = nullptr;
  QTableView* m_table = nullptr;
  QLineEdit* m_filter = nullptr;
  QPushButton* m_pause = nullptr;
  QLabel* m_counts = nullptr;
  std::size_t m_unlisted = 0;  // went by while paused or dropped
};

// One transfer as a row of the view.
TrafficRow MakeTrafficRow(const TrafficEntry& entry, const std::string& decoded);

}  // namespace zemra
