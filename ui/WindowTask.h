#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

namespace zemra {

class TaskScope;

// Thrown out of a `co_await` of link work whose connection was closed before its result came
// back: the task ends there, and every task that awaits it ends with it, their locals released
// on the way (their busy marks, their hold on the link). A task started by a TaskScope ends
// quietly; a task that must report what it could not do catches it around the await.
struct ConnectionClosed : std::runtime_error {
  ConnectionClosed() : std::runtime_error("the connection was closed") {}
};

namespace detail {

// What every window task's promise holds: who waits for it, or the scope that owns it when it
// was started on its own, and what ended it early.
struct TaskPromiseBase {
  std::coroutine_handle<> continuation;
  TaskScope* scope = nullptr;
  std::exception_ptr error;

  std::suspend_always initial_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { error = std::current_exception(); }
  void RethrowError() const {
    if (error) std::rethrow_exception(error);
  }
};

void FinishDetached(TaskScope* scope, std::coroutine_handle<> handle) noexcept;

// A task that nobody awaits may end early only because its connection closed; anything else
// that escaped it is a fault that must not pass unseen.
inline void EndQuietly(const std::exception_ptr& error) noexcept {
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const ConnectionClosed&) {
  } catch (...) {
    std::terminate();
  }
}

template <class Promise>
struct FinalAwaiter {
  bool await_ready() noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> handle) noexcept {
    TaskPromiseBase& promise = handle.promise();
    if (promise.continuation) return promise.continuation;
    EndQuietly(promise.error);
    if (promise.scope) FinishDetached(promise.scope, handle);
    return std::noop_coroutine();
  }
  void await_resume() noexcept {}
};

}  // namespace detail

// A piece of the window's work that waits for link jobs without blocking the window's thread:
// a coroutine that runs on the window's thread, step by step as the synchronous design has its
// steps, and suspends at every `co_await` of a link job until the job's result is back. A task
// starts when it is awaited by another task or when a TaskScope starts it; it never runs on
// another thread.
template <class T = void>
class [[nodiscard]] Task {
 public:
  struct promise_type : detail::TaskPromiseBase {
    std::optional<T> value;
    Task get_return_object() {
      return Task(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    detail::FinalAwaiter<promise_type> final_suspend() noexcept { return {}; }
    void return_value(T result) { value = std::move(result); }
  };

  Task(Task&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
  Task& operator=(Task&&) = delete;
  ~Task() {
    if (m_handle) m_handle.destroy();
  }

  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> waiting) noexcept {
    m_handle.promise().continuation = waiting;
    return m_handle;
  }
  T await_resume() {
    m_handle.promise().RethrowError();
    return std::move(*m_handle.promise().value);
  }

 private:
  friend class TaskScope;
  explicit Task(std::coroutine_handle<promise_type> handle) : m_handle(handle) {}
  std::coroutine_handle<promise_type> Release() { return std::exchange(m_handle, {}); }

  std::coroutine_handle<promise_type> m_handle;
};

template <>
class [[nodiscard]] Task<void> {
 public:
  struct promise_type : detail::TaskPromiseBase {
    Task get_return_object() {
      return Task(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    detail::FinalAwaiter<promise_type> final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
  };

  Task(Task&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
  Task& operator=(Task&&) = delete;
  ~Task() {
    if (m_handle) m_handle.destroy();
  }

  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> waiting) noexcept {
    m_handle.promise().continuation = waiting;
    return m_handle;
  }
  void await_resume() { m_handle.promise().RethrowError(); }

 private:
  friend class TaskScope;
  explicit Task(std::coroutine_handle<promise_type> handle) : m_handle(handle) {}
  std::coroutine_handle<promise_type> Release() { return std::exchange(m_handle, {}); }

  std::coroutine_handle<promise_type> m_handle;
};

// Owns the tasks the window starts on their own (a timer's poll, a command): each runs at once
// up to its first wait and is destroyed when it ends. A task still waiting when the scope goes
// (the window is going, its link worker stopped) is destroyed with it, so it never runs again.
class TaskScope {
 public:
  TaskScope() = default;
  TaskScope(const TaskScope&) = delete;
  TaskScope& operator=(const TaskScope&) = delete;
  ~TaskScope() { DestroyAll(); }

  template <class T>
  void Start(Task<T> task) {
    auto handle = task.Release();
    handle.promise().scope = this;
    m_running.insert(handle);
    handle.resume();
  }

  // Destroys every task still waiting; none of them runs again.
  void DestroyAll() {
    auto running = std::move(m_running);
    m_running.clear();
    for (std::coroutine_handle<> handle : running) handle.destroy();
  }

  bool Idle() const { return m_running.empty(); }

 private:
  friend void detail::FinishDetached(TaskScope*, std::coroutine_handle<>) noexcept;
  std::set<std::coroutine_handle<>> m_running;
};

namespace detail {

inline void FinishDetached(TaskScope* scope, std::coroutine_handle<> handle) noexcept {
  // Called at the task's final suspension point, where destroying its frame is allowed.
  if (scope->m_running.erase(handle) > 0) handle.destroy();
}

}  // namespace detail

}  // namespace zemra
