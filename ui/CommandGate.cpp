/*
 * Keeps one owning claim and a first-in, first-out queue of waiting claims, each tagged with a
 * fresh id. Acquire enters a claim: it becomes owner if the link is free, otherwise it queues. The
 * awaiter suspends unless its claim may run, storing its handle on that claim. When the owner
 * leaves, the front waiter is promoted; both that promotion and the end of the last poll schedule
 * the stored handle through `defer`, which checks the id again before resuming.
 */
#include "ui/CommandGate.h"

#include <algorithm>

namespace zemra {

// Releases this lease's own hold before taking the other's. The self check stops a self-move from
// leaving the gate while still keeping the id.
CommandGate::Lease& CommandGate::Lease::operator=(Lease&& other) noexcept {
  if (this != &other) {
    Release();
    m_gate = std::exchange(other.m_gate, nullptr);
    m_id = other.m_id;
  }
  return *this;
}

// The gate is exchanged to null before Leave, so a second Release, or the destructor after one,
// does nothing.
void CommandGate::Lease::Release() {
  if (CommandGate* gate = std::exchange(m_gate, nullptr)) gate->Leave(m_id);
}

// Entering in the constructor means the claim already exists, as owner or queued, when await_ready
// is asked.
CommandGate::Acquisition::Acquisition(CommandGate& gate, LinkCommand command)
    : m_gate(gate), m_id(gate.Enter(command)) {}

CommandGate::Acquisition::~Acquisition() {
  // A task destroyed while it waited (the window going) gives up its place or its hold.
  if (!m_handedOver) m_gate.Leave(m_id);
}

bool CommandGate::Acquisition::await_ready() const noexcept {
  return m_gate.MayRun(m_id);
}

void CommandGate::Acquisition::await_suspend(std::coroutine_handle<> waiting) noexcept {
  m_gate.Suspend(m_id, waiting);
}

CommandGate::Lease CommandGate::Acquisition::await_resume() noexcept {
  // From here the lease, not the awaiter, must leave the gate.
  m_handedOver = true;
  return Lease(&m_gate, m_id);
}

std::optional<LinkCommand> CommandGate::Owner() const {
  if (!m_owner) return std::nullopt;
  return m_owner->command;
}

std::uint64_t CommandGate::Enter(LinkCommand command) {
  // Ids start at 1 and only grow, so a stale id never matches a later owner.
  const std::uint64_t id = m_nextId++;
  if (m_owner) {
    m_waiting.push_back({id, command, {}});
  } else {
    m_owner = Claim{id, command, {}};
  }
  if (m_hooks.changed) m_hooks.changed();
  return id;
}

void CommandGate::Suspend(std::uint64_t id, std::coroutine_handle<> waiting) {
  if (m_owner && m_owner->id == id) {
    m_owner->waiting = waiting;
    return;
  }
  for (Claim& claim : m_waiting)
    if (claim.id == id) claim.waiting = waiting;
}

void CommandGate::Leave(std::uint64_t id) {
  if (!m_owner || m_owner->id != id) {
    std::erase_if(m_waiting, [id](const Claim& claim) { return claim.id == id; });
    if (m_hooks.changed) m_hooks.changed();
    return;
  }
  m_owner.reset();
  // Promotion is strictly first in, first out.
  if (!m_waiting.empty()) {
    m_owner = m_waiting.front();
    m_waiting.pop_front();
    ResumeOwnerLater();
  }
  if (m_hooks.changed) m_hooks.changed();
}

// Example: two polls are live and a command enters and suspends. The first end leaves one poll, so
// nothing resumes. The second leaves zero, so the owner is scheduled.
void CommandGate::PollEnds() {
  if (m_polls > 0) --m_polls;
  if (m_polls == 0) ResumeOwnerLater();
}

void CommandGate::ResumeOwnerLater() {
  if (!m_owner || !m_owner->waiting || !m_hooks.defer) return;
  // By id, not by handle: the owner may be gone (or another) by the time this runs.
  m_hooks.defer([this, id = m_owner->id] {
    // Rechecked because a poll may have started, or the owner may have left or changed, before
    // this ran.
    if (!MayRun(id) || !m_owner->waiting) return;
    std::exchange(m_owner->waiting, {}).resume();
  });
}

}  // namespace zemra
