// The connection life cycle against the stand-in thermometer, over TCP on a loopback address
// of its own and over a pty. Real sockets and a real serial line; the window's timers are
// fired by hand, so no test waits out a connect period.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "PtyResolver.h"
#include "WindowRig.h"
#include "platform/SerialBackend.h"
#include "sim/Simulator.h"
#include "support/UnansweringPeer.h"

namespace zemra {
namespace {

// Reads a control's text whether it is a label or a line edit. An id that is neither, or is
// absent, gives an empty string, which ExpectDropped treats as cleared.
QString TextOf(CQorvelControllerDlg& w, int id) {
  if (auto* label = w.Control<QLabel>(id)) return label->text();
  if (auto* edit = w.Control<QLineEdit>(id)) return edit->text();
  return {};
}

// Every simulator here reports serial number 4711, which ExpectIdentified looks for in control
// 2111. A failed Start is only an EXPECT, so the test goes on and fails at its later waits.
std::unique_ptr<sim::Simulator> StartSimulator(sim::SimulatorOptions options) {
  options.thermometer.serialNumber = 4711;
  options.thermometer.label = "FURNACE 3";
  auto simulator = std::make_unique<sim::Simulator>(std::move(options));
  std::string error;
  EXPECT_TRUE(simulator->Start(&error)) << error;
  return simulator;
}

// Settings that send the window over Ethernet to the simulator at `address`.
void WriteEthernetSettings(WindowRig& rig, const std::string& address) {
  WriteAll(rig.SettingsPath(), QByteArray("[Communication Settings]\nSerialAddress 0\n"
                                          "UseTcpMode 1\nIpAddress ") +
                                   address.c_str() + "\n[end]\n");
}

// The identified state: connected and no longer connecting, control 1117 not empty, 2111 reading
// "4711", 2112 reading "1", command 1102 enabled and 1099 disabled.
void ExpectIdentified(CQorvelControllerDlg& w) {
  EXPECT_TRUE(w.IsConnected());
  EXPECT_FALSE(w.IsConnecting());
  EXPECT_FALSE(TextOf(w, 1117).isEmpty());
  EXPECT_EQ(TextOf(w, 2111), "4711");
  EXPECT_EQ(TextOf(w, 2112), "1");
  EXPECT_TRUE(w.IsCommandEnabled(1102));
  EXPECT_FALSE(w.IsCommandEnabled(1099));
}

// The state after a lost link: back to connecting, controls 1117, 2111 and 2112 emptied, the poll
// timer stopped, and the connect timer running at 2000 ms.
void ExpectDropped(WindowRig& rig) {
  CQorvelControllerDlg& w = *rig.window;
  EXPECT_FALSE(w.IsConnected());
  EXPECT_TRUE(w.IsConnecting());
  for (int id : {1117, 2111, 2112}) EXPECT_TRUE(TextOf(w, id).isEmpty()) << id;
  EXPECT_FALSE(rig.timers->IsRunning(timer::kPoll));
  EXPECT_TRUE(rig.timers->IsRunning(timer::kConnect));
  EXPECT_EQ(rig.timers->Period(timer::kConnect), 2000);
  EXPECT_EQ(w.PollCycle(), 10);  // the first poll after the next connection is a full one
  EXPECT_FALSE(w.IsCommandEnabled(1102));
}

TEST(ConnectionLifeCycle, overTcpFindsIdentifiesLosesAndFindsAgain) {
  const std::string address = "127.0.21.1";
  sim::SimulatorOptions options;
  options.tcpAddresses = {address};
  auto simulator = StartSimulator(options);

  WindowRig rig;
  WriteEthernetSettings(rig, address);
  rig.Build();
  CQorvelControllerDlg& w = *rig.window;
  // The TCP attempt completes asynchronously, so the test spins for up to 15 s for both connected
  // and link-idle.
  ASSERT_TRUE(rig.Fire(timer::kConnect));
  ASSERT_TRUE(SpinUntil([&] { return w.IsConnected() && w.IsLinkIdle(); }, 15000))
      << "no connection";
  ExpectIdentified(w);
  EXPECT_TRUE(rig.timers->IsRunning(timer::kPoll));
  EXPECT_EQ(rig.timers->Period(timer::kPoll), 2000);
  // Once connected, the 2000 ms poll timer runs in place of the connect timer.
  EXPECT_FALSE(rig.timers->IsRunning(timer::kConnect));

  // The connected look ran a full poll at once; the timer's polls are quick ones.
  ASSERT_TRUE(rig.Settle());
  // PollCycle reads 0 right after the full poll on connecting, and 1 after one timer poll.
  EXPECT_EQ(w.PollCycle(), 0);
  ASSERT_TRUE(rig.Fire(timer::kPoll));
  EXPECT_TRUE(w.IsConnected());
  EXPECT_EQ(w.PollCycle(), 1);
  w.grab().save(QStringLiteral(ZEMRA_TEST_OUTPUT "/window-connected.png"));

  // Stopping the simulator and firing one poll is all it takes for the window to notice the loss.
  simulator->Stop();
  ASSERT_TRUE(rig.Fire(timer::kPoll));
  ExpectDropped(rig);

  // While it is away every attempt fails and schedules the next.
  const int starts = rig.timers->Starts(timer::kConnect);
  ASSERT_TRUE(rig.Fire(timer::kConnect));
  ASSERT_TRUE(SpinUntil([&] { return rig.timers->Starts(timer::kConnect) > starts; }));
  EXPECT_FALSE(w.IsConnected());
  EXPECT_EQ(rig.timers->Period(timer::kConnect), 2000);

  // The same options bring a new simulator up at the same address, and the next fired attempt must
  // identify it again.
  simulator = StartSimulator(options);
  ASSERT_TRUE(rig.Fire(timer::kConnect));
  ASSERT_TRUE(SpinUntil([&] { return w.IsConnected() && w.IsLinkIdle(); }, 15000))
      << "no reconnection";
  ExpectIdentified(w);
}

// Real time: the attempt ends only by the client's 10 s connect bound.
TEST(ConnectionLifeCycle, anAddressThatNeverAnswersFailsTheAttemptAndSchedulesTheNext) {
  const std::string address = "127.0.21.4";
  test::UnansweringPeer silent(address);
  WindowRig rig;
  WriteEthernetSettings(rig, address);
  rig.Build();
  CQorvelControllerDlg& w = *rig.window;
  const int starts = rig.timers->Starts(timer::kConnect);
  ASSERT_TRUE(rig.Fire(timer::kConnect));
  EXPECT_FALSE(rig.timers->IsRunning(timer::kConnect));  // the attempt is under way
  ASSERT_TRUE(SpinUntil([&] { return rig.timers->Starts(timer::kConnect) > starts; }, 12000));
  EXPECT_FALSE(w.IsConnected());
  EXPECT_TRUE(w.IsConnecting());
  EXPECT_TRUE(rig.timers->IsRunning(timer::kConnect));
  EXPECT_EQ(rig.timers->Period(timer::kConnect), 2000);
}

TEST(ConnectionLifeCycle, overASerialLineFindsIdentifiesLosesAndFindsAgain) {
  QTemporaryDir scratch;
  // The simulator publishes its pty under this path in a scratch directory; PtyResolver maps the
  // window's port to it.
  const std::string link = scratch.path().toStdString() + "/ttyZEMRA";
  sim::SimulatorOptions options;
  options.ptyLink = link;
  auto simulator = StartSimulator(options);

  WindowRig rig;
  // UseTcpMode 0 selects serial, with SerialPort 1, SerialAddress 1 and baud setting 3.
  WriteAll(rig.SettingsPath(),
           "[Communication Settings]\nSerialAddress 1\nSerialBaudRate 3\n"
           "SerialPort 1\nUseTcpMode 0\n[end]\n");
  const std::string log = scratch.path().toStdString() + "/ZEMRAnet.log";
  // The builder replaces the link with a real termios serial port. It is resolved through
  // PtyResolver and logs traffic to log, a file that must exist after the first poll.
  rig.Build([&](EventPoster poster) {
    return std::make_unique<CQRVSerialPort>(std::move(poster), SystemClock(), MakeTermiosBackend(),
                                            std::make_shared<PtyResolver>(link), TrafficLog(log));
  });
  CQorvelControllerDlg& w = *rig.window;
  ASSERT_TRUE(rig.Fire(timer::kConnect));  // a serial open completes at once
  ExpectIdentified(w);
  ASSERT_TRUE(rig.Fire(timer::kPoll));
  EXPECT_TRUE(w.IsConnected());
  EXPECT_TRUE(QFile::exists(QString::fromStdString(log)));

  simulator->Stop();
  ASSERT_TRUE(rig.Fire(timer::kPoll));
  ExpectDropped(rig);

  ASSERT_TRUE(rig.Fire(timer::kConnect));  // no device: the next attempt is scheduled
  EXPECT_FALSE(w.IsConnected());
  EXPECT_TRUE(rig.timers->IsRunning(timer::kConnect));
  EXPECT_EQ(rig.timers->Period(timer::kConnect), 2000);
  // A failed serial attempt leaves controls 1117 and 2111 empty.
  for (int id : {1117, 2111}) EXPECT_TRUE(TextOf(w, id).isEmpty());

  simulator = StartSimulator(options);
  ASSERT_TRUE(rig.Fire(timer::kConnect));
  ExpectIdentified(w);
}

TEST(ConnectionLifeCycle, anErrorReplyDuringAPollIsShownAndPollingGoesOn) {
  const std::string address = "127.0.21.2";
  sim::SimulatorOptions options;
  options.tcpAddresses = {address};
  auto simulator = StartSimulator(options);
  WindowRig rig;
  WriteEthernetSettings(rig, address);
  rig.Build();
  CQorvelControllerDlg& w = *rig.window;
  ASSERT_TRUE(rig.Fire(timer::kConnect));
  ASSERT_TRUE(SpinUntil([&] { return w.IsConnected() && w.IsLinkIdle(); }, 15000));
  ASSERT_TRUE(rig.Fire(timer::kPoll));  // a poll of the timer

  // With this rule every HTP exchange gets an error reply. Clearing prompts first lets the test
  // require exactly one message from the next poll.
  simulator->Faults().Update([](sim::Faults& faults) {
    faults.rules.push_back({sim::ReplyFault::ErrorReply, "HTP", "*?"});
  });
  rig.prompts.Clear();
  ASSERT_TRUE(rig.Fire(timer::kPoll));
  ASSERT_EQ(rig.prompts.shown().size(), 1u);
  // The message's caption is module string 1, and its text is strings 180 and 190 on two lines.
  // The window stays connected with the poll timer running, so an error reply does not drop the
  // link.
  EXPECT_EQ(rig.prompts.shown()[0].caption, w.ModuleString(1));
  EXPECT_EQ(rig.prompts.shown()[0].text, w.ModuleString(180) + "\n" + w.ModuleString(190));
  EXPECT_TRUE(w.IsConnected());
  EXPECT_TRUE(rig.timers->IsRunning(timer::kPoll));
}

TEST(ConnectionLifeCycle, theLaserButtonSwitchesTheLaserOnAndWaitsForThePoll) {
  const std::string address = "127.0.21.3";
  sim::SimulatorOptions options;
  options.tcpAddresses = {address};
  auto simulator = StartSimulator(options);
  WindowRig rig;
  WriteEthernetSettings(rig, address);
  rig.Build();
  CQorvelControllerDlg& w = *rig.window;
  auto* laser = w.Control<QPushButton>(1115);
  ASSERT_NE(laser, nullptr);
  // Before connecting, the laser button is disabled. The first poll enables it only because it
  // found the laser off.
  EXPECT_FALSE(laser->isEnabled()) << "nothing to switch on while disconnected";
  ASSERT_TRUE(rig.Fire(timer::kConnect));
  ASSERT_TRUE(SpinUntil([&] { return w.IsConnected() && w.IsLinkIdle(); }, 15000));
  ASSERT_TRUE(rig.Fire(timer::kPoll));
  ASSERT_TRUE(laser->isEnabled()) << "the poll found the laser off";

  // Clearing the record means the search below sees only frames sent after the click.
  simulator->Record().Clear();
  QTest::mouseClick(laser, Qt::LeftButton);
  // Matches a recorded set of LSR whose bytes contain "SALSR 1".
  const auto laserSet = [](const std::vector<sim::RecordEntry>& entries) {
    return std::any_of(entries.begin(), entries.end(), [](const sim::RecordEntry& e) {
      return e.kind == "set" && e.command == "LSR" && e.bytes.find("SALSR 1") != std::string::npos;
    });
  };
  EXPECT_TRUE(simulator->Record().WaitFor(laserSet, std::chrono::seconds(5)));
  // The button is disabled at once after the click and stays so after the next poll, which finds
  // the laser on.
  EXPECT_FALSE(laser->isEnabled());
  EXPECT_TRUE(SpinUntil([&] { return simulator->Model().LaserOn(); }));
  ASSERT_TRUE(rig.Fire(timer::kPoll));
  EXPECT_FALSE(laser->isEnabled());  // the laser is still on
}

}  // namespace
}  // namespace zemra
