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
  try {
    m_thread = std::thread([this, work = std::move(work), done = std::move(done)]() mutable {
      work(*m_discovery);
      QMetaObject::invokeMethod(
          this,
          [this, done = std::move(done)] {
            m_thread.join();
            m_busy = false;
            done();
          },
          Qt::QueuedConnection);
    });
  } catch (const std::system_error&) {
    return false;  // no thread to be had: the job does not run
  }
  m_busy = true;
  return true;
}

}  // namespace zemra
