#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "link/TrafficObserver.h"

namespace zemra {

class CommandRelay;

// Carries the link's transfers from the worker's thread to the window's: each transfer is queued
// here, and the first one of a batch asks the relay to run `ready` on the window's thread, which
// takes the whole batch at once. A burst costs one hand-over, not one per frame, and at most
// kPendingLimit transfers wait: beyond it the oldest waiting go, and are counted.
class TrafficFeed final : public TrafficObserver {
 public:
  static constexpr std::size_t kPendingLimit = 5000;

  TrafficFeed(std::shared_ptr<CommandRelay> relay, std::function<void()> ready);

  void OnTransfer(const TrafficEntry& entry) override;

  struct Batch {
    std::vector<TrafficEntry> entries;
    std::size_t dropped = 0;  // transfers that went before they could be taken
  };
  // On the window's thread: everything that waits.
  Batch Take();

 private:
  std::weak_ptr<CommandRelay> m_relay;
  std::function<void()> m_ready;
  std::mutex m_mutex;
  std::deque<TrafficEntry> m_pending;
  std::size_t m_dropped = 0;
  bool m_readyPosted = false;
};

}  // namespace zemra
