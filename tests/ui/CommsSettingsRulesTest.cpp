// The window's side of Communication Settings with the dialog scripted: what the dialog is
// given, how its values are taken, what goes on beneath it, and what becomes of a connection
// attempt that is still under way when it ends. The dialog is opened by the window's own menu
// item; stand-in thermometers on loopback addresses of their own (127.0.46.x).
#include <gtest/gtest.h>

#include "CommsSettingsRig.h"
#include "files/CommsSettingsFile.h"

namespace zemra {
namespace {

using CommsScript = std::function<std::optional<CommsDialogResult>(const CommsDialogInput&)>;

// A window whose Communication Settings dialog is `script`, opened from the menu.
struct ScriptedCommsRig {
  WindowRig rig;
  CommsScript script;
  int runs = 0;

  void Build(const CommsSettings& settings) {
    WriteAll(rig.SettingsPath(), QByteArray::fromStdString(ComposeCommsSettings(settings)));
    rig.runCommsSettings = [this](QWidget* owner, const CommsDialogInput& input) {
      EXPECT_EQ(owner, rig.window.get());
      ++runs;
      return script(input);
    };
    rig.Build();
  }
  CQorvelControllerDlg& w() { return *rig.window; }
  // Chooses the menu item; returns when the dialog has ended.
  void Open() {
    QAction* item = MenuAction(w(), cmd::kCommunicationSettings);
    ASSERT_NE(item, nullptr);
    const int before = runs;
    item->trigger();
    ASSERT_EQ(runs, before + 1) << "the menu item ran no dialog";
  }
  bool UnitAddressReadOnly() { return w().Control<QLineEdit>(ctl::kUnitAddressEdit)->isReadOnly(); }
};

CommsSettings SerialOneToOne() {
  CommsSettings s;
  s.SerialAddress = 0;
  s.SerialBaudRate = 2;
  s.SerialPort = 3;
  s.SerialUnitAddress = 5;
  s.UseTcpMode = false;
  s.IpAddress = "127.0.46.9";
  s.IpPort = "2101";
  return s;
}

TEST(CommunicationSettings, theDialogIsGivenTheSettingsAndCancelChangesNothing) {
  ScriptedCommsRig t;
  std::optional<CommsDialogInput> given;
  t.script = [&](const CommsDialogInput& input) {
    given = input;
    return std::nullopt;
  };
  t.Build(SerialOneToOne());
  t.Open();
  ASSERT_TRUE(given);
  EXPECT_EQ(given->baudRates, CQRVSerialPort::GetBaudRates());
  EXPECT_EQ(given->addressLabel, t.w().ModuleString(34));
  EXPECT_EQ(given->baudRateLabel, t.w().ModuleString(33));
  EXPECT_EQ(given->lineAddress, 0);
  EXPECT_EQ(given->unitAddress, 5);
  EXPECT_EQ(given->baudIndex, 2);
  EXPECT_EQ(given->port, 3);
  EXPECT_EQ(given->mode, 0);
  EXPECT_EQ(given->ipAddress, "127.0.46.9");
  EXPECT_EQ(given->portText, "2101");
  EXPECT_EQ(t.w().Comms(), SerialOneToOne());
  EXPECT_EQ(FieldText(t.w(), ctl::kUnitAddressEdit), "5");
  EXPECT_FALSE(t.UnitAddressReadOnly());

  // A unit address typed into its field is the one the dialog shows for one-to-one.
  auto* field = t.w().Control<QLineEdit>(ctl::kUnitAddressEdit);
  field->clear();
  QTest::keyClicks(field, "9");
  t.Open();
  EXPECT_EQ(given->unitAddress, 9);
}

// OK takes the line address, baud rate, port, mode and IP address; the unit address and the port
// text stay; the unit-address field is read-only with a bus address or over Ethernet and shows
// the unit address.
TEST(CommunicationSettings, okTakesTheDialogsValuesByTheRules) {
  struct Case {
    CommsDialogResult result;
    bool readOnly;
  };
  const Case cases[] = {
      {{7, 1, 2, 0, "127.0.46.9"}, true},
      {{0, 4, 8, 1, "127.0.46.10"}, true},   // over Ethernet nothing would write it
      {{0, -1, 0, 0, "127.0.46.9"}, false},  // lists with nothing chosen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result.lineAddress * 10 + c.result.mode);
    ScriptedCommsRig t;
    t.script = [&](const CommsDialogInput&) { return c.result; };
    t.Build(SerialOneToOne());
    t.Open();
    const CommsSettings& s = t.w().Comms();
    EXPECT_EQ(s.SerialAddress, c.result.lineAddress);
    EXPECT_EQ(s.SerialBaudRate, c.result.baudIndex);
    EXPECT_EQ(s.SerialPort, c.result.port);
    EXPECT_EQ(s.UseTcpMode, c.result.mode == 1);
    EXPECT_EQ(s.IpAddress, c.result.ipAddress);
    EXPECT_EQ(s.SerialUnitAddress, 5);
    EXPECT_EQ(s.IpPort, "2101");
    EXPECT_EQ(t.UnitAddressReadOnly(), c.readOnly);
    EXPECT_EQ(FieldText(t.w(), ctl::kUnitAddressEdit), "5");
    // Not connected: the next attempt, with these settings, one period later.
    EXPECT_TRUE(t.w().IsConnecting());
    EXPECT_TRUE(t.rig.timers->IsRunning(timer::kConnect));
    EXPECT_EQ(t.rig.timers->Period(timer::kConnect), 2000);
    EXPECT_TRUE(t.w().IsConfigSaved()) << "the window's own writes are no panel edits";
  }
}

// While the dialog is open a connected unit is still polled, and one lost meanwhile is not sought
// until the dialog ends; cancelled, the attempts start again at once.
TEST(CommunicationSettings, pollsGoOnBeneathTheDialogAndALostUnitIsNotSoughtUntilItEnds) {
  auto unit = ThermometerAt("127.0.46.4");
  ScriptedCommsRig t;
  CommsSettings settings;
  settings.IpAddress = "127.0.46.4";
  bool beneath = false;
  t.script = [&](const CommsDialogInput&) -> std::optional<CommsDialogResult> {
    ManualTimers& timers = *t.rig.timers;
    EXPECT_FALSE(timers.IsRunning(timer::kConnect));
    EXPECT_TRUE(timers.IsRunning(timer::kPoll));
    EXPECT_TRUE(t.w().StatusText().startsWith("Connected to 127.0.46.4"));
    unit->Record().Clear();
    EXPECT_TRUE(t.rig.Fire(timer::kPoll));
    EXPECT_GT(FramesAt(*unit, "127.0.46.4"), 0u) << "no poll beneath the dialog";
    EXPECT_TRUE(t.w().IsConnected());

    unit->Stop();
    EXPECT_TRUE(t.rig.Fire(timer::kPoll));
    EXPECT_FALSE(t.w().IsConnected());
    for (int id : {ctl::kIdentityText, ctl::kSerialNumberEdit})
      EXPECT_TRUE(FieldText(t.w(), id).isEmpty()) << id;
    // The loss schedules an attempt as ever; its time comes, and none is made.
    const int starts = timers.Starts(timer::kConnect);
    EXPECT_TRUE(t.rig.Fire(timer::kConnect));
    EXPECT_FALSE(timers.IsRunning(timer::kConnect));
    EXPECT_FALSE(t.w().IsLinkOpen());
    EXPECT_EQ(timers.Starts(timer::kConnect), starts);
    EXPECT_EQ(t.w().StatusText(), "No connection attempts while Communication Settings is open");
    beneath = true;
    return std::nullopt;
  };
  t.Build(settings);
  ASSERT_TRUE(t.rig.Fire(timer::kConnect));
  ASSERT_TRUE(SpinUntil([&] { return t.w().IsConnected() && t.w().IsLinkIdle(); }, 15000));
  ASSERT_TRUE(t.rig.Settle());
  t.Open();
  ASSERT_TRUE(beneath);
  // Cancelled: the unit that was lost beneath the dialog is looked for again at once.
  EXPECT_TRUE(t.w().IsConnecting());
  EXPECT_FALSE(t.rig.timers->IsRunning(timer::kConnect))
      << "the attempt waits for the next period instead of starting now";
  EXPECT_EQ(BarText(t.w()), "Connecting");
}

// The attempt started with the old settings is still under way when the dialog ends: whether
// OK or Cancel ended it, its outcome is dropped with the link and it connects nothing.
void EndTheDialogWhileAnAttemptIsUnderWay(bool accept) {
  auto old = ThermometerAt("127.0.46.5");
  auto next = ThermometerAt("127.0.46.6");
  ScriptedCommsRig t;
  CommsSettings settings;
  settings.IpAddress = "127.0.46.5";
  t.script = [&](const CommsDialogInput&) -> std::optional<CommsDialogResult> {
    if (!accept) return std::nullopt;
    return CommsDialogResult{1, 3, 1, 1, "127.0.46.6"};
  };
  t.Build(settings);
  ASSERT_TRUE(t.rig.timers->Fire(timer::kConnect));  // the attempt starts; its outcome is due
  t.Open();
  ASSERT_TRUE(t.rig.Settle());
  QTest::qWait(300);  // time enough for a late outcome to arrive
  ASSERT_TRUE(t.rig.Settle());
  EXPECT_FALSE(t.w().IsConnected());
  EXPECT_EQ(FramesAt(*old, "127.0.46.5"), 0u) << "the old unit was identified";
  EXPECT_EQ(t.w().IsConnecting(), accept);
  EXPECT_EQ(t.rig.timers->IsRunning(timer::kConnect), accept);
  if (!accept) return;
  ASSERT_TRUE(t.rig.Fire(timer::kConnect));
  ASSERT_TRUE(SpinUntil([&] { return t.w().IsConnected() && t.w().IsLinkIdle(); }, 15000));
  EXPECT_GT(FramesAt(*next, "127.0.46.6"), 0u);
  EXPECT_EQ(FramesAt(*old, "127.0.46.5"), 0u);
}

TEST(CommunicationSettings, anAttemptUnderWayWhenTheDialogEndsConnectsNothing) {
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "OK" : "Cancel");
    EndTheDialogWhileAnAttemptIsUnderWay(accept);
  }
}

}  // namespace
}  // namespace zemra
