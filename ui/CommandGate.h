#pragma once

#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace zemra {

// The user commands that need the instrument link from their start to their end.
enum class LinkCommand { kConnection, kRead, kWrite, kFile, kCommsSettings };

// The window's one rule for its link: a user command owns the link for its whole length, and
// nothing else of the user's runs on it meanwhile; the live poll only runs between commands.
// A command that is given while a poll is under way owns the link at once (the commands that
// would conflict with it are refused from then on) but starts its link work only when that
// poll has ended. A command given while another one owns the link waits behind it.
//
// The window's thread only. The gate never resumes a waiting command inside the call that
// freed the link: `defer` runs the resumption later on the window's thread.
class CommandGate {
 public:
  struct Hooks {
    // After every change of owner, and when the link falls free.
    std::function<void()> changed;
    // Runs `work` later on the window's thread.
    std::function<void(std::function<void()> work)> defer;
  };

  // A command's hold on the link, from when it was granted to when it goes. An empty lease
  // holds nothing.
  class Lease {
   public:
    Lease() = default;
    Lease(Lease&& other) noexcept
        : m_gate(std::exchange(other.m_gate, nullptr)), m_id(other.m_id) {}
    Lease& operator=(Lease&& other) noexcept;
    ~Lease() { Release(); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    bool Holds() const { return m_gate != nullptr; }
    void Release();

   private:
    friend class CommandGate;
    Lease(CommandGate* gate, std::uint64_t id) : m_gate(gate), m_id(id) {}
    CommandGate* m_gate = nullptr;
    std::uint64_t m_id = 0;
  };

  // `co_await gate.Acquire(command)` gives the command its lease once the link is its own.
  // Name the awaiter before awaiting it (GCC 12 and temporaries in co_await expressions).
  class Acquisition {
   public:
    Acquisition(CommandGate& gate, LinkCommand command);
    ~Acquisition();
    Acquisition(const Acquisition&) = delete;
    Acquisition& operator=(const Acquisition&) = delete;

    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> waiting) noexcept;
    Lease await_resume() noexcept;

   private:
    CommandGate& m_gate;
    std::uint64_t m_id;
    bool m_handedOver = false;
  };

  explicit CommandGate(Hooks hooks) : m_hooks(std::move(hooks)) {}
  CommandGate(const CommandGate&) = delete;
  CommandGate& operator=(const CommandGate&) = delete;

  Acquisition Acquire(LinkCommand command) { return Acquisition(*this, command); }

  // A command owns the link or waits for it: the commands that would conflict are refused.
  bool Held() const { return m_owner.has_value() || !m_waiting.empty(); }
  // The command that owns the link now, if any.
  std::optional<LinkCommand> Owner() const;

  // A live poll on its own, for as long as it lives: it starts only while the gate is not held,
  // and a command given meanwhile waits for its end.
  class PollTurn {
   public:
    explicit PollTurn(CommandGate& gate) : m_gate(gate) { ++m_gate.m_polls; }
    ~PollTurn() { m_gate.PollEnds(); }
    PollTurn(const PollTurn&) = delete;
    PollTurn& operator=(const PollTurn&) = delete;

   private:
    CommandGate& m_gate;
  };
  bool PollMayStart() const { return !Held(); }

 private:
  struct Claim {
    std::uint64_t id = 0;
    LinkCommand command = LinkCommand::kRead;
    std::coroutine_handle<> waiting;  // set while its task is suspended
  };

  std::uint64_t Enter(LinkCommand command);
  bool MayRun(std::uint64_t id) const { return m_owner && m_owner->id == id && m_polls == 0; }
  void Suspend(std::uint64_t id, std::coroutine_handle<> waiting);
  void Leave(std::uint64_t id);
  void ResumeOwnerLater();
  void PollEnds();

  Hooks m_hooks;
  std::optional<Claim> m_owner;
  std::deque<Claim> m_waiting;
  int m_polls = 0;
  std::uint64_t m_nextId = 1;
};

}  // namespace zemra
