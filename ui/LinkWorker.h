#pragma once

#include <condition_variable>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "link/CQRVSerialPort.h"
#include "link/LinkObserver.h"
#include "ui/WindowTask.h"

namespace zemra {

class CommandRelay;
class LinkWorker;

// The link's three error fields, copied on the worker's thread with a job's result, so the
// window never reads them across threads.
struct LinkErrors {
  int lastMessage = 0;
  int replyMessage = 0;
  std::string systemText;

  static LinkErrors Of(const CQRVSerialPort& link);
};

// A chain of link jobs that belong together (a connection's completion, a read with its panel
// steps): while a chain is open, the worker runs no job that is not part of it, so the unit sees
// the frames in the same order as if the window had made every call itself. A chain opens when
// its first job is due and ends when the last reference to it goes.
class LinkChain {
 public:
  ~LinkChain();
  LinkChain(const LinkChain&) = delete;
  LinkChain& operator=(const LinkChain&) = delete;

 private:
  friend class LinkWorker;
  LinkChain(LinkWorker& worker, std::uint64_t id) : m_worker(worker), m_id(id) {}
  LinkWorker& m_worker;
  std::uint64_t m_id;
};
using Chain = std::shared_ptr<LinkChain>;

// Progress of the job that runs, for the window's status line: exchanges done of the number the
// job expects (0: not counted).
struct JobProgress {
  std::string what;
  int done = 0;
  int expected = 0;
};

// One thread that owns the instrument link (and through it the Ethernet client) and runs link
// jobs one at a time, in the order queued, chains kept together. Each job's result comes back to
// the window's thread through the command relay. Stopping lets the running job end after its
// current exchange; the link is closed on the worker's thread before it ends.
class LinkWorker {
 public:
  using Work = std::function<void(CQRVSerialPort&)>;
  using Done = std::function<void()>;
  using ProgressSink = std::function<void(const JobProgress&)>;

  LinkWorker(std::unique_ptr<CQRVSerialPort> link, std::shared_ptr<CommandRelay> relay);
  ~LinkWorker();
  LinkWorker(const LinkWorker&) = delete;
  LinkWorker& operator=(const LinkWorker&) = delete;

  // Called on the window's thread whenever the running job's progress changes, and with an empty
  // `what` when the worker falls idle.
  void SetProgressSink(ProgressSink sink) { m_progressSink = std::move(sink); }

  Chain BeginChain();
  // Queues `work` (run on the worker with the link), then `done` on the window's thread. With a
  // chain, the job is part of it. `what` names the job in the status line; `expected` is the
  // number of exchanges it will make, when it is worth showing.
  void Queue(const Chain& chain, std::string what, int expected, Work work, Done done);

  // Awaitable form for window tasks: `co_await worker.Run(chain, what, expected, job)` runs
  // job(link) on the worker and resumes the task with its result on the window's thread; when
  // the connection ends first, the await throws ConnectionClosed instead. The chain and the job
  // are taken by reference to named objects (a local lambda, a function): GCC 12 destroys
  // temporaries made inside a co_await expression twice, so the signature refuses them.
  template <class R>
  struct Awaiter;
  template <class F>
  auto Run(const Chain& chain, const char* what, int expected, F& job) {
    using R = decltype(job(std::declval<CQRVSerialPort&>()));
    return Awaiter<R>{*this, chain, what, expected, std::function<R(CQRVSerialPort&)>(job)};
  }

  // On the window's thread, when the window drops its connection (a loss, new settings): no job
  // queued until now reaches the link, and the results of those queued or running come back as
  // ConnectionClosed. Jobs queued from here on belong to the next connection.
  void EndConnection();

  // Lets the running job end after its current exchange and refuses every later exchange; the
  // worker then closes the link and ends. Jobs not started never run.
  void RequestStop();
  // RequestStop, then waits for the worker's end.
  void Stop();
  bool IsIdle() const;

 private:
  friend class LinkChain;
  // Runs on the window's thread with the job's result: `current` is false when the connection
  // the job was queued for has ended since.
  using Finish = std::function<void(bool current)>;
  struct Job {
    std::uint64_t chain = 0;
    std::string what;
    int expected = 0;
    Work work;
    std::function<void()> done;
  };
  class Observer;

  void QueueJob(const Chain& chain, std::string what, int expected, Work work, Finish finish);
  void EndChain(std::uint64_t id);
  void Run();
  std::optional<Job> NextJob(std::unique_lock<std::mutex>& lock);
  void Report(JobProgress progress);

  std::unique_ptr<CQRVSerialPort> m_link;
  std::shared_ptr<CommandRelay> m_relay;
  std::unique_ptr<Observer> m_observer;
  ProgressSink m_progressSink;
  std::uint64_t m_connection = 0;  // the window's thread only

  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Job> m_queue;  // in the order queued
  std::uint64_t m_nextChain = 1;
  // The chain that holds the worker, 0 when none does; a chain takes the worker when the first
  // job queued for it is the oldest job waiting, and keeps it until it ends.
  std::uint64_t m_activeChain = 0;
  bool m_running = false;  // a job is under way
  bool m_stop = false;
  std::thread m_thread;
};

template <class R>
struct LinkWorker::Awaiter {
  LinkWorker& worker;
  Chain chain;
  const char* what;
  int expected;
  std::function<R(CQRVSerialPort&)> work;
  std::shared_ptr<std::optional<R>> result = std::make_shared<std::optional<R>>();
  bool closed = false;

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) {
    worker.QueueJob(
        chain, what, expected,
        [work = std::move(work), slot = result](CQRVSerialPort& link) { *slot = work(link); },
        // The relay runs this only while the window lives; the task is destroyed with the
        // window otherwise, and never resumed.
        [this, waiting](bool current) {
          closed = !current;
          waiting.resume();
        });
  }
  R await_resume() {
    if (closed || !*result) throw ConnectionClosed();
    return std::move(**result);
  }
};

}  // namespace zemra
