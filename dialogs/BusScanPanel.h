#pragma once

#include <QWidget>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "link/BusScan.h"
#include "platform/SerialBackend.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace zemra {

// Where and how to scan, as the dialog's serial settings stand when Scan is clicked.
struct BusScanLine {
  std::uint16_t port = 1;  // n of COMn
  std::int32_t baudIndex = 3;
};

// The serial group's bus scan: "Scan…", a progress bar and the units found. The scan runs on a
// thread of its own with a link of its own on the chosen port, so the dialog stays live; it
// stops between two addresses when asked (Stop, or the dialog closing).
class BusScanPanel : public QWidget {
  Q_OBJECT

 public:
  // `line` is asked for the port and speed at each Scan; `ports` maps a port to its device.
  BusScanPanel(std::function<BusScanLine()> line, std::shared_ptr<PortResolver> ports,
               QWidget* parent = nullptr);
  // Stops a running scan and waits for it: its link is gone with the panel.
  ~BusScanPanel() override;

  bool Busy() const { return m_thread.joinable() && m_running; }
  // Asks a running scan to end after the address under way; finished() follows.
  void Stop();
  // Starts a scan of the line's port: at its speed, or at every speed when All speeds is on.
  void Start();

  const std::vector<FoundUnit>& Units() const { return m_units; }
  QPushButton* ScanButton() const { return m_scan; }
  QCheckBox* AllSpeedsCheck() const { return m_allSpeeds; }
  QProgressBar* Progress() const { return m_progress; }
  QTreeWidget* List() const { return m_list; }
  QLabel* Status() const { return m_status; }

 signals:
  // The user chose a found unit (a click or Enter on its row).
  void unitChosen(int address, int baudIndex);
  void finished();

 private slots:
  void TakeReports();

 private:
  class Watch;
  // What the scan's thread tells the panel, in the order it happened.
  struct Report {
    enum Kind { kProgress, kFound, kEnded } kind = kProgress;
    ScanProgress progress;
    FoundUnit unit;
    ScanOutcome outcome;
  };
  void Post(Report report);
  QTreeWidget* MakeList();
  void OnProgress(const ScanProgress& progress);
  void OnFound(const FoundUnit& unit);
  void OnEnded(const ScanOutcome& outcome);
  void ShowRunning(bool running);
  void ChooseRow(int row);

  std::function<BusScanLine()> m_line;
  std::shared_ptr<PortResolver> m_ports;
  QPushButton* m_scan = nullptr;
  QCheckBox* m_allSpeeds = nullptr;
  QProgressBar* m_progress = nullptr;
  QTreeWidget* m_list = nullptr;
  QLabel* m_status = nullptr;
  std::vector<FoundUnit> m_units;
  std::atomic<bool> m_stop{false};
  std::mutex m_reportsMutex;
  std::deque<Report> m_reports;  // under m_reportsMutex
  bool m_running = false;
  std::thread m_thread;
};

}  // namespace zemra
