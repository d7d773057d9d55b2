/*
 * Queues transfers under a mutex in OnTransfer and hands them all over in Take. m_readyPosted lets
 * only the first transfer after a Take post m_ready, and Take clears it so the next transfer posts
 * again.
 */
#include "ui/TrafficFeed.h"

#include "ui/CommandRelay.h"

namespace zemra {

TrafficFeed::TrafficFeed(std::shared_ptr<CommandRelay> relay, std::function<void()> ready)
    : m_relay(relay), m_ready(std::move(ready)) {}

void TrafficFeed::OnTransfer(const TrafficEntry& entry) {
  bool post = false;
  {
    std::lock_guard lock(m_mutex);
    m_pending.push_back(entry);
    if (m_pending.size() > kPendingLimit) {
      m_pending.pop_front();
      ++m_dropped;
    }
    post = !m_readyPosted;
    m_readyPosted = true;
  }
  if (!post) return;
  // Posted outside the lock. Once the relay is gone nothing is posted, yet the flag stays set.
  if (auto relay = m_relay.lock()) relay->PostWork(m_ready);
}

TrafficFeed::Batch TrafficFeed::Take() {
  Batch batch;
  std::lock_guard lock(m_mutex);
  batch.entries.assign(std::make_move_iterator(m_pending.begin()),
                       std::make_move_iterator(m_pending.end()));
  m_pending.clear();
  batch.dropped = m_dropped;
  m_dropped = 0;
  m_readyPosted = false;
  return batch;
}

}  // namespace zemra
