#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <thread>

#include "net/UnitDiscovery.h"

namespace zemra {

// Runs the dialog's discovery work (a search, an IP-settings change) on a thread of its own, one
// job at a time, so that the dialog and the window behind it stay live through the protocol's
// waits. While a job runs, its thread is the only one that touches the discovery object and its
// socket; the window's thread learns the outcome from the job's completion, which runs on the
// thread this object lives on.
class DiscoveryJobs : public QObject {
  Q_OBJECT

 public:
  explicit DiscoveryJobs(std::unique_ptr<CUnitDiscovery> discovery, QObject* parent = nullptr);
  // Waits for a running job: no thread outlives the discovery object.
  ~DiscoveryJobs() override;

  DiscoveryJobs(const DiscoveryJobs&) = delete;
  DiscoveryJobs& operator=(const DiscoveryJobs&) = delete;

  bool Busy() const { return m_busy; }

  // Runs `work` with the discovery object on the job thread, then `done` on this object's
  // thread. False, running nothing, while another job runs.
  bool Start(std::function<void(CUnitDiscovery&)> work, std::function<void()> done);

 private slots:
  void JobEnded();

 private:
  std::function<void()> m_done;  // the window's thread only
  std::unique_ptr<CUnitDiscovery> m_discovery;
  std::thread m_thread;
  bool m_busy = false;
};

}  // namespace zemra
