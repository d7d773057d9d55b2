// The window's rule for its link, alone: one command at a time, the poll finished first, a
// waiting command that goes gives up its place; and the window tasks that carry the commands,
// each kind awaited as the window awaits it, ending early when their connection closes.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/CommandGate.h"
#include "ui/WindowTask.h"

namespace zemra {
namespace {

// A gate whose deferred work runs only when the test says so, as the window's event loop would.
struct GateRig {
  std::deque<std::function<void()>> later;
  int changes = 0;
  CommandGate gate{CommandGate::Hooks{
      [this] { ++changes; }, [this](std::function<void()> work) { later.push_back(work); }}};
  TaskScope tasks;

  void RunDeferred() {
    while (!later.empty()) {
      auto work = std::move(later.front());
      later.pop_front();
      work();
    }
  }
};

// A command that notes when it starts and ends, and holds the link until `release` is set.
Task<> Command(CommandGate& gate, LinkCommand kind, std::string name,
               std::vector<std::string>& log) {
  CommandGate::Acquisition acquire = gate.Acquire(kind);
  const CommandGate::Lease lease = co_await acquire;
  log.push_back(name + " runs");
}

TEST(CommandGate, aCommandGivenDuringAPollOwnsTheLinkAtOnceAndRunsWhenThePollHasEnded) {
  GateRig rig;
  std::vector<std::string> log;
  auto poll = std::make_unique<CommandGate::PollTurn>(rig.gate);
  rig.tasks.Start(Command(rig.gate, LinkCommand::kRead, "read", log));
  EXPECT_TRUE(rig.gate.Held()) << "the conflicting commands are off while the read waits";
  EXPECT_EQ(rig.gate.Owner(), LinkCommand::kRead);
  EXPECT_FALSE(rig.gate.PollMayStart());
  rig.RunDeferred();
  EXPECT_TRUE(log.empty()) << "the read ran beneath the poll";
  poll.reset();
  EXPECT_TRUE(log.empty()) << "resumed inside the poll's end rather than after it";
  rig.RunDeferred();
  EXPECT_EQ(log, std::vector<std::string>{"read runs"});
  EXPECT_FALSE(rig.gate.Held());
  EXPECT_TRUE(rig.tasks.Idle());
}

// A command that holds its lease across a wait of its own.
struct Suspended {
  std::coroutine_handle<> handle;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) noexcept { handle = h; }
  void await_resume() const noexcept {}
};

Task<> HoldingCommand(CommandGate& gate, LinkCommand kind, std::string name,
                      std::vector<std::string>& log, Suspended& wait) {
  CommandGate::Acquisition acquire = gate.Acquire(kind);
  const CommandGate::Lease lease = co_await acquire;
  log.push_back(name + " starts");
  co_await wait;
  log.push_back(name + " ends");
}

TEST(CommandGate, commandsRunOneAtATimeInTheOrderGivenAndAGoneWaiterGivesUpItsPlace) {
  GateRig rig;
  std::vector<std::string> log;
  Suspended first, second, third;
  rig.tasks.Start(HoldingCommand(rig.gate, LinkCommand::kConnection, "connection", log, first));
  rig.tasks.Start(HoldingCommand(rig.gate, LinkCommand::kWrite, "write", log, second));
  {
    // Given and gone before its turn (the window destroyed the task): no place, no hold.
    TaskScope gone;
    gone.Start(Command(rig.gate, LinkCommand::kFile, "gone", log));
  }
  rig.tasks.Start(HoldingCommand(rig.gate, LinkCommand::kRead, "read", log, third));
  rig.RunDeferred();
  EXPECT_EQ(log, std::vector<std::string>{"connection starts"});
  EXPECT_EQ(rig.gate.Owner(), LinkCommand::kConnection);

  first.handle.resume();
  rig.RunDeferred();
  EXPECT_EQ(rig.gate.Owner(), LinkCommand::kWrite);
  second.handle.resume();
  rig.RunDeferred();
  third.handle.resume();
  rig.RunDeferred();
  EXPECT_EQ(log, (std::vector<std::string>{"connection starts", "connection ends", "write starts",
                                           "write ends", "read starts", "read ends"}));
  EXPECT_FALSE(rig.gate.Held());
  EXPECT_TRUE(rig.gate.PollMayStart());
}

TEST(CommandGate, aCommandDestroyedWhileItOwnsTheLinkReleasesIt) {
  GateRig rig;
  std::vector<std::string> log;
  Suspended wait;
  {
    TaskScope scope;
    scope.Start(HoldingCommand(rig.gate, LinkCommand::kWrite, "write", log, wait));
    EXPECT_EQ(rig.gate.Owner(), LinkCommand::kWrite);
  }
  EXPECT_FALSE(rig.gate.Held());
}

// --- The window's tasks, each kind as the window awaits it ---

// Counts its live copies; a copy destroyed twice drives the count below zero.
struct Counted {
  static inline int live = 0;
  static inline int lowest = 0;
  std::string text;
  explicit Counted(std::string t) : text(std::move(t)) { ++live; }
  Counted(const Counted& other) : text(other.text) { ++live; }
  Counted(Counted&& other) noexcept : text(std::move(other.text)) { ++live; }
  ~Counted() {
    --live;
    lowest = std::min(lowest, live);
  }
};
using SharedCounted = std::shared_ptr<Counted>;

// What a link job stands for here: resumed later by the test, or closed.
struct Job {
  std::coroutine_handle<> handle;
  bool closed = false;
};
struct JobAwait {
  Job& job;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) noexcept { job.handle = h; }
  int await_resume() const {
    if (job.closed) throw ConnectionClosed();
    return 7;
  }
};

