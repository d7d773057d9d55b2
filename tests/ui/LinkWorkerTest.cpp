// The link worker: jobs in the order queued, chains kept together, results on the window's
// thread, a stop that ends after the current exchange; and the window that stays live while
// the protocol waits.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QObject>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "WindowRig.h"
#include "sim/Simulator.h"
#include "support/FakeClock.h"
#include "support/ScriptedSerialBackend.h"
#include "support/UnansweringPeer.h"
#include "ui/CommandRelay.h"
#include "ui/LinkWorker.h"
#include "ui/WindowTask.h"

namespace zemra {
namespace {

// Resolves every port number to one fixed path, which the scripted backend accepts.
class AnyPort final : public PortResolver {
 public:
  std::string DevicePath(unsigned) override { return "/dev/scripted"; }
};

// A worker over a scripted serial line with a fake clock, and a window-side object to post to.
struct WorkerRig {
  // Declared before worker, so the clock, the window object and the relay outlive the worker,
  // which is destroyed first.
  test::FakeClock clock;
  // Points into the backend owned by the worker's link. It is read after Stop to inspect the calls
  // the link made.
  test::ScriptedSerialBackend* line = nullptr;
  // A plain QObject on the test thread; the relay posts results to it, so completions run on this
  // thread.
  QObject window;
  std::shared_ptr<CommandRelay> relay = std::make_shared<CommandRelay>(&window, nullptr);
  std::unique_ptr<LinkWorker> worker;

