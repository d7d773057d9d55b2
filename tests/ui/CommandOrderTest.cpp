// One command at a time, from the keys, against the stand-in thermometer: a command given during
// a poll runs after it, the polls resume a poll period after the command, a write is finished
// before the window goes, a loss sends nothing more, and every way out gives the window back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "CommsSettingsRig.h"
#include "WindowRig.h"
#include "files/ConfigFile.h"
#include "sim/Simulator.h"
#include "ui/WindowBusy.h"
#include "widgets/CInternalGauge.h"

namespace zemra {
namespace {

// The frames one poll sends, in order, as the record must show them just before the read's "IFO
// 0"; IAC appears twice, so the comparison is of the exact sequence and not of a set.
const std::vector<std::string> kQuickPoll = {"HTP", "IAC", "ANC", "FLG", "LSR", "IAC"};

// Keeps only each entry's command, in record order, so that whole runs of frames can be compared
// with EXPECT_EQ and printed in a failure message.
std::vector<std::string> Commands(const std::vector<sim::RecordEntry>& entries) {
  std::vector<std::string> commands;
  for (const sim::RecordEntry& e : entries) commands.push_back(e.command);
  return commands;
}

// The index of the first entry at or after `from` with `command`, or the size.
std::size_t Find(const std::vector<sim::RecordEntry>& entries, const std::string& command,
                 std::size_t from = 0) {
  // A linear scan from `from`; the size doubles as "not found", so callers test `<
  // entries.size()`. For HTP, IAC, HTP: Find(e, "HTP", 1) is 2 and Find(e, "MEM") is 3.
  for (std::size_t i = from; i < entries.size(); ++i)
    if (entries[i].command == command) return i;
  return entries.size();
}

// Each test owns one window rig and one simulator; the members are destroyed in reverse order of
// declaration, so the simulator goes before the rig.
class CommandOrder : public ::testing::Test {
 protected:
  CQorvelControllerDlg& w() { return *rig.window; }

