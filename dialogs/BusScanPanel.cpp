/*
 * Scans a serial bus on a worker thread and shows the progress and found units. Start builds a
 * ScanRequest from the line callback and starts a thread that opens its own CQRVSerialPort and
 * runs ScanBus with a Watch observer. Watch turns progress, found units and the scan's end into
 * Reports. Post queues them under a mutex and queues a TakeReports call, which hands them out in
 * order on the panel's thread. The atomic m_stop is read by the scan through Watch. OnEnded joins
 * the thread and restores the Scan button.
 */
#include "dialogs/BusScanPanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <system_error>

#include "link/CQRVSerialPort.h"
#include "widgets/Latin1.h"

namespace zemra {

namespace {

// Both texts mark the same mnemonic letter, so Alt+N reaches the button whether it reads Scan or
// Stop.
const QString kScanText = QStringLiteral("Sca&n\u2026");
const QString kStopText = QStringLiteral("Stop sca&n");

QString Serial(const UnitIdentity& id) {
  // A unit whose serial number could not be read shows "?".
  return id.serialNumber ? QString::number(*id.serialNumber) : QStringLiteral("?");
}

QString Identity(const UnitIdentity& id) {
  return id.identified ? FromLatin1(id.identityLine) : QStringLiteral("(no identification)");
}

std::int32_t Rate(int baudIndex) {
  // The baud index picks a rate from the link's rate list by position.
  return CQRVSerialPort::GetBaudRates()[static_cast<std::size_t>(baudIndex)];
}

}  // namespace

// Carries the scan's reports from its thread to the panel's, and the panel's stop to the scan.
class BusScanPanel::Watch final : public ScanObserver {
 public:
  explicit Watch(BusScanPanel& panel) : panel_(panel) {}
  void Progress(const ScanProgress& p) override {
    Report report;
    report.progress = p;
    panel_.Post(std::move(report));
  }
  void Found(const FoundUnit& unit) override {
    Report report;
    report.kind = Report::kFound;
    report.unit = unit;
    panel_.Post(std::move(report));
  }
  // m_stop is atomic, so the scan's thread reads it without taking the report lock.
  bool StopRequested() override { return panel_.m_stop; }