  // The link is built over the fake clock, the scripted backend and AnyPort, then handed with the
  // relay to the worker.
  WorkerRig() {
    auto backend = std::make_unique<test::ScriptedSerialBackend>();
    line = backend.get();
    auto link = std::make_unique<CQRVSerialPort>(EventPoster{}, clock, std::move(backend),
                                                 std::make_shared<AnyPort>(), TrafficLog(""));
    worker = std::make_unique<LinkWorker>(std::move(link), relay);
  }
};

TEST(LinkWorker, runsJobsInTheOrderQueuedAndHandsResultsToTheWindowsThread) {
  WorkerRig rig;
  std::vector<int> ran, handled;
  std::atomic<bool> ranOnWindowThread{false};
  // The window object lives on the test thread, so this thread plays the window's thread.
  QThread* const windowThread = QThread::currentThread();
  for (int i = 0; i < 5; ++i) {
    // Five unchained jobs. Each job body runs on the worker, and each completion comes back
    // through the relay.
    rig.worker->Queue(
        nullptr, "job", 0,
        [&, i](CQRVSerialPort&) {
          // Only a flag is set on the job's side; it is checked on the test thread at the end.
          if (QThread::currentThread() == windowThread) ranOnWindowThread = true;
          ran.push_back(i);
        },
        [&, i] {
          EXPECT_EQ(QThread::currentThread(), windowThread);
          handled.push_back(i);
        });
  }
  // Completions arrive as posted events, so the event loop is spun until all five have run. Both
  // orders must be 0 to 4.
  ASSERT_TRUE(SpinUntil([&] { return handled.size() == 5; }));
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(handled, ran);
  EXPECT_FALSE(ranOnWindowThread);
}

TEST(LinkWorker, aChainKeepsTheWorkerUntilItEndsAndLaterJobsWait) {
  WorkerRig rig;
  std::vector<std::string> ran;
  // Each job copies its name and appends to ran by reference.
  const auto job = [&](std::string name) {
    return [&ran, name](CQRVSerialPort&) { ran.push_back(name); };
  };
  // While the chain is held, the worker takes no job outside it, even between the chain's jobs.
  Chain chain = rig.worker->BeginChain();
  bool firstDone = false;
  rig.worker->Queue(chain, "c1", 0, job("c1"), [&] { firstDone = true; });
  bool otherDone = false;
  // "other" is queued after c1 but before c2 exists, and must still wait for the whole chain.
  rig.worker->Queue(nullptr, "other", 0, job("other"), [&] { otherDone = true; });
  ASSERT_TRUE(SpinUntil([&] { return firstDone; }));
  // The window does its own steps between the chain's jobs; the other job still waits.
  QTest::qWait(50);
  EXPECT_EQ(ran, std::vector<std::string>{"c1"});
  bool secondDone = false;
  rig.worker->Queue(chain, "c2", 0, job("c2"), [&] { secondDone = true; });
  ASSERT_TRUE(SpinUntil([&] { return secondDone; }));
  EXPECT_EQ(ran, (std::vector<std::string>{"c1", "c2"}));
  EXPECT_FALSE(otherDone);
  chain.reset();  // the chain ends
  // Dropping the last chain handle ends the chain, so "other" runs third.
  ASSERT_TRUE(SpinUntil([&] { return otherDone; }));
  ASSERT_EQ(ran.size(), 3u);
  EXPECT_EQ(ran.back(), "other");
}

TEST(LinkWorker, aStopEndsTheJobAfterItsCurrentExchangeAndNothingMoreIsSent) {
  WorkerRig rig;
  std::atomic<int> exchanges{0};
  std::atomic<int> refused{0};
  std::atomic<bool> started{false};
  std::atomic<bool> release{false};
  rig.worker->Queue(nullptr, "long", 0,
                    [&](CQRVSerialPort& link) {
                      // The job opens the scripted port itself before exchanging.
                      ASSERT_EQ(link.OpenPort(), 0);
                      for (int i = 0; i < 2; ++i) {
                        // Both exchanges before the stop succeed. The job then parks on release so
                        // that the stop request lands between exchanges.
                        if (link.SetInt("ABC", i) == LinkResult::kOk) ++exchanges;
                      }
                      started = true;
                      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                      for (int i = 0; i < 10; ++i) {
                        if (link.SetInt("ABC", i) == LinkResult::kOk) {
                          ++exchanges;
                        } else {
                          ++refused;
                        }
                      }
                    },
                    {});
  bool neverRun = true;
  rig.worker->Queue(nullptr, "later", 0, [&](CQRVSerialPort&) { neverRun = false; }, {});
  ASSERT_TRUE(SpinUntil([&] { return started.load(); }));
  // The stop is requested while the job is parked, then release lets it continue. All ten later
  // SetInt calls must fail, and Stop waits for the job without running "later".
  rig.worker->RequestStop();
  release = true;
  rig.worker->Stop();
  EXPECT_EQ(exchanges, 2) << "what ran before the stop went out";
  EXPECT_EQ(refused, 10);
  EXPECT_TRUE(neverRun);
  // Only two writes reach the line, so the refused exchanges sent nothing.
  const auto writes = std::count_if(rig.line->calls.begin(), rig.line->calls.end(),
                                    [](const test::SerialCall& c) { return c.op == "Write"; });
  EXPECT_EQ(writes, 2);
  EXPECT_FALSE(rig.line->open) << "the worker closes the link as it ends";
}

TEST(LinkWorker, nothingReachesAWindowThatHasDetached) {
  WorkerRig rig;
  bool handled = false;
  std::atomic<bool> ran{false};
  // The relay is detached before the job is queued. After Stop and one pass of the event loop, the
  // completion must not have run.
  rig.relay->Detach();
  rig.worker->Queue(
      nullptr, "job", 0, [&](CQRVSerialPort&) { ran = true; }, [&] { handled = true; });
  rig.worker->Stop();
  QCoreApplication::processEvents();
  EXPECT_FALSE(handled);
}

// A task awaiting one job; notes what its await gave.
Task<> AwaitJob(LinkWorker& worker, Chain chain, std::function<int(CQRVSerialPort&)> job,
                std::vector<std::string>& log) {
  try {
    const int value = co_await worker.Run(chain, "job", 0, job);
    log.push_back("value " + std::to_string(value));
  } catch (const ConnectionClosed&) {
    log.push_back("closed");
  }
}

TEST(LinkWorker, anEndedConnectionRunsNoneOfItsQueuedJobsAndTheirAwaitsEnd) {
  WorkerRig rig;
  std::atomic<bool> started{false}, release{false};
  std::atomic<int> ran{0};
  // This job parks until release, so EndConnection arrives while it is running.
  std::function<int(CQRVSerialPort&)> running = [&](CQRVSerialPort&) {
    started = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++ran;
    return 1;
  };
  std::function<int(CQRVSerialPort&)> queued = [&](CQRVSerialPort&) {
    ++ran;
    return 2;
  };
  std::function<int(CQRVSerialPort&)> next = [&](CQRVSerialPort&) { return 3; };
  std::vector<std::string> log;
  TaskScope tasks;
  Chain chain = rig.worker->BeginChain();
  // Three awaits are queued: the running chain job, a chain job behind it, and an unchained job.
  // The handle is dropped only after all three are queued.
  tasks.Start(AwaitJob(*rig.worker, chain, running, log));
  tasks.Start(AwaitJob(*rig.worker, chain, queued, log));
  tasks.Start(AwaitJob(*rig.worker, nullptr, queued, log));
  chain.reset();
  ASSERT_TRUE(SpinUntil([&] { return started.load(); }));
  // Ending the connection before release means the running job still finishes (ran becomes 1). Yet
  // all three awaits must end with "closed", the running one included, and the two queued jobs
  // never run.
  rig.worker->EndConnection();
  release = true;
  ASSERT_TRUE(SpinUntil([&] { return tasks.Idle(); }));
  EXPECT_EQ(ran, 1) << "a job queued for the ended connection ran";
  EXPECT_EQ(log, (std::vector<std::string>{"closed", "closed", "closed"}))
      << "the running job's result was applied after its connection ended";
  // The next connection's jobs run as before.
  tasks.Start(AwaitJob(*rig.worker, nullptr, next, log));
  // A job queued after the ended connection runs normally and delivers its value.
  ASSERT_TRUE(SpinUntil([&] { return tasks.Idle(); }));
  EXPECT_EQ(log.back(), "value 3");
}

// --- The window against the stand-in thermometer ---

std::unique_ptr<sim::Simulator> StartSimulator(const std::string& address) {
  // Unlike the life-cycle tests, this keeps the simulator's own serial number and label.
  sim::SimulatorOptions options;
  options.tcpAddresses = {address};
  auto simulator = std::make_unique<sim::Simulator>(std::move(options));
  std::string error;
  EXPECT_TRUE(simulator->Start(&error)) << error;
  return simulator;
}

void WriteEthernetSettings(WindowRig& rig, const std::string& address) {
  WriteAll(rig.SettingsPath(), QByteArray("[Communication Settings]\nSerialAddress 0\n"
                                          "UseTcpMode 1\nIpAddress ") +
                                   address.c_str() + "\n[end]\n");
}

// Command names only, in recorded order, for comparison with the expected sequence.
std::vector<std::string> Commands(const std::vector<sim::RecordEntry>& entries) {
  std::vector<std::string> commands;
  for (const sim::RecordEntry& e : entries) commands.push_back(e.command);
  return commands;
}

TEST(WindowLinkWork, aConnectionTenQuickPollsAndAFullPollSendTheirFramesInOrderWithTheirWaits) {
  const std::string address = "127.0.22.1";
  auto simulator = StartSimulator(address);
  WindowRig rig;
  WriteEthernetSettings(rig, address);
  rig.Build();
  CQorvelControllerDlg& w = *rig.window;
  ASSERT_TRUE(rig.Fire(timer::kConnect));
  ASSERT_TRUE(SpinUntil([&] { return w.IsConnected() && w.IsLinkIdle(); }));
  // Eleven fired polls: ten quick ones, then a full one as the eleventh.
  for (int poll = 0; poll < 11; ++poll) ASSERT_TRUE(rig.Fire(timer::kPoll)) << poll;

  // A full poll sends 11 frames and a quick poll 6.
  const std::vector<std::string> full = {"IFO 1", "LBL", "TFN", "OMX", "OMN", "OPT",
                                         "FLG",   "HTP", "IAC", "LSR", "IAC"};
  const std::vector<std::string> quick = {"HTP", "IAC", "ANC", "FLG", "LSR", "IAC"};
  // The connection reads the unit's whole configuration into the panel: the short information,
  // the read itself, then the information behind the unit's ranges and its emissivity rules.
  const std::vector<std::string> read = {"IFO 0", "IFO 1", "LBL",   "EMS",   "COM",  "TFN", "AVR",
                                         "PPM",   "PON",   "POF",   "PPD",   "PPT",  "A1L", "A1M",
                                         "A1C",   "A2L",   "A2M",   "A2C",   "OMX",  "OMN", "OPT",
                                         "ANC",   "UAP",   "IFO 1", "IFO 1", "IFO 1"};
  // The connection opens with IFO 1 and TSN, then the 26-frame read.
  std::vector<std::string> expected = {"IFO 1", "TSN"};
  expected.insert(expected.end(), read.begin(), read.end());
  // The connected look polls at once and asks whether a laser is fitted; "Recall.zcf" is saved
  // with the unit's information.
  expected.insert(expected.end(), full.begin(), full.end());
  expected.push_back("LPF");
  expected.push_back("IFO 1");
  // Expected total: 2 + 26 + 11 + 2 + 60 + 11 = 112 frames.
  for (int i = 0; i < 10; ++i) expected.insert(expected.end(), quick.begin(), quick.end());
  expected.insert(expected.end(), full.begin(), full.end());
  const std::vector<sim::RecordEntry> entries = simulator->Record().Entries();
  EXPECT_EQ(Commands(entries), expected);
  // Every read frame waits for its reply (50 ms over Ethernet) before the next goes out. Seen
  // at the unit, one frame noted late shortens the next gap by as much: each gap is checked
  // loosely, all of them together closely.
  ASSERT_GE(entries.size(), 2u);
  for (std::size_t i = 1; i < entries.size(); ++i) {
    // Each gap must be at least 30 ms, below the nominal 50, so one late timestamp does not fail
    // the next gap.
    const double gapMs = (entries[i].seconds - entries[i - 1].seconds) * 1000.0;
    EXPECT_GE(gapMs, 30.0) << entries[i - 1].command << " -> " << entries[i].command;
  }
  const double spanMs = (entries.back().seconds - entries.front().seconds) * 1000.0;
  // The whole span must reach 50 ms per gap less 2 ms. With 112 frames, that is 111 × 50 − 2 =
  // 5548 ms.
  EXPECT_GE(spanMs, 50.0 * static_cast<double>(entries.size() - 1) - 2.0);
}

TEST(WindowLinkWork, typingGoesOnWhileThePollWaitsForItsReply) {
  const std::string address = "127.0.22.2";
  auto simulator = StartSimulator(address);
  WindowRig rig;
  WriteEthernetSettings(rig, address);
  rig.Build();
  CQorvelControllerDlg& w = *rig.window;
  ASSERT_TRUE(rig.Fire(timer::kConnect));
  ASSERT_TRUE(SpinUntil([&] { return w.IsConnected() && w.IsLinkIdle(); }));
  ASSERT_TRUE(rig.Fire(timer::kPoll));  // a poll of the timer

  // Holding HTP replies for 2000 ms keeps the poll waiting. The record is cleared so the wait
  // below sees HTP as the latest frame.
  simulator->Faults().Update([](sim::Faults& faults) {
    faults.delayMs = 2000;
    faults.delayCommand = "HTP";
  });
  simulator->Record().Clear();
  // The poll is fired through rig.timers, and the test then waits on the simulator's record for
  // HTP rather than on the window.
  ASSERT_TRUE(rig.timers->Fire(timer::kPoll));
  ASSERT_TRUE(simulator->Record().WaitFor(
      [](const auto& entries) { return !entries.empty() && entries.back().command == "HTP"; },
      std::chrono::seconds(5)));
  auto* label = w.Control<QLineEdit>(ctl::kLabelEdit);
  ASSERT_NE(label, nullptr);
  label->clear();
  label->setFocus();
  // The keystrokes must land in the label edit while the HTP reply is still held, so the window
  // handles input during the wait.
  QTest::keyClicks(label, "KILN 7");
  EXPECT_EQ(label->text(), "KILN 7");
  EXPECT_FALSE(w.IsLinkIdle()) << "the reply is still held";
  // Settle lets the held exchange finish; the link survives the delay.
  ASSERT_TRUE(rig.Settle());
  EXPECT_TRUE(w.IsConnected());
}

TEST(WindowLinkWork, anErrorReplyShowsOneMessageAndNoPollRunsBeneathIt) {
  const std::string address = "127.0.22.3";
  auto simulator = StartSimulator(address);
  WindowRig rig;
  WriteEthernetSettings(rig, address);
  // With real timers the window connects and polls by itself, so nothing is fired by hand.
  rig.Build({}, std::nullopt, /*realTimers=*/true);
  CQorvelControllerDlg& w = *rig.window;
  ASSERT_TRUE(SpinUntil([&] { return w.IsConnected() && w.IsLinkIdle(); }, 8000));
  simulator->Faults().Update([](sim::Faults& faults) {
    faults.rules.push_back({sim::ReplyFault::ErrorReply, "HTP", "*?"});
  });
  std::size_t framesWhenShown = 0, framesWhenClosed = 0;
  QElapsedTimer sinceClosed;
  int messages = 0;
  // The first message counts frames when shown and again after 4.5 s, which must match. It then
  // clears the faults and the record and starts sinceClosed. Any later message is only counted.
  rig.prompts.WhileShowing([&](const ScriptedPrompts::Shown&) {
    ++messages;
    if (messages > 1) return;
    framesWhenShown = simulator->Record().Count();
    QTest::qWait(4500);  // the user reads the message; the poll period passes twice
    framesWhenClosed = simulator->Record().Count();
    simulator->Faults().Clear();
    simulator->Record().Clear();
    sinceClosed.start();
  });
  // sinceClosed becomes valid only once the first message has been handled.
  ASSERT_TRUE(SpinUntil([&] { return messages >= 1 && sinceClosed.isValid(); }, 10000));
  EXPECT_EQ(messages, 1);
  EXPECT_EQ(framesWhenClosed, framesWhenShown) << "no poll beneath its own message";
  // Polling resumes a poll period after the message was closed.
  ASSERT_TRUE(SpinUntil([&] { return simulator->Record().Count() > 0; }, 5000));
  // The first frame after the message must come 1950 to 3000 ms later, about one 2000 ms poll
  // period.
  EXPECT_GE(sinceClosed.elapsed(), 1950);
  EXPECT_LE(sinceClosed.elapsed(), 3000);
  EXPECT_TRUE(w.IsConnected());
}

// The window goes at once: the link work ends after its current exchange.
TEST(WindowLinkWork, closingDuringAPollEndsAfterTheExchangeUnderWay) {
  const std::string address = "127.0.22.4";
  auto simulator = StartSimulator(address);
  WindowRig rig;
  WriteEthernetSettings(rig, address);
  rig.Build();
  CQorvelControllerDlg& w = *rig.window;
  ASSERT_TRUE(rig.Fire(timer::kConnect));
  ASSERT_TRUE(SpinUntil([&] { return w.IsConnected() && w.IsLinkIdle(); }));
  // HTP is the first frame of a quick poll, so holding it for 1500 ms parks the poll on its first
  // exchange.
  simulator->Faults().Update([](sim::Faults& faults) {
    faults.delayMs = 1500;
    faults.delayCommand = "HTP";
  });
  simulator->Record().Clear();
  ASSERT_TRUE(rig.timers->Fire(timer::kPoll));  // a quick poll, its first reply held
  ASSERT_TRUE(simulator->Record().WaitFor([](const auto& e) { return !e.empty(); },
                                          std::chrono::seconds(5)));
  QElapsedTimer clock;
  clock.start();
  w.close();
  EXPECT_FALSE(w.isVisible()) << "the window hides at once";
  rig.window.reset();
  // Closing and destroying must take under 2500 ms: the held 1500 ms reply plus 1000 ms.
  EXPECT_LT(clock.elapsed(), 1000 + 1500);
  // The 300 ms wait gives any later frame time to be recorded; only HTP may appear.
  QTest::qWait(300);
  EXPECT_EQ(Commands(simulator->Record().Entries()), std::vector<std::string>{"HTP"})
      << "nothing after the exchange under way";
}

// The same for a whole read from the Read command's key: the window goes at once, the read ends
// after its exchange under way, and nothing of it follows.
TEST(WindowLinkWork, closingDuringAWholeReadEndsAfterTheExchangeUnderWay) {
  const std::string address = "127.0.22.6";
  auto simulator = StartSimulator(address);
  WindowRig rig;
  WriteEthernetSettings(rig, address);
  rig.Build();
  CQorvelControllerDlg& w = *rig.window;
  ASSERT_TRUE(rig.Fire(timer::kConnect));
  ASSERT_TRUE(SpinUntil([&] { return w.IsConnected() && w.IsLinkIdle(); }));
  // The TFN reply is held for 1500 ms, and the wait below requires TFN to be the latest frame
  // before closing.
  simulator->Faults().Update([](sim::Faults& faults) {
    faults.delayMs = 1500;
    faults.delayCommand = "TFN";
  });
  simulator->Record().Clear();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  // F5 is the Read command's key and starts a whole read.
  QTest::keyClick(&w, Qt::Key_F5);
  ASSERT_TRUE(simulator->Record().WaitFor(
      [](const auto& e) { return !e.empty() && e.back().command == "TFN"; },
      std::chrono::seconds(5)));
  EXPECT_TRUE(w.StatusText().startsWith("Reading the configuration"))
      << w.StatusText().toStdString();
  QElapsedTimer clock;
  clock.start();
  // The next prompt is scripted to answer yes before close is called.
  rig.prompts.AnswerYes();
  w.close();
  EXPECT_FALSE(w.isVisible()) << "the window hides at once";
  rig.window.reset();
  EXPECT_LT(clock.elapsed(), 1000 + 1500);
  QTest::qWait(300);
  const std::vector<std::string> sent = Commands(simulator->Record().Entries());
  ASSERT_FALSE(sent.empty());
  // Only the last frame is checked, since the read sent several before TFN.
  EXPECT_EQ(sent.back(), "TFN") << "nothing after the exchange under way";
}

TEST(WindowLinkWork, closingWhileAConnectAttemptWaitsEndsAtOnce) {
  test::UnansweringPeer peer("127.0.22.5");
  WindowRig rig;
  WriteEthernetSettings(rig, "127.0.22.5");
  rig.Build();
  // The UnansweringPeer keeps the attempt pending.
  ASSERT_TRUE(rig.Fire(timer::kConnect));  // the connect now waits for an answer
  QTest::qWait(200);
  QElapsedTimer clock;
  clock.start();
  rig.window->close();
  rig.window.reset();
  // Closing must take under 1000 ms, far below the 10 s connect bound.
  EXPECT_LT(clock.elapsed(), 1000);
}

}  // namespace
}  // namespace zemra
