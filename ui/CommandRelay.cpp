#include "ui/CommandRelay.h"

namespace zemra {

void RelayWaker::RunOne() {
  if (m_relay) m_relay->RunOne();
}

CommandRelay::CommandRelay(QObject* context, Handler handler)
    : m_context(context),
      m_handler(std::move(handler)),
      m_waker(new RelayWaker(context, this)),
      m_wakeTarget(m_waker.data()) {}

CommandRelay::~CommandRelay() {
  // The relay goes on the window's thread (its last owners are the window and what the window
  // owns); a waker still there must not reach it.
  if (m_waker) {
    m_waker->Forget();
    delete m_waker.data();
  }
}

EventPoster CommandRelay::MakePoster() {
  std::weak_ptr<CommandRelay> weak = weak_from_this();
  return [weak](int commandId) {
    if (auto relay = weak.lock()) relay->Post(commandId);
  };
}

void CommandRelay::Post(int commandId) {
  PostWork([this, commandId] {
    if (m_handler) m_handler(commandId);
  });
}

void CommandRelay::PostWork(std::function<void()> work) {
  std::lock_guard lock(m_mutex);
  if (!m_context) return;
  m_queue.push_back(std::move(work));
  if (!m_wakeUpPending) WakeUp();
}

// Under the lock. One wake-up runs one piece of work; while work is queued a wake-up is always
// pending, so a message box opened by one piece (its own event loop) still lets the next run
// beneath it, as window messages are dispatched beneath a modal box.
void CommandRelay::WakeUp() {
  m_wakeUpPending = true;
  // The window detaches the relay before its waker goes, and Qt drops a call still queued for a
  // waker that has gone.
  QMetaObject::invokeMethod(m_wakeTarget, "RunOne", Qt::QueuedConnection);
}

void CommandRelay::RunOne() {
  std::function<void()> work;
  {
    std::lock_guard lock(m_mutex);
    m_wakeUpPending = false;
    if (!m_context || m_queue.empty()) return;
    work = std::move(m_queue.front());
    m_queue.pop_front();
    if (!m_queue.empty()) WakeUp();
  }
  // Outside the lock: the work may post again.
  work();
  if (m_afterEach && !IsDetached()) m_afterEach();
}

void CommandRelay::Detach() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(m_mutex);
    m_context = nullptr;
    m_wakeTarget = nullptr;
    dropped.swap(m_queue);
  }
}

bool CommandRelay::IsDetached() const {
  std::lock_guard lock(m_mutex);
  return m_context == nullptr;
}

}  // namespace zemra
