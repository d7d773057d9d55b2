#include "ui/LinkWorker.h"

#include <atomic>

#include "ui/CommandRelay.h"

namespace zemra {

LinkErrors LinkErrors::Of(const CQRVSerialPort& link) {
  return {link.LastErrorMessage(), link.ReplyErrorMessage(), link.SystemErrorText()};
}

LinkChain::~LinkChain() {
  m_worker.EndChain(m_id);
}

// Counts the running job's exchanges for the status line and carries the stop request to the
// link, which asks before every exchange.
class LinkWorker::Observer final : public LinkObserver {
 public:
  explicit Observer(LinkWorker& worker) : m_worker(worker) {}

  void Begin(const std::string& what, int expected) {
    m_progress = {what, 0, expected};
    m_worker.Report(m_progress);
  }
  void ExchangeDone() override {
    ++m_progress.done;
    if (m_progress.expected > 0) m_worker.Report(m_progress);
  }
  bool StopRequested() const override { return m_stop.load(); }
  void RequestStop() { m_stop = true; }

 private:
  LinkWorker& m_worker;
  JobProgress m_progress;  // the worker's thread only
  std::atomic<bool> m_stop{false};
};

LinkWorker::LinkWorker(std::unique_ptr<CQRVSerialPort> link, std::shared_ptr<CommandRelay> relay)
    : m_link(std::move(link)),
      m_relay(std::move(relay)),
      m_observer(std::make_unique<Observer>(*this)) {
  m_link->SetObserver(m_observer.get());
  m_thread = std::thread([this] { Run(); });
}

LinkWorker::~LinkWorker() {
  Stop();
}

Chain LinkWorker::BeginChain() {
  std::lock_guard lock(m_mutex);
  return Chain(new LinkChain(*this, m_nextChain++));
}

void LinkWorker::EndChain(std::uint64_t id) {
  std::lock_guard lock(m_mutex);
  if (m_activeChain == id) {
    m_activeChain = 0;
    m_wake.notify_all();
  }
}

void LinkWorker::Queue(const Chain& chain, std::string what, int expected, Work work, Done done) {
  QueueJob(chain, std::move(what), expected, std::move(work), [done = std::move(done)](bool) {
    if (done) done();
  });
}

void LinkWorker::QueueJob(const Chain& chain, std::string what, int expected, Work work,
                          Finish finish) {
  const std::uint64_t connection = m_connection;
  std::lock_guard lock(m_mutex);
  if (m_stop) return;
  // The chain lives until its job's result has been handled on the window's thread: a chain
  // whose last job is done ends only after the window has taken that job's result.
  m_queue.push_back(Job{chain ? chain->m_id : 0, std::move(what), expected, std::move(work),
                        [this, connection, chain, finish = std::move(finish)] {
                          if (finish) finish(connection == m_connection);
                        }});
  m_wake.notify_all();
}

void LinkWorker::EndConnection() {
  ++m_connection;
  std::deque<Job> dropped;
  {
    std::lock_guard lock(m_mutex);
    dropped.swap(m_queue);
  }
  // Their ends go the way results go, behind the result of the job that may still run, and
  // tell their tasks that the connection is gone.
  for (Job& job : dropped) m_relay->PostWork(std::move(job.done));
}

void LinkWorker::RequestStop() {
  std::lock_guard lock(m_mutex);
  m_stop = true;
  m_observer->RequestStop();
  m_wake.notify_all();
}

void LinkWorker::Stop() {
  RequestStop();
  if (m_thread.joinable()) m_thread.join();
}

bool LinkWorker::IsIdle() const {
  std::lock_guard lock(m_mutex);
  return !m_running && m_queue.empty();
}

std::optional<LinkWorker::Job> LinkWorker::NextJob(std::unique_lock<std::mutex>& lock) {
  for (;;) {
    if (m_stop) return std::nullopt;
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
      // A chain that holds the worker lets only its own jobs pass; otherwise the oldest job
      // runs, and a chained one takes the worker for its chain.
      if (m_activeChain != 0 && it->chain != m_activeChain) continue;
      Job job = std::move(*it);
      m_queue.erase(it);
      if (job.chain != 0) m_activeChain = job.chain;
      return job;
    }
    m_wake.wait(lock);
  }
}

void LinkWorker::Run() {
  std::unique_lock lock(m_mutex);
  while (std::optional<Job> job = NextJob(lock)) {
    m_running = true;
    lock.unlock();
    m_observer->Begin(job->what, job->expected);
    job->work(*m_link);
    // The result and the job's end go to the window's thread in the order they happened; the
    // chain the job holds is released there, not here.
    m_relay->PostWork(std::move(job->done));
    job.reset();
    lock.lock();
    m_running = false;
    if (m_queue.empty()) {
      lock.unlock();
      Report({});
      lock.lock();
    }
  }
  std::deque<Job> dropped;
  dropped.swap(m_queue);
  lock.unlock();
  // Never started: their chains end here, without their results.
  dropped.clear();
  Ignore(m_link->Close());
}

void LinkWorker::Report(JobProgress progress) {
  if (!m_progressSink) return;
  m_relay->PostWork([this, progress = std::move(progress)] {
    if (m_progressSink) m_progressSink(progress);
  });
}

}  // namespace zemra
