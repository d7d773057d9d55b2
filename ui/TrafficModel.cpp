/*
 * A flat table model over TrafficRow values, where Field maps a column to its string for both data
 * and RowText. Append holds the model to kMaxRows by removing the oldest rows with
 * begin/endRemoveRows before inserting. This gives the proxy and view matching notifications for
 * each step.
 */
#include "ui/TrafficModel.h"

#include <QFontDatabase>

namespace zemra {
namespace {

const QString& Field(const TrafficRow& row, int column) {
  switch (column) {
    case TrafficModel::kTime:
      return row.time;
    case TrafficModel::kLine:
      return row.line;
    case TrafficModel::kDirection:
      return row.direction;
    case TrafficModel::kHex:
      return row.hex;
    case TrafficModel::kText:
      return row.text;
    default:
      // Any column past kText, Decoded among them, reads the decoded string.
      return row.decoded;
  }
}

}  // namespace

void TrafficModel::Append(std::vector<TrafficRow> rows) {
  if (rows.empty()) return;
  // Of a batch larger than the whole view only its newest rows can stay.
  if (rows.size() > std::size_t{kMaxRows}) rows.erase(rows.begin(), rows.end() - kMaxRows);
  // With kMaxRows - 5 rows held and 8 arriving, overflow is 3, so rows 0 to 2 are removed first.
  const int overflow = rowCount() + static_cast<int>(rows.size()) - kMaxRows;
  if (overflow > 0) {
    beginRemoveRows({}, 0, overflow - 1);
    m_rows.erase(m_rows.begin(), m_rows.begin() + overflow);
    endRemoveRows();
  }
  beginInsertRows({}, rowCount(), rowCount() + static_cast<int>(rows.size()) - 1);
  for (TrafficRow& row : rows) m_rows.push_back(std::move(row));
  endInsertRows();
}

void TrafficModel::Clear() {
  beginResetModel();
  m_rows.clear();
  endResetModel();
}

QString TrafficModel::RowText(int row) const {
  QStringList fields;
  for (int column = 0; column < kColumns; ++column) fields << Field(Row(row), column);
  return fields.join(QLatin1Char('\t'));
}

int TrafficModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TrafficModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TrafficModel::data(const QModelIndex& index, int role) const {
  // Only the row is bounds-checked; an out-of-range column falls to Field's default.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
    return Field(Row(index.row()), index.column());
  // Hex and text get a fixed-width font so bytes line up from row to row.
  if (role == Qt::FontRole && (index.column() == kHex || index.column() == kText))
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
  return {};
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kTitles[] = {"Time", "Line", "Direction", "Bytes", "Text", "Decoded"};
  // A section outside the six titles gets an empty QVariant.
  return section >= 0 && section < kColumns ? QString::fromLatin1(kTitles[section]) : QVariant();
}

}  // namespace zemra