Task<int> ValueTask(SharedCounted chain, Counted path, Job& job) {
  JobAwait await{job};
  const int value = co_await await;
  co_return value + static_cast<int>(path.text.size()) + (chain ? 1 : 0);
}

Task<bool> BoolTask(SharedCounted chain, Job& job) {
  Task<int> inner = ValueTask(chain, Counted("abc"), job);
  co_return co_await inner == 11;
}

Task<> VoidTask(SharedCounted chain, Job& job, std::vector<std::string>& log) {
  Task<bool> inner = BoolTask(std::move(chain), job);
  const bool ok = co_await inner;
  log.push_back(ok ? "done" : "wrong value");
}

Task<> ReportingTask(SharedCounted chain, Job& job, std::vector<std::string>& log) {
  try {
    Task<bool> inner = BoolTask(std::move(chain), job);
    static_cast<void>(co_await inner);
    log.push_back("value");
  } catch (const ConnectionClosed&) {
    log.push_back("closed");
  }
}

TEST(WindowTasks, eachKindOfTaskPassesItsValueAndDestroysItsArgumentsOnce) {
  Counted::live = Counted::lowest = 0;
  std::vector<std::string> log;
  {
    TaskScope scope;
    Job job;
    auto chain = std::make_shared<Counted>("chain");
    scope.Start(VoidTask(chain, job, log));
    chain.reset();
    ASSERT_TRUE(job.handle);
    job.handle.resume();
    EXPECT_TRUE(scope.Idle());
  }
  EXPECT_EQ(log, std::vector<std::string>{"done"});
  EXPECT_EQ(Counted::live, 0);
  EXPECT_EQ(Counted::lowest, 0) << "an argument was destroyed twice";
}

TEST(WindowTasks, aClosedConnectionEndsTheWholeTaskQuietlyOrWhereItIsCaught) {
  struct Case {
    bool caught;
    std::vector<std::string> log;
  };
  for (const Case& c : {Case{false, {}}, Case{true, {"closed"}}}) {
    Counted::live = Counted::lowest = 0;
    std::vector<std::string> log;
    {
      TaskScope scope;
      Job job;
      auto chain = std::make_shared<Counted>("chain");
      if (c.caught) {
        scope.Start(ReportingTask(chain, job, log));
      } else {
        scope.Start(VoidTask(chain, job, log));
      }
      chain.reset();
      job.closed = true;
      job.handle.resume();
      EXPECT_TRUE(scope.Idle()) << c.caught;
    }
    EXPECT_EQ(log, c.log) << c.caught;
    EXPECT_EQ(Counted::live, 0) << c.caught;
    EXPECT_EQ(Counted::lowest, 0) << c.caught;
  }
}

}  // namespace
}  // namespace zemra
