#include "dialogs/DiscoveryJobs.h"

#include <QMetaObject>
#include <system_error>
#include <utility>

namespace zemra {

DiscoveryJobs::DiscoveryJobs(std::unique_ptr<CUnitDiscovery> discovery, QObject* parent)
    : QObject(parent), m_discovery(std::move(discovery)) {}

DiscoveryJobs::~DiscoveryJobs() {
  // The completion posted by a job that ends now is dropped with this object.
  if (m_thread.joinable()) m_thread.join();
}

bool DiscoveryJobs::Start(std::function<void(CUnitDiscovery&)> work, std::function<void()> done) {
  if (m_busy) return false;
  // The thread of the last job has posted its completion and returned.
  if (m_thread.joinable()) m_thread.join();
  m_done = std::move(done);
  try {
    m_thread = std::thread([this, work = std::move(work)] {
      work(*m_discovery);
      // Called by name: nothing made on this thread crosses to the window's but the call itself,
      // and the join in JobEnded orders everything the job wrote before what the window reads.
      QMetaObject::invokeMethod(this, "JobEnded", Qt::QueuedConnection);
    });
  } catch (const std::system_error&) {
    return false;  // no thread to be had: the job does not run
  }
  m_busy = true;
  return true;
}

void DiscoveryJobs::JobEnded() {
  if (m_thread.joinable()) m_thread.join();
  m_busy = false;
  std::function<void()> done = std::move(m_done);
  m_done = nullptr;
  if (done) done();
}

}  // namespace zemra