  // The simulator is started first so that its address answers by the time the window reads the
  // settings and tries to connect. With realTimers false, the connect timer must be fired by hand.
  // Either way, Start returns only once a link is up, no command is running and the link is idle,
  // so each test begins on a quiet link.
  void Start(const std::string& address, bool realTimers = false) {
    simulator = ThermometerAt(address);
    WriteSettings(rig, "SerialAddress 0\nUseTcpMode 1\nIpAddress " + address + "\n");
    rig.Build({}, std::nullopt, realTimers);
    // Key sequences go to the active window, so activation is awaited before any keys are sent.
    w().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
    if (!realTimers) {
      ASSERT_TRUE(rig.timers->Fire(timer::kConnect));
    }
    ASSERT_TRUE(SpinUntil([&] { return w().IsConnected() && !w().IsCommandRunning(); }));
    ASSERT_TRUE(SpinUntil([&] { return w().IsLinkIdle(); }));
  }
  void Keys(const QKeySequence& keys) {
    // Done before every sequence, so the shortcut reaches this window even after TypeLabel has
    // moved focus into the label edit.
    w().activateWindow();
    QTest::keySequence(&w(), keys);
  }
  // Replaces the text by real key events rather than setText, so the change counts as the user's
  // edit; aSaveWritesThePanel... relies on this when it expects the panel to be unsaved.
  void TypeLabel(const QString& text) {
    auto* edit = w().Control<QLineEdit>(ctl::kLabelEdit);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  // There is a single delay and a single delayed command, so each call replaces the hold set
  // before it; only one command is held at a time.
  void Hold(const std::string& command, int ms) {
    simulator->Faults().Update([&](sim::Faults& faults) {
      faults.delayMs = ms;
      faults.delayCommand = command;
    });
  }
  // Assigns the rule list rather than appending to it, so any earlier fault rules are dropped.
  void Silence(const std::string& command) {
    simulator->Faults().Update([&](sim::Faults& faults) {
      faults.rules = {sim::FaultRule{sim::ReplyFault::Silent, command}};
    });
  }
  // Waits with the window's events running, as its timers and link results need them.
  bool WaitForFrames(const std::function<bool(const std::vector<sim::RecordEntry>&)>& done,
                     int timeoutMs = 20000) {
    // Reads the simulator's record afresh on each spin; the default limit is 20 s.
    return SpinUntil([&] { return done(simulator->Record().Entries()); }, timeoutMs);
  }
  // Matches a frame anywhere in the record since it was last cleared, so callers clear the record
  // first when an older frame could match.
  bool WaitForFrame(const std::string& command) {
    return WaitForFrames(
        [&](const auto& entries) { return Find(entries, command) < entries.size(); }, 10000);
  }
  // The window as every way out of a command must leave it: the panel the user's, no command
  // holding the link, no busy mark, the file commands at hand.
  void ExpectWindowGivenBack(const char* when) {
    // The two edits are checked through their parent widget, since the group holding them is what
    // gets disabled; the other ids are groups themselves.
    for (int id : {ctl::kLabelEdit, ctl::kProcessingGroup, ctl::kAlarm1Group, ctl::kAlarm2Group,
                   ctl::kOutputGroup, ctl::kCalibrationEdit}) {
      QWidget* control = w().Control(id);
      ASSERT_NE(control, nullptr) << id;
      QWidget* group =
          id == ctl::kLabelEdit || id == ctl::kCalibrationEdit ? control->parentWidget() : control;
      EXPECT_TRUE(group->isEnabled()) << when << ": group of " << id << " left disabled";
    }
    EXPECT_FALSE(w().IsCommandRunning()) << when;
    EXPECT_FALSE(w().IsBusy()) << when;
    for (int command : {cmd::kNew, cmd::kOpen, cmd::kSave, cmd::kSaveAs})
      EXPECT_TRUE(MenuAction(w(), command)->isEnabled()) << when << ": command " << command;
  }

  // Closing in the middle of a write: the window says why it stays, the write and its store go
  // out whole, and the modal run then ends by itself.
  void CloseDuringWrite(const std::function<void()>& close) {
    // Local references stand in for w() and the member so that the lambdas below can capture them
    // by reference.
    CQorvelControllerDlg& w = *rig.window;
    sim::Simulator& simulator = *this->simulator;
    // Removed so that the exists check at the end proves the settings were written during the
    // close.
    QFile::remove(rig.SettingsPath());
    TypeLabel("KILN 2");
    simulator.Record().Clear();
    // The 600 ms hold on A1L keeps the write mid-way when the close arrives.
    simulator.Faults().Update([](sim::Faults& faults) {
      faults.delayMs = 600;
      faults.delayCommand = "A1L";
    });
    QTest::keyClick(&w, Qt::Key_F6);
    ASSERT_TRUE(WaitForFrame("A1L"));
    // Queued before the close, for the question about the unsaved panel that the close raises.
    rig.prompts.AnswerYes();  // the panel was never saved to a file: leave all the same
    QString statusWhileFinishing;
    bool visibleWhileFinishing = false;
    // A zero-delay shot runs inside w.exec()'s event loop, so the close reaches a window whose
    // modal run has already begun.
    QTimer::singleShot(0, &w, [&] {
      close();
      close();  // twice: the second changes nothing
      statusWhileFinishing = w.StatusText();
      visibleWhileFinishing = w.isVisible();
      w.grab().save(QStringLiteral(ZEMRA_TEST_OUTPUT "/window-finishing-write.png"));
    });
    // A guard against hanging: after 20 s, done(-1) makes exec return -1, and the check below
    // fails instead of the test blocking.
    QTimer::singleShot(20000, &w, [&] { w.done(-1); });
    EXPECT_EQ(w.exec(), 0) << "the window did not go by itself";
    EXPECT_EQ(statusWhileFinishing, QStringLiteral("Finishing the write before closing…"));
    EXPECT_TRUE(visibleWhileFinishing);
    const std::vector<std::string> sent = Commands(simulator.Record().Entries());
    ASSERT_FALSE(sent.empty());
    // MEM must be the last frame and sent exactly once: the write ran to its store and nothing
    // followed it.
    EXPECT_EQ(sent.back(), "MEM") << "the write was cut before its store";
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "MEM"), 1);
    EXPECT_EQ(simulator.Model().Read("LBL").value_or(""), "KILN 2");
    EXPECT_TRUE(QFile::exists(rig.SettingsPath()))
        << "the settings were not written on the way out";
  }

