#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <deque>
#include <vector>

namespace zemra {

// One transfer as the traffic view lists it.
struct TrafficRow {
  QString time, line, direction, hex, text, decoded;
};

// The traffic view's rows, the newest last. It keeps at most kMaxRows: beyond them the oldest
// go, so a long session or a burst costs no more memory than that.
class TrafficModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kMaxRows = 2000;
  enum Column { kTime, kLine, kDirection, kHex, kText, kDecoded, kColumns };

  using QAbstractTableModel::QAbstractTableModel;

  void Append(std::vector<TrafficRow> rows);
  void Clear();
  const TrafficRow& Row(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
  // The row's columns joined by tabs.
  QString RowText(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::deque<TrafficRow> m_rows;
};

}  // namespace zemra
