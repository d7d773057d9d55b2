#include "ui/CommandRelay.h"

namespace zemra {

CommandRelay::CommandRelay(QObject* context, Handler handler)
    : m_context(context), m_handler(std::move(handler)) {}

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
  // The relay outlives the wake-up: the window detaches it before going, and Qt drops the call
  // together with its context.
  std::weak_ptr<CommandRelay> weak = weak_from_this();
  QMetaObject::invokeMethod(
      m_context,
      [weak] {
        if (auto relay = weak.lock()) relay->RunOne();
      },
      Qt::QueuedConnection);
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
    dropped.swap(m_queue);
  }
}

bool CommandRelay::IsDetached() const {
  std::lock_guard lock(m_mutex);
  return m_context == nullptr;
}

}  // namespace zemra