  // Builds the window and holds its manual timers and queued prompt answers.
  WindowRig rig;
  std::unique_ptr<sim::Simulator> simulator;
};

TEST_F(CommandOrder, aReadGivenDuringAPollRunsAfterItAndThePollsResumeAPeriodAfterTheRead) {
  // Real timers, because the poll period is measured in seconds from the record's timestamps.
  Start("127.0.48.1", /*realTimers=*/true);
  Hold("HTP", 500);
  simulator->Record().Clear();
  // HTP is the first frame of a poll; with its reply held 500 ms, the keys below land while that
  // poll is under way.
  ASSERT_TRUE(WaitForFrame("HTP"));
  // F5 pressed again and again while the poll's reply is held: one read, after the poll.
  for (int press = 0; press < 3; ++press) Keys(Qt::Key_F5);
  EXPECT_TRUE(w().IsCommandRunning());
  // While the read waits for the poll, every command that would use the link or the panel is
  // disabled.
  for (int command : {cmd::kRead, cmd::kWrite, cmd::kNew, cmd::kOpen, cmd::kSave, cmd::kSaveAs,
                      cmd::kCommunicationSettings})
    EXPECT_FALSE(MenuAction(w(), command)->isEnabled()) << command;
  EXPECT_FALSE(w().Control(ctl::kLaserButton)->isEnabled());
  EXPECT_EQ(w().StatusText(), QStringLiteral("Waiting for the poll under way to end…"));
  w().grab().save(QStringLiteral(ZEMRA_TEST_OUTPUT "/window-read-waits-for-poll.png"));

  // Waits for the read and for a later HTP, so that both the end of the poll and the next poll can
  // be checked.
  ASSERT_TRUE(WaitForFrames([](const auto& entries) {
    const std::size_t read = Find(entries, "IFO 0");
    return read < entries.size() && Find(entries, "HTP", read) < entries.size();
  }));
  const std::vector<sim::RecordEntry> entries = simulator->Record().Entries();
  const std::size_t read = Find(entries, "IFO 0");
  const std::vector<std::string> before = Commands({entries.begin(), entries.begin() + read});
  ASSERT_GE(before.size(), kQuickPoll.size());
  // The last six frames before the read must be a whole poll; any other tail means the read cut
  // into the poll.
  EXPECT_EQ(std::vector<std::string>(before.end() - kQuickPoll.size(), before.end()), kQuickPoll)
      << "the read began before the poll had ended";
  const std::size_t nextPoll = Find(entries, "HTP", read);
  EXPECT_EQ(Find(entries, "IFO 0", read + 1), entries.size()) << "a second read ran";
  // Measured from the frame just before the next HTP, which is the read's last frame. For example,
  // if that frame came at 3.1 s, the HTP must come at or after 5.1 s.
  const double gap = entries[nextPoll].seconds - entries[nextPoll - 1].seconds;
  EXPECT_GE(gap, 2.0) << "the first poll after the read came early";
  ExpectWindowGivenBack("after the read");
  EXPECT_TRUE(w().Control(ctl::kLaserButton)->isEnabled());
}

// A full poll is recognised by its first two frames, "IFO 1" then "LBL", as opposed to
// kQuickPoll's HTP.
TEST_F(CommandOrder, afterAWriteTheNextPollIsAFullPollAPeriodAfterTheStore) {
  Start("127.0.48.2", /*realTimers=*/true);
  TypeLabel("OVEN 7");
  simulator->Record().Clear();
  Keys(Qt::Key_F6);
  ASSERT_TRUE(WaitForFrames([](const auto& entries) {
    const std::size_t store = Find(entries, "MEM");
    // Also covers a missing MEM: Find then returns the size, `store + 2 < size` stays false, and
    // the indexes below are never read.
    return store + 2 < entries.size();
  }));
  const std::vector<sim::RecordEntry> entries = simulator->Record().Entries();
  const std::size_t store = Find(entries, "MEM");
  EXPECT_EQ(entries[store + 1].command, "IFO 1") << "the poll after the write is not a full one";
  EXPECT_EQ(entries[store + 2].command, "LBL");
  EXPECT_GE(entries[store + 1].seconds - entries[store].seconds, 2.0);
  EXPECT_EQ(simulator->Model().Read("LBL").value_or(""), "OVEN 7");
}

TEST_F(CommandOrder, ctrlQDuringAWriteFinishesTheWriteAndItsStoreThenCloses) {
  Start("127.0.48.3");
  // Ctrl+Q and the close box must take the same path through CloseDuringWrite.
  CloseDuringWrite([&] { QTest::keySequence(&w(), QKeySequence("Ctrl+Q")); });
}

TEST_F(CommandOrder, theCloseBoxDuringAWriteFinishesTheWriteAndItsStoreThenCloses) {
  Start("127.0.48.4");
  CloseDuringWrite([&] { w().close(); });
}

TEST_F(CommandOrder, aSaveGivenDuringAWriteWritesTheValuesShownWhenTheFileWasSaved) {
  Start("127.0.48.5");
  const QString a = rig.DataPath("a.zcf"), b = rig.DataPath("b.zcf");
  TypeLabel("LINE A");
  rig.prompts.AnswerPath(a);
  Keys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  ASSERT_TRUE(rig.Settle());
  const QByteArray savedA = ReadAll(a);
  ASSERT_TRUE(savedA.contains("LINE A")) << savedA.toStdString();
  // b is a byte copy of a with only the label changed, so opening b can only show LINE B.
  WriteAll(b, QByteArray(savedA).replace("LINE A", "LINE B"));

  TypeLabel("LINE C");
  // The hold keeps the write under way while Save and Open are given below.
  Hold("A1L", 800);
  Keys(Qt::Key_F6);
  ASSERT_TRUE(WaitForFrame("A1L"));
  // Answers queued in order for the questions that the Save and Open given mid-write may raise.
  rig.prompts.AnswerYes();
  rig.prompts.AnswerPath(b);
  Keys(QKeySequence::Save);
  Keys(QKeySequence::Open);
  ASSERT_TRUE(rig.Settle());
  // a.zcf must come out byte for byte as first saved, though the panel showed LINE C while the
  // write ran.
  EXPECT_EQ(ReadAll(a), savedA) << "a.zcf was written with values it never showed";
  EXPECT_EQ(w().Control<QLineEdit>(ctl::kLabelEdit)->text(), "LINE C");
  ExpectWindowGivenBack("after the write");
}

TEST_F(CommandOrder, aSaveWritesThePanelAsItWasWhenGivenWhateverIsTypedMeanwhile) {
  Start("127.0.48.6");
  const QString a = rig.DataPath("a.zcf");
  TypeLabel("FIRST");
  rig.prompts.AnswerPath(a);
  // The Save As sends "IFO 1"; holding its reply leaves time to type while the save is under way.
  Hold("IFO 1", 800);
  simulator->Record().Clear();
  Keys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  ASSERT_TRUE(WaitForFrame("IFO 1"));
  TypeLabel("SECOND");
  ASSERT_TRUE(rig.Settle());
  EXPECT_TRUE(ReadAll(a).contains("FIRST")) << ReadAll(a).toStdString();
  EXPECT_FALSE(ReadAll(a).contains("SECOND"));
  // Typing SECOND after the save was given must leave the panel marked unsaved.
  EXPECT_FALSE(w().IsConfigSaved()) << "what was typed meanwhile counts as saved";
}

TEST_F(CommandOrder, aUnitLostDuringAWriteOrThePollBeforeItGetsNoFrameMoreAndThePanelIsBack) {
  struct Case {
    const char* name;
    const char* lastFrame;  // the last frame the unit sees
    bool duringPoll;
  };
  // Set frames are not answered: the write finds the unit silent at its information read. From
  // then on the unit answers nothing.
  const Case cases[] = {{"during the write", "IFO 1", false},
                        {"during the poll before", "HTP", true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old window is destroyed before its simulator, and Start then builds both anew.
    rig.window.reset();
    simulator.reset();
    Start("127.0.48." + std::to_string(10 + n++));
    TypeLabel("LOST");
    simulator->Record().Clear();
    Silence("");
    if (c.duringPoll) {
      // Fired by hand so the poll's HTP goes out to a unit that will never reply.
      ASSERT_TRUE(rig.timers->Fire(timer::kPoll));  // its first reply never comes
      ASSERT_TRUE(WaitForFrame("HTP"));
    }
    Keys(Qt::Key_F6);
    // On failure, prints the frames sent and the busy flag.
    ASSERT_TRUE(SpinUntil([&] { return !w().IsConnected() && !w().IsCommandRunning(); }))
        << ::testing::PrintToString(Commands(simulator->Record().Entries())) << w().IsBusy();
    ASSERT_TRUE(rig.Settle());
    // Leaves time for any late frame to reach the record before the last frame is checked.
    QTest::qWait(300);
    const std::vector<std::string> sent = Commands(simulator->Record().Entries());
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), c.lastFrame) << "frames went to a unit the window had lost";
    if (c.duringPoll) {
      // In the poll case the held HTP is the only frame: the F6 write sent nothing at all.
      EXPECT_EQ(sent, std::vector<std::string>{"HTP"});
    }
    ExpectWindowGivenBack(c.name);
    EXPECT_FALSE(MenuAction(w(), cmd::kRead)->isEnabled());
    // After the loss the connect timer runs, so the unit is sought again.
    EXPECT_TRUE(rig.timers->IsRunning(timer::kConnect)) << "the unit is not looked for again";
  }
}