 private:
  BusScanPanel& panel_;
};

BusScanPanel::BusScanPanel(std::function<BusScanLine()> line, std::shared_ptr<PortResolver> ports,
                           QWidget* parent)
    : QWidget(parent), m_line(std::move(line)), m_ports(std::move(ports)) {
  setObjectName(QStringLiteral("busScan"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  m_scan = new QPushButton(kScanText, this);
  m_scan->setObjectName(QStringLiteral("scanButton"));
  m_scan->setToolTip(QStringLiteral("Find the units on this port at this speed (Alt+N)"));
  m_allSpeeds = new QCheckBox(QStringLiteral("All speeds"), this);
  m_allSpeeds->setObjectName(QStringLiteral("scanAllSpeeds"));
  m_progress = new QProgressBar(this);
  m_progress->setObjectName(QStringLiteral("scanProgress"));
  // 254 is shown until a scan starts. Start sets the range for the actual request.
  m_progress->setRange(0, 254);
  m_progress->setValue(0);
  m_progress->setFormat(QStringLiteral("%v of %m"));
  m_list = MakeList();
  m_status = new QLabel(this);
  m_status->setObjectName(QStringLiteral("scanStatus"));
  // One line: a wrapping label's height for its width is what a grid gets wrong, and the list
  // would run under it. A long message is there in full as its tool tip.
  m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  grid->addWidget(m_scan, 0, 0);
  grid->addWidget(m_allSpeeds, 0, 1);
  grid->addWidget(m_progress, 0, 2);
  // The list last: should the group give the panel less than it asks, the list loses a row of
  // its height rather than run under the status line.
  grid->addWidget(m_status, 1, 0, 1, 3);
  grid->addWidget(m_list, 2, 0, 1, 3);
  grid->setColumnStretch(2, 1);
  // One button both starts and stops, depending on whether a scan is running.
  connect(m_scan, &QPushButton::clicked, this, [this] { Busy() ? Stop() : Start(); });
  // Rows are added in the same order as m_units (OnFound appends to both), so a row index is also
  // an index into m_units.
  connect(m_list, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { ChooseRow(m_list->indexOfTopLevelItem(item)); });
  connect(m_list, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { ChooseRow(m_list->indexOfTopLevelItem(item)); });
}

QTreeWidget* BusScanPanel::MakeList() {
  auto* list = new QTreeWidget(this);
  list->setObjectName(QStringLiteral("scanUnits"));
  list->setRootIsDecorated(false);
  list->setHeaderLabels({QStringLiteral("Address"), QStringLiteral("Baud Rate"),
                         QStringLiteral("Identity"), QStringLiteral("Serial Number")});
  list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  list->setColumnWidth(0, 60);
  list->setColumnWidth(1, 70);
  list->setColumnWidth(2, 220);
  list->setMinimumHeight(90);
  return list;
}

BusScanPanel::~BusScanPanel() {
  // The flag is set before the join so the scan ends after its current address instead of
  // finishing every address.
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
}

void BusScanPanel::Stop() {
  if (!Busy()) return;
  m_stop = true;
  m_status->setText(QStringLiteral("Stopping after this address\u2026"));
}

void BusScanPanel::Start() {
  if (Busy()) return;
  // A finished thread must be joined before m_thread is assigned again. Assigning to a joinable
  // std::thread calls std::terminate.
  if (m_thread.joinable()) m_thread.join();
  const BusScanLine line = m_line();
  ScanRequest request;
  request.port = line.port;
  request.baudIndices = {line.baudIndex};
  // The current speed is scanned first, then the other indices from 0 to 4 in order. Example: baud
  // index 3 gives {3, 0, 1, 2, 4}.
  if (m_allSpeeds->isChecked()) {
    for (int index = 0; index < 5; ++index)
      if (index != line.baudIndex) request.baudIndices.push_back(index);
  }
  m_units.clear();
  m_list->clear();
  m_stop = false;
  // One step per address per speed. Example: addresses 1 to 254 at five speeds give a range of
  // 1270.
  m_progress->setRange(
      0, (request.to - request.from + 1) * static_cast<int>(request.baudIndices.size()));
  m_progress->setValue(0);
  try {
    // The request and the shared resolver are copied into the thread, so both stay valid while it
    // runs.
    m_thread = std::thread([this, request, ports = m_ports] {
      CQRVSerialPort link(EventPoster{}, SystemClock(), MakeTermiosBackend(), ports, TrafficLog());
      Watch watch(*this);
      Report ended;
      ended.kind = Report::kEnded;
      ended.outcome = ScanBus(link, request, &watch);
      // The ended report is posted whatever ScanBus returns, so OnEnded always follows a started
      // scan.
      Post(std::move(ended));
    });
  } catch (const std::system_error&) {
    m_status->setText(QStringLiteral("The scan could not be started: no thread to spare."));
    return;
  }
  // Busy() needs both a joinable thread and m_running, so this comes only after the thread exists.
  ShowRunning(true);
  m_status->setText(QStringLiteral("Scanning COM%1\u2026").arg(line.port));
}

// On the scan's thread. The report passes under the panel's own lock and the panel is woken by
// name, so nothing made on the scan's thread reaches the window's through Qt's queue alone.
void BusScanPanel::Post(Report report) {
  {
    // The lock is released before the wakeup. One TakeReports call may drain several reports,
    // leaving later calls with an empty queue.
    std::lock_guard lock(m_reportsMutex);
    m_reports.push_back(std::move(report));
  }
  QMetaObject::invokeMethod(this, "TakeReports", Qt::QueuedConnection);
}

void BusScanPanel::TakeReports() {
  std::deque<Report> reports;
  {
    std::lock_guard lock(m_reportsMutex);
    // The swap empties the queue under the lock. The reports are then handled without holding it,
    // so the scan thread is not held up by widget updates.
    reports.swap(m_reports);
  }
  for (const Report& report : reports) {
    switch (report.kind) {
      case Report::kProgress:
        OnProgress(report.progress);
        break;
      case Report::kFound:
        OnFound(report.unit);
        break;
      case Report::kEnded:
        OnEnded(report.outcome);
        break;
    }
  }
}

void BusScanPanel::OnProgress(const ScanProgress& p) {
  m_progress->setValue(p.done);
  // While stopping, the "Stopping after this address" text stays in place of the progress text.
  if (!m_stop) {
    m_status->setText(QStringLiteral("Address %1 at %2 baud, %3 found")
                          .arg(p.address)
                          .arg(Rate(p.baudIndex))
                          .arg(p.found));
  }
}

void BusScanPanel::OnFound(const FoundUnit& unit) {
  m_units.push_back(unit);
  m_list->addTopLevelItem(
      new QTreeWidgetItem({QString::number(unit.address), QString::number(Rate(unit.baudIndex)),
                           Identity(unit.identity), Serial(unit.identity)}));
}

void BusScanPanel::OnEnded(const ScanOutcome& outcome) {
  // The ended report is the thread's last act, so this join does not wait long.
  if (m_thread.joinable()) m_thread.join();
  ShowRunning(false);
  QString text = outcome.units.size() == 1
                     ? QStringLiteral("1 unit found.")
                     : QStringLiteral("%1 units found.").arg(outcome.units.size());
  // Example: zero units shows "No unit answered." One shows "1 unit found." Three shows "3 units
  // found."
  if (outcome.units.empty()) text = QStringLiteral("No unit answered.");
  for (const auto& collision : outcome.collisions) {
    text += QStringLiteral(" Collision at address %1: more than one unit answers there.")
                .arg(collision.address);
  }
  if (outcome.stopped) text += QStringLiteral(" The scan was stopped.");
  if (outcome.lineFailed) text += QStringLiteral(" ") + FromLatin1(outcome.error) + ".";
  m_status->setText(text);
  // The tool tip carries the full text, since the one-line label may cut it off.
  m_status->setToolTip(text);
  emit finished();
}

void BusScanPanel::ShowRunning(bool running) {
  m_running = running;
  m_scan->setText(running ? kStopText : kScanText);
  m_allSpeeds->setEnabled(!running);
}

void BusScanPanel::ChooseRow(int row) {
  // indexOfTopLevelItem gives -1 for an item not in the list, and that is ignored here.
  if (row < 0 || row >= static_cast<int>(m_units.size())) return;
  const FoundUnit& unit = m_units[static_cast<std::size_t>(row)];
  emit unitChosen(unit.address, unit.baudIndex);
}

}  // namespace zemra
