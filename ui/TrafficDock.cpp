/*
 * Builds the dock's widgets and wires them together. Transfers handed to AddEntries are decoded,
 * made into rows by MakeTrafficRow and appended to the TrafficModel. The table sees that model
 * through a case-insensitive proxy filtering on every column. The filter field, pause button and
 * clear button each end by calling ShowCounts, and copying, by button or by the copy shortcut
 * caught in eventFilter, walks the proxy's rows in the order shown.
 */
#include "ui/TrafficDock.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>
#include <set>

namespace zemra {

TrafficRow MakeTrafficRow(const TrafficEntry& entry, const std::string& decoded) {
  TrafficRow row;
  // Only the time of day, to the millisecond, reaches the row; the date is dropped.
  const auto msecs =
      std::chrono::duration_cast<std::chrono::milliseconds>(entry.when.time_since_epoch()).count();
  row.time = QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("HH:mm:ss.zzz"));
  row.line =
      entry.line == TrafficLine::kSerial ? QStringLiteral("Serial") : QStringLiteral("Ethernet");
  row.direction = entry.kind == TransferKind::Wrote ? QStringLiteral("Sent %1 bytes")
                                                    : QStringLiteral("Received %1 bytes");
  row.direction = row.direction.arg(entry.count);
  row.hex = QString::fromLatin1(TrafficHex(entry.bytes));
  row.text = QString::fromLatin1(TrafficText(entry.bytes));
  row.decoded = QString::fromLatin1(decoded);
  return row;
}

TrafficDock::TrafficDock(QWidget* parent) : QDockWidget(QStringLiteral("Traffic"), parent) {
  setObjectName(QStringLiteral("trafficDock"));
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* bar = new QHBoxLayout;
  m_filter = new QLineEdit(body);
  m_filter->setObjectName(QStringLiteral("trafficFilter"));
  m_filter->setPlaceholderText(QStringLiteral("Filter (any column)"));
  m_filter->setClearButtonEnabled(true);
  m_pause = new QPushButton(QStringLiteral("P&ause"), body);
  m_pause->setObjectName(QStringLiteral("trafficPause"));
  m_pause->setCheckable(true);
  m_pause->setAutoDefault(false);
  auto* copy = new QPushButton(QStringLiteral("C&opy"), body);
  copy->setObjectName(QStringLiteral("trafficCopy"));
  copy->setAutoDefault(false);
  auto* clear = new QPushButton(QStringLiteral("C&lear"), body);
  clear->setObjectName(QStringLiteral("trafficClear"));
  clear->setAutoDefault(false);
  m_counts = new QLabel(body);
  m_counts->setObjectName(QStringLiteral("trafficCounts"));
  bar->addWidget(m_filter, 1);
  bar->addWidget(m_pause);
  bar->addWidget(copy);
  bar->addWidget(clear);
  bar->addWidget(m_counts);
  layout->addLayout(bar);

  m_model = new TrafficModel(this);
  m_filtered = new QSortFilterProxyModel(this);
  m_filtered->setSourceModel(m_model);
  // A key column of -1 makes the filter match text in any column.
  m_filtered->setFilterKeyColumn(-1);
  m_filtered->setFilterCaseSensitivity(Qt::CaseInsensitive);
  m_table = new QTableView(body);
  m_table->setObjectName(QStringLiteral("trafficTable"));
  m_table->setModel(m_filtered);
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->setWordWrap(false);
  m_table->verticalHeader()->hide();
  // Rows are kept to one line of the font plus 4 pixels, matching the disabled word wrap.
  m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
  m_table->horizontalHeader()->setStretchLastSection(true);
  // Only the first five columns get widths; the sixth, Decoded, takes what is left through the
  // stretched last section.
  const int widths[] = {90, 70, 120, 220, 180};
  for (int column = 0; column < 5; ++column) m_table->setColumnWidth(column, widths[column]);
  // Room for a couple of rows even where the screen is small; the dock can be floated for more.
  m_table->setMinimumHeight(m_table->verticalHeader()->defaultSectionSize() * 2);
  layout->addWidget(m_table, 1);
  setWidget(body);

  connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& text) {
    m_filtered->setFilterFixedString(text);
    ShowCounts();
  });
  connect(m_pause, &QPushButton::toggled, this, [this](bool paused) {
    m_pause->setText(paused ? QStringLiteral("Res&ume") : QStringLiteral("P&ause"));
    ShowCounts();
  });
  connect(copy, &QPushButton::clicked, this, &TrafficDock::CopyToClipboard);
  connect(clear, &QPushButton::clicked, this, [this] {
    m_model->Clear();
    // Clearing also forgets how many went unlisted, so the count line starts again from zero.
    m_unlisted = 0;
    ShowCounts();
  });
  // The table's own copy takes one cell; the view's copies whole rows.
  m_table->installEventFilter(this);
  ShowCounts();
}