TEST_F(CommandOrder, theConnectionsReadAsksAboutEditsOnlyWhenTheUserMadeSome) {
  Start("127.0.48.20");
  // The prompt text that `asked` counts.
  const QString question = w().ModuleString(52);
  const auto asked = [&] {
    return std::count_if(rig.prompts.shown().begin(), rig.prompts.shown().end(),
                         [&](const auto& shown) { return shown.text == question; });
  };
  // Uses ASSERT, so each call is wrapped in ASSERT_NO_FATAL_FAILURE to stop the test when a step
  // fails.
  const auto loseAndFindAgain = [&] {
    Silence("");
    ASSERT_TRUE(rig.Fire(timer::kPoll));
    ASSERT_FALSE(w().IsConnected());
    simulator->Faults().Clear();
    ASSERT_TRUE(rig.Fire(timer::kConnect));
    ASSERT_TRUE(SpinUntil([&] { return w().IsConnected() && w().IsLinkIdle(); }));
  };
  // Cleared so that `asked` counts only the prompts that follow.
  rig.prompts.Clear();
  Keys(Qt::Key_F5);
  ASSERT_TRUE(rig.Settle());
  ASSERT_NO_FATAL_FAILURE(loseAndFindAgain());
  EXPECT_EQ(asked(), 0) << "asked about edits after a plain Read";

  TypeLabel("MINE");
  // Answering No must keep the typed label through the reconnection's read.
  rig.prompts.AnswerNo();  // keep the edit
  ASSERT_NO_FATAL_FAILURE(loseAndFindAgain());
  EXPECT_EQ(asked(), 1);
  EXPECT_EQ(w().Control<QLineEdit>(ctl::kLabelEdit)->text(), "MINE");
}

