#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "net/CLWSocket.h"

namespace zemra {

// Carries work from any thread (the Ethernet client's connect thread, the link worker) onto the
// thread of a window: command notifications and the results of link jobs, each run there in the
// order posted, never on the poster's thread. What is handed over passes through the relay's own
// queue under its own lock, so the hand-over is ordered for every tool that checks threads, not
// only inside Qt's event queue. Once the window detaches, whatever is still queued and every late
// post is dropped, so nothing reaches a destroyed window.
class CommandRelay : public std::enable_shared_from_this<CommandRelay> {
 public:
  using Handler = std::function<void(int commandId)>;

  CommandRelay(QObject* context, Handler handler);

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
  void WakeUp();
  void RunOne();

  mutable std::mutex m_mutex;
  QObject* m_context;  // null once detached
  Handler m_handler;
  std::function<void()> m_afterEach;  // the window's thread only
  std::deque<std::function<void()>> m_queue;
  bool m_wakeUpPending = false;
};

}  // namespace zemra
