#include <condition_variable>
#include <mutex>

#include "gateway/PollWorker.h"

namespace zemra::gateway {

namespace {

// The client's own connect is bounded by its 10 s send time-out; this is only a backstop.
constexpr std::chrono::seconds kConnectWait{15};
constexpr std::chrono::milliseconds kEventCheck{50};

// One Ethernet unit over a connection of its own, polled side by side with the others.
class EthernetWorker final : public PollWorker {
 public:
  EthernetWorker(PollScheduler& scheduler, ScheduledUnit unit)
      : scheduler_(scheduler), unit_(std::move(unit)) {
    link_ = std::make_unique<CQRVSerialPort>([this](int) { Posted(); });
    unit_.poller = std::make_unique<UnitPoller>(*link_);
  }

  void Run() override {
    const auto& count = scheduler_.Plan().pollsPerUnit;
    unit_.due = std::chrono::steady_clock::now();
    while (!count || unit_.polls < *count) {
      if (!scheduler_.SleepUntil(unit_.due)) break;
      const SteadyTime started = std::chrono::steady_clock::now();
      if (unit_.online || Reach()) PollOnce(scheduler_, unit_, *link_);
      const SteadyTime ended = std::chrono::steady_clock::now();
      ++unit_.polls;
      unit_.due = ended + scheduler_.Plan().period;
      scheduler_.Tell([&](PollListener& l) { l.OnPollDone(unit_.index, started, ended); });
    }
    scheduler_.WorkerFinished();
  }

 private:
  void Posted() {
    {
      std::lock_guard lock(mutex_);
      posted_ = true;
    }
    changed_.notify_all();
  }

  // Connects (again) and asks who the unit is.
  bool Reach() {
    {
      std::lock_guard lock(mutex_);
      posted_ = false;
    }
    Ignore(link_->Open(1, 0, 0, true, unit_.location.ipAddress));
    if (!WaitConnected()) {
      GoOffline(scheduler_, unit_, LinkResult::kIoFailed, "cannot be connected to");
      return false;
    }
    if (Introduce(scheduler_, unit_, *link_)) return true;
    Ignore(link_->Close());  // connected anew at the next try
    return false;
  }

  bool WaitConnected() {
    const auto deadline = std::chrono::steady_clock::now() + kConnectWait;
    while (!scheduler_.Stopping() && std::chrono::steady_clock::now() < deadline) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kEventCheck, [this] { return posted_; });
        posted_ = false;
      }
      const int event = link_->EthernetClient()->TakeEvent();
      if (event == kEventConnected) return true;
      if (event == kEventConnectFailed) return false;
    }
    return false;
  }

  PollScheduler& scheduler_;
  ScheduledUnit unit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool posted_ = false;
  // Last: the client's connect thread posts to this worker until the link is gone.
  std::unique_ptr<CQRVSerialPort> link_;
};

}  // namespace

std::unique_ptr<PollWorker> MakeEthernetWorker(PollScheduler& scheduler, ScheduledUnit unit) {
  return std::make_unique<EthernetWorker>(scheduler, std::move(unit));
}

}  // namespace zemra::gateway
