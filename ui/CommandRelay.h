#pragma once

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "net/CLWSocket.h"

namespace zemra {

class CommandRelay;

// Lives on the window's thread and runs the relay's queued work there. A wake-up is a queued
// call by name: it carries no data of the poster's, so everything handed from one thread to the
// other passes through the relay's own lock, where ThreadSanitizer sees it.
class RelayWaker : public QObject {
  Q_OBJECT

 public:
  RelayWaker(QObject* parent, CommandRelay* relay) : QObject(parent), m_relay(relay) {}
  void Forget() { m_relay = nullptr; }

 public slots:
  void RunOne();

 private:
  CommandRelay* m_relay;  // the window's thread only; null once the relay has gone
};

// Carries work from any thread (the Ethernet client's connect thread, the link worker) onto the
// thread of a window: command notifications and the results of link jobs, each run there in the
// order posted, never on the poster's thread. What is handed over passes through the relay's own
// queue under its own lock, so the hand-over is ordered for every tool that checks threads, not
// only inside Qt's event queue. Once the window detaches, whatever is still queued and every late
// post is dropped, so nothing reaches a destroyed window.
class CommandRelay : public std::enable_shared_from_this<CommandRelay> {
 public:
  using Handler = std::function<void(int commandId)>;

  // Made on the thread of `context`, which outlives it or detaches it first.
  CommandRelay(QObject* context, Handler handler);
  ~CommandRelay();
  CommandRelay(const CommandRelay&) = delete;
  CommandRelay& operator=(const CommandRelay&) = delete;

  // A poster for the link's Ethernet client. It holds the relay weakly: a connect thread that
  // outlives the window finds nothing to post to.
  EventPoster MakePoster();
  // Queues command `commandId` for the window's handler.
  void Post(int commandId);
  // Queues `work` to run on the window's thread.
  void PostWork(std::function<void()> work);
  // Runs on the window's thread after every piece of posted work, as the window's idle update
  // runs after every message.
  void SetAfterEach(std::function<void()> hook) { m_afterEach = std::move(hook); }
  void Detach();
  bool IsDetached() const;

 private:
  friend class RelayWaker;
  void WakeUp();
  void RunOne();

  mutable std::mutex m_mutex;
  QObject* m_context;  // null once detached
  Handler m_handler;
  QPointer<RelayWaker> m_waker;       // the window's thread only
  RelayWaker* m_wakeTarget;           // under the lock; null once detached
  std::function<void()> m_afterEach;  // the window's thread only
  std::deque<std::function<void()>> m_queue;
  bool m_wakeUpPending = false;
};

}  // namespace zemra