TEST_F(CommandOrder, theLiveAreaSaysConnectingUntilTheFirstPollHasARead) {
  simulator = ThermometerAt("127.0.48.21");
  WriteSettings(rig, "SerialAddress 0\nUseTcpMode 1\nIpAddress 127.0.48.21\n");
  rig.Build();
  // Holding the connection's LBL read keeps the window connected but without a first reading,
  // which is the state checked next.
  Hold("LBL", 800);
  ASSERT_TRUE(rig.timers->Fire(timer::kConnect));
  ASSERT_TRUE(WaitForFrame("LBL"));
  ASSERT_TRUE(SpinUntil([&] { return w().IsConnected(); }));
  EXPECT_EQ(BarText(w()), "Connecting");
  EXPECT_FALSE(w().Control<CTemperatureBar>(ctl::kTemperatureBar)->Inputs().connected);
  EXPECT_FALSE(w().Control<CInternalGauge>(ctl::kInternalGauge)->Inputs().connected);
  w().grab().save(QStringLiteral(ZEMRA_TEST_OUTPUT "/window-connecting-read.png"));
  ASSERT_TRUE(rig.Settle());
  EXPECT_TRUE(w().Control<CTemperatureBar>(ctl::kTemperatureBar)->Inputs().connected);
  EXPECT_NE(BarText(w()), "Connecting");
}