void TrafficDock::AddEntries(const std::vector<TrafficEntry>& entries, std::size_t dropped) {
  std::vector<TrafficRow> rows;
  rows.reserve(entries.size());
  for (const TrafficEntry& entry : entries) {
    const std::string decoded = m_decoder.Decode(entry);
    if (!m_pause->isChecked()) rows.push_back(MakeTrafficRow(entry, decoded));
  }
  // Every entry not made into a row counts as unlisted. For example, 10 entries while paused with
  // 3 dropped add 13, while the same call unpaused adds only the 3.
  m_unlisted += dropped + (entries.size() - rows.size());
  QScrollBar* scroll = m_table->verticalScrollBar();
  // Read before Append raises the maximum: a view scrolled to the bottom keeps following new rows,
  // and one scrolled up stays where it is.
  const bool following = scroll->value() >= scroll->maximum();
  m_model->Append(std::move(rows));
  if (following) m_table->scrollToBottom();
  ShowCounts();
}

QString TrafficDock::CopyText() const {
  // Selection is collected as source rows, then the proxy's rows are walked in display order. The
  // copy therefore follows the table's order, not the order of selecting. With nothing selected,
  // every row the filter shows is copied.
  std::set<int> selected;
  for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
    selected.insert(m_filtered->mapToSource(index).row());
  QStringList lines;
  for (int row = 0; row < m_filtered->rowCount(); ++row) {
    const int source = m_filtered->mapToSource(m_filtered->index(row, 0)).row();
    if (selected.empty() || selected.count(source)) lines << m_model->RowText(source);
  }
  // Each line ends in a newline, the last included; with no rows the result is empty.
  return lines.join(QLatin1Char('\n')) + (lines.isEmpty() ? QString() : QStringLiteral("\n"));
}

void TrafficDock::CopyToClipboard() const {
  QApplication::clipboard()->setText(CopyText());
}

bool TrafficDock::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_table && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    CopyToClipboard();
    // Consuming the key press keeps the table's default copy of a single cell from replacing the
    // rows on the clipboard.
    return true;
  }
  return QDockWidget::eventFilter(watched, event);
}

void TrafficDock::closeEvent(QCloseEvent* event) {
  QDockWidget::closeEvent(event);
  // Emitted after the base class has handled the close.
  emit Closed();
}

void TrafficDock::ShowCounts() {
  const int all = m_model->rowCount();
  const int shown = m_filtered->rowCount();
  // For example, "3 of 120 rows shown, 7 not listed (paused)".
  QString text = all == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(all);
  // With a filter the count says how many of them it lets through.
  if (!m_filtered->filterRegularExpression().pattern().isEmpty())
    text = QStringLiteral("%1 of %2 shown").arg(shown).arg(text);
  if (m_unlisted) text += QStringLiteral(", %1 not listed").arg(m_unlisted);
  if (m_pause->isChecked()) text += QStringLiteral(" (paused)");
  m_counts->setText(text);
}

}  // namespace zemra