TEST_F(CommandOrder, aUnitLostBeneathCommunicationSettingsIsLookedForAgainAfterCancel) {
  bool lostBeneath = false;
  // Runs in place of the dialog while F7 is handled: the unit is lost, and a connect attempt comes
  // due, all beneath it.
  rig.runCommsSettings = [&](QWidget*,
                             const CommsDialogInput&) -> std::optional<CommsDialogResult> {
    Silence("");
    rig.Fire(timer::kPoll);
    lostBeneath = SpinUntil([&] { return !w().IsConnected(); });
    simulator->Faults().Clear();
    // The attempt due beneath the dialog waits for the dialog's end.
    rig.timers->Fire(timer::kConnect);
    // Cancel; the check after F7 expects the unit to be found again.
    return std::nullopt;
  };
  Start("127.0.48.22");
  Keys(Qt::Key_F7);
  EXPECT_TRUE(lostBeneath);
  ASSERT_TRUE(SpinUntil([&] { return w().IsConnected() && w().IsLinkIdle(); }))
      << "the lost unit was not looked for again";
}

// The connection completes beneath Communication Settings, which was opened while its attempt
// was under way; OK during the connection's read ends that read and gives the window back.
TEST_F(CommandOrder, communicationSettingsAcceptedDuringTheConnectionsReadGivesTheWindowBack) {
  const std::string address = "127.0.48.23";
  bool readBeneath = false;
  rig.runCommsSettings = [&](QWidget*,
                             const CommsDialogInput&) -> std::optional<CommsDialogResult> {
    // Waits for the connection's LBL frame from inside the dialog, proving the read ran beneath
    // it.
    readBeneath = WaitForFrame("LBL") && w().IsConnected() && w().IsCommandRunning();
    CommsDialogResult same;
    same.mode = 1;
    same.ipAddress = address;
    return same;
  };
  simulator = ThermometerAt(address);
  WriteSettings(rig, "SerialAddress 0\nUseTcpMode 1\nIpAddress " + address + "\n");
  rig.Build();
  w().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
  Hold("LBL", 1000);
  // The LBL hold at 1000 ms keeps the connection's read under way while F7 opens the dialog.
  ASSERT_TRUE(rig.timers->Fire(timer::kConnect));  // the attempt is under way ...
  Keys(Qt::Key_F7);                                // ... when the dialog opens
  EXPECT_TRUE(readBeneath) << "the connection's read did not run beneath the dialog";
  ASSERT_TRUE(rig.Settle());
  // OK with the same settings ends the link, yet must leave the window given back.
  EXPECT_FALSE(w().IsConnected());
  ExpectWindowGivenBack("after OK");
  simulator->Faults().Clear();
  ASSERT_TRUE(rig.Fire(timer::kConnect));
  ASSERT_TRUE(SpinUntil([&] { return w().IsConnected() && w().IsLinkIdle(); }))
      << "the window does not connect again";
  ExpectWindowGivenBack("connected again");
}

TEST_F(CommandOrder, theStatusLineDropsTheEntryOfTheWorkThatEndedNotTheNewest) {
  rig.Build();
  // Each BusyWork adds a status entry; only the newest one is shown.
  auto first = std::make_unique<BusyWork>(w(), QStringLiteral("First…"), false);
  auto second = std::make_unique<BusyWork>(w(), QStringLiteral("Second…"), false);
  EXPECT_EQ(w().StatusText(), "Second…");
  second.reset();
  EXPECT_EQ(w().StatusText(), "First…");
  second = std::make_unique<BusyWork>(w(), QStringLiteral("Second…"), false);
  // Ending the older work must keep the newer entry on show.
  first.reset();
  EXPECT_EQ(w().StatusText(), "Second…");
  second.reset();
  EXPECT_FALSE(w().IsBusy());
}

}  // namespace
}  // namespace zemra
